// A head's yaw from its key points: none when facing the camera, its sign
// for a head turned either way, past 45 degrees where the nose tip passes
// the guessed ear; the same at any roll. And which faces are true profiles
// (an eye behind the nose).
#include "image/analysis/face_pose.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/image/analysis/face_fixtures.h"

namespace image {
namespace {

struct YawCase {
  const char* name;
  double noseShift;  // of a 40-pixel face, its ears 32 pixels apart
  std::optional<double> yaw;
};

// atan((toLeft - toRight) / (toLeft + toRight)): 8 pixels right of the
// middle, 24 and 8 from the ears, atan(0.5).
const YawCase kYaws[] = {
    {"facing the camera", 0, 0.0},
    {"towards the photo's right", 8, 26.56505117707799},
    {"towards the photo's left", -8, -26.56505117707799},
    {"nearly a side view", 15.5, 44.090619550800860},
    {"the nose tip on the right ear", 16, 45.0},
    {"the nose beyond the right ear: 36 and -4 from the ears", 20, 51.340191745909905},
    {"the nose beyond the left ear", -20, -51.340191745909905},
};

TEST(Yaw, ReadsTheNoseTipsPlaceBetweenTheEars) {
  for (const YawCase& c : kYaws) {
    SCOPED_TRACE(c.name);
    const Landmarks l = testing::Sighting({.noseShift = c.noseShift}).KeyPoints();
    const std::optional<double> yaw = Yaw(l, 0);
    ASSERT_EQ(yaw.has_value(), c.yaw.has_value());
    if (c.yaw) {
      EXPECT_NEAR(*yaw, *c.yaw, 1e-9);
    }
  }
}

// The head and its key points turned together: the same yaw, its sign
// still towards the face's own right (upside down, the photo's left).
TEST(Yaw, IsTheSameAtAnyRoll) {
  for (const YawCase& c : kYaws) {
    for (const double roll : {35.0, 90.0, -135.0, 180.0}) {
      SCOPED_TRACE(std::string(c.name) + ", roll " + std::to_string(roll));
      const Landmarks l = testing::Sighting({.roll = roll, .noseShift = c.noseShift}).KeyPoints();
      const std::optional<double> yaw = Yaw(l, roll);
      ASSERT_EQ(yaw.has_value(), c.yaw.has_value());
      if (c.yaw) {
        EXPECT_NEAR(*yaw, *c.yaw, 1e-9);
      }
    }
  }
}

// Read at a roll that is not the face's, the ears mislead: a face upside
// down read as upright has its ears the wrong way round.
TEST(Yaw, NeedsTheFacesOwnRoll) {
  const Landmarks l = testing::Sighting({.roll = 180, .noseShift = 8}).KeyPoints();
  EXPECT_FALSE(Yaw(l, 0).has_value());
  EXPECT_NEAR(*Yaw(l, 180), 26.56505117707799, 1e-9);
}

}  // namespace
}  // namespace image

namespace image {
namespace {

// Eyes 16 pixels apart: the nose tip 12 pixels beside their midpoint lies
// a quarter of the eye distance beyond an eye, which has gone behind it
// (the boundary itself left to rounding).
TEST(IsProfile, LeavesOutFacesWithTheNoseTipWellBeyondAnEye) {
  struct ProfileCase {
    double noseShift;
    bool profile;
  };
  for (const ProfileCase c :
       {ProfileCase{0, false}, ProfileCase{8, false}, ProfileCase{11.9, false}, ProfileCase{-11.9, false},
        ProfileCase{12.1, true}, ProfileCase{-12.1, true}, ProfileCase{20, true}}) {
    for (const double roll : {0.0, 35.0, 90.0, -135.0, 180.0}) {
      SCOPED_TRACE("nose " + std::to_string(c.noseShift) + ", roll " + std::to_string(roll));
      const Landmarks l = testing::Sighting({.roll = roll, .noseShift = c.noseShift}).KeyPoints();
      EXPECT_EQ(IsProfile(l, roll), c.profile);
    }
  }
}

}  // namespace
}  // namespace image
