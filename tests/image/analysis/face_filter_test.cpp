// The faces a search gives back: which refined sightings are kept (at the
// smallest eye distance, on the photo's edges, side views), their order and
// how their boxes round.
#include "image/analysis/face_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/image/analysis/face_fixtures.h"

namespace image {
namespace {

constexpr int kWidth = 200, kHeight = 150;

struct KeepCase {
  const char* name;
  testing::FaceShape shape;
  bool kept;
};

// Eyes at (x -+ eyes / 2, y - 4) of a 40-pixel face about (x, y).
const KeepCase kKeeps[] = {
    {"a face in the middle", {}, true},
    {"eyes at the smallest distance kept", {.eyes = kSmallestKept}, true},
    {"eyes closer", {.eyes = kSmallestKept - 0.01}, false},
    {"the left eye on the left edge", {.centre = {8, 75}}, true},
    {"the left eye beyond it", {.centre = {7.99, 75}}, false},
    {"the right eye on the right edge", {.centre = {192, 75}}, true},
    {"the right eye beyond it", {.centre = {192.01, 75}}, false},
    {"the eyes on the top edge", {.centre = {100, 4}}, true},
    {"the eyes above it", {.centre = {100, 3.99}}, false},
    {"the eyes on the bottom edge, the face upside down", {.centre = {100, 146}, .roll = 180}, true},
    {"the eyes below it", {.centre = {100, 146.01}, .roll = 180}, false},
    {"the box beyond the photo, the eyes in it", {.centre = {100, 140}, .size = 60}, true},
    {"turned three-quarters, the nose tip on an eye", {.noseShift = 8}, true},
    {"the nose tip just short of a quarter of the eye distance beyond it", {.noseShift = 11.9}, true},
    {"a profile: the nose tip a quarter of the eye distance beyond an eye", {.noseShift = 12}, false},
};

TEST(KeptFaces, KeepsFacesWhoseAxisCanBeFound) {
  for (const KeepCase& c : kKeeps) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeptFaces({testing::Sighting(c.shape)}, kWidth, kHeight).size(), c.kept ? 1u : 0u);
  }
}

// Three-quarter faces stay whatever the network guesses of the far ear (the
// nose tip beyond it, as on faces that were left out before); only the
// profiles are counted as left out, not the faces too small or off the photo.
TEST(KeptFaces, CountsTheProfilesLeftOut) {
  Candidate farEarGuessed = testing::Sighting({.centre = {50, 50}, .noseShift = 6});
  farEarGuessed.points[5] = {farEarGuessed.points[2].x - 1, farEarGuessed.points[5].y};
  const std::vector<Candidate> found = {farEarGuessed, testing::Sighting({.centre = {150, 50}, .noseShift = -17}),
                                        testing::Sighting({.centre = {100, 110}, .noseShift = 20}),
                                        testing::Sighting({.centre = {100, 100}, .eyes = 5})};
  FacesLeftOut leftOut;
  const std::vector<Face> faces = KeptFaces(found, kWidth, kHeight, &leftOut);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces.front().Centre().x, 50);
  ASSERT_TRUE(faces.front().yaw.has_value());
  EXPECT_GT(*faces.front().yaw, 45);
  EXPECT_EQ(leftOut.profiles, 2);
}

TEST(KeptFaces, PutsTheLargestFirstAndFacesOfOneSizeAsFound) {
  const std::vector<Candidate> found = {testing::Sighting({.centre = {40, 40}, .size = 30}),
                                        testing::Sighting({.centre = {100, 40}, .size = 50, .score = 0.8f}),
                                        testing::Sighting({.centre = {160, 40}, .size = 30.4, .score = 0.7f}),
                                        testing::Sighting({.centre = {100, 110}, .size = 50, .score = 0.95f})};
  const std::vector<Face> faces = KeptFaces(found, kWidth, kHeight);
  ASSERT_EQ(faces.size(), 4u);
  EXPECT_DOUBLE_EQ(faces[0].score, 0.8f);
  EXPECT_DOUBLE_EQ(faces[1].score, 0.95f);
  EXPECT_DOUBLE_EQ(faces[2].score, 0.9f);  // 30.4 rounds to 30, as 30
  EXPECT_DOUBLE_EQ(faces[3].score, 0.7f);
}

struct BoxCase {
  const char* name;
  PointF centre;
  double size;
  FaceBox box;
};

// The box's corner and side each rounded, halves away from zero.
const BoxCase kBoxes[] = {
    {"whole", {50, 60}, 20, {40, 50, 20, 20}},
    {"halves up", {20, 30}, 15, {13, 23, 15, 15}},
    {"halves below zero down", {5, 6}, 15, {-3, -2, 15, 15}},
    {"the side half up", {50, 50}, 20.5, {40, 40, 21, 21}},
};

TEST(FaceOf, RoundsTheBoxAndReadsRollAndYaw) {
  for (const BoxCase& c : kBoxes) {
    SCOPED_TRACE(c.name);
    const Face face = FaceOf(testing::Sighting({.centre = c.centre, .size = c.size}));
    EXPECT_EQ(face.box.left, c.box.left);
    EXPECT_EQ(face.box.top, c.box.top);
    EXPECT_EQ(face.box.width, c.box.width);
    EXPECT_EQ(face.box.height, c.box.height);
  }
  const Face turned = FaceOf(testing::Sighting({.roll = -30, .score = 0.85f, .noseShift = -8}));
  EXPECT_NEAR(turned.roll, -30, 1e-9);
  ASSERT_TRUE(turned.yaw.has_value());
  EXPECT_NEAR(*turned.yaw, -26.56505117707799, 1e-9);
  EXPECT_DOUBLE_EQ(turned.score, 0.85f);
  ASSERT_TRUE(turned.landmarks.has_value());
  EXPECT_NEAR(turned.EyePair()->Distance(), 16, 1e-9);
}

}  // namespace
}  // namespace image
