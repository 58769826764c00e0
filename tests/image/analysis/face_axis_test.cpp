// The face-aware axis: faces found in the free photos, turned any way and
// behind glasses, the search seeded and bounded by their key points, and the
// whole-photo fallback for pictures without a face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "image/analysis/affine_view.h"
#include "image/analysis/axis_geometry.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/face_axis.h"
#include "image/analysis/faces.h"
#include "tests/support/photos.h"
#include "tests/support/portrait_marks.h"
#include "tests/support/update.h"

namespace {

// The photo turned and shifted as the programs draw it.
image::Surface Drawn(const image::Surface& photo, float angle, std::int32_t shift) {
  return image::testing::Update(photo, {angle, shift, image::Side::None, false}).modified;
}

const image::FaceFinder& Finder() {
  static const image::FaceFinder finder;
  return finder;
}

using image::testing::kAstronaut;
using image::testing::kVicePresident;
using image::testing::Marks;

// The photos turned (by the turns people hold cameras at, and stored
// sideways or upside down) and shifted, with white gaps: the same face and
// its key points found again, and the axis on its midline with the eye line
// level.
TEST(FaceAxis, FollowsTheFaceOfPortraitsTurnedAnyWay) {
  struct Moved {
    int angle, shift;
  };
  for (const image::testing::Portrait& p : {kAstronaut, kVicePresident}) {
    const image::Surface original = image::testing::LoadPhoto(p.photo);
    for (const Moved m : {Moved{0, 0}, Moved{25, 60}, Moved{-40, -60}, Moved{90, 0}, Moved{135, 0}, Moved{180, 0}}) {
      SCOPED_TRACE(std::string(p.photo) + " turned " + std::to_string(m.angle) + " shifted " + std::to_string(m.shift));
      const image::Surface photo = Drawn(original, static_cast<float>(m.angle), m.shift);
      const Marks marks = image::testing::Drawn(photo.Width(), photo.Height(), m.angle, m.shift, p.marks);
      const std::vector<image::Face> faces = Finder().Find(photo, image::FaceCount::Largest);
      ASSERT_EQ(faces.size(), 1u);
      image::testing::ExpectMarks(faces.front(), marks);
      const std::optional<image::FaceAxis> found = image::FindFaceAxis(photo, faces.front());
      ASSERT_TRUE(found.has_value());
      image::testing::ExpectAxisOnMidline(photo.Width(), photo.Height(), found->axis, marks);
      EXPECT_EQ(found->warning, "");
    }
  }
}

// The portraits turned every 5 degrees through the whole circle (every 45
// under the sanitizers, whose runs cost many times more): every face found
// stands the right way up, its roll within 10 degrees of the marks' (never
// read upside down with its eyes and mouth swapped), its mouth below its eyes.
TEST(FaceFinder, ReadsThePortraitsTheRightWayUpAtEveryTurn) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kStep = 45;
#else
  constexpr int kStep = 5;
#endif
  for (const image::testing::Portrait& p : {kAstronaut, kVicePresident}) {
    const image::Surface original = image::testing::LoadPhoto(p.photo);
    for (int turn = -180 + kStep; turn <= 180; turn += kStep) {
      SCOPED_TRACE(std::string(p.photo) + " turned " + std::to_string(turn));
      const image::Surface photo = Drawn(original, static_cast<float>(turn), 0);
      const Marks marks = image::testing::Drawn(photo.Width(), photo.Height(), turn, 0, p.marks);
      const std::vector<image::Face> faces = Finder().Find(photo, image::FaceCount::Largest);
      ASSERT_EQ(faces.size(), 1u);
      const image::Face& face = faces.front();
      EXPECT_LT(image::testing::AngleBetween(face.roll, marks.Roll()), 10.0) << "roll " << face.roll;
      const image::PointF eyes = face.EyePair()->Middle(), mouth = face.landmarks->mouth;
      const image::PointF down = image::Affine::Turning(-face.roll)({mouth.x - eyes.x, mouth.y - eyes.y});
      EXPECT_GT(down.y, 0.5 * face.EyePair()->Distance());
    }
  }
}

// Thick dark frames around both eyes, as glasses have, and a dark band over
// them, as sunglasses make: still one face, its eyes where the marks are
// (behind the band, where the network puts them from the rest of the face,
// within 0.3 of the eye distance), and its axis.
TEST(FaceAxis, GlassesAndSunglassesKeepTheAxisOnTheFace) {
  const Marks& m = kVicePresident.marks;
  const double d = m.EyeDistance();
  const auto paint = [](image::Surface& photo, double x0, double y0, double x1, double y1) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
      for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) photo.Row(y)[x] = 0xFF141414;
    }
  };
  image::Surface glasses = image::testing::LoadPhoto(kVicePresident.photo);
  const double rim = 0.08 * d, halfWidth = 0.4 * d, halfHeight = 0.25 * d;
  for (const image::PointF eye : {m.leftEye, m.rightEye}) {
    const double x0 = eye.x - halfWidth, x1 = eye.x + halfWidth, y0 = eye.y - halfHeight, y1 = eye.y + halfHeight;
    paint(glasses, x0, y0, x1, y0 + rim);
    paint(glasses, x0, y1 - rim, x1, y1);
    paint(glasses, x0, y0, x0 + rim, y1);
    paint(glasses, x1 - rim, y0, x1, y1);
  }
  paint(glasses, m.leftEye.x + halfWidth, m.leftEye.y - 0.1 * d, m.rightEye.x - halfWidth, m.leftEye.y);
  image::Surface sunglasses = image::testing::LoadPhoto(kVicePresident.photo);
  paint(sunglasses, m.leftEye.x - 0.5 * d, m.leftEye.y - 0.25 * d, m.rightEye.x + 0.5 * d, m.rightEye.y + 0.25 * d);

  for (const auto& [name, photo, share] :
       {std::tuple{"glasses", &glasses, 0.12}, std::tuple{"sunglasses", &sunglasses, 0.3}}) {
    SCOPED_TRACE(name);
    const std::vector<image::Face> faces = Finder().Find(*photo, image::FaceCount::All);
    ASSERT_EQ(faces.size(), 1u);
    image::testing::ExpectMarks(faces.front(), m, share, std::max(share, 0.2));
    const std::optional<image::FaceAxis> found = image::FindFaceAxis(*photo, faces.front());
    ASSERT_TRUE(found.has_value());
    image::testing::ExpectAxisOnMidline(photo->Width(), photo->Height(), found->axis, m);
  }
}

// A symmetric composite turned and shifted: the frame cut around a face
// anywhere in the photo gives back the whole photo's values.
TEST(FaceAxis, CarriesTheFramesAxisBackToTheWholePhoto) {
  struct Moved {
    int angle, shift;
  };
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto("astronaut"));
  for (const Moved m : {Moved{8, 20}, Moved{-12, -30}, Moved{3, 35}}) {
    SCOPED_TRACE(std::to_string(m.angle) + " " + std::to_string(m.shift));
    const image::Surface turned = Drawn(symmetric, static_cast<float>(m.angle), m.shift);
    // A face box whose centre lies on the turned axis, at eye height.
    const image::PointF onAxis =
        image::AxisGeometry(symmetric.Width(), symmetric.Height(), m.angle).Drawn(m.shift, {256.5, 110});
    image::Face face;
    face.box = {static_cast<int>(onAxis.x) - 50, static_cast<int>(onAxis.y) - 40, 100, 100};
    const std::optional<image::FaceAxis> found = image::FindFaceAxis(turned, face);
    ASSERT_TRUE(found.has_value());
    const double undoingAngle = -m.angle, undoingShift = image::ShiftUndoing(m.angle, m.shift);
    EXPECT_NEAR(found->axis.angle, undoingAngle, 1.0);
    EXPECT_NEAR(found->axis.shift, undoingShift, 2.0);
  }
}

}  // namespace

namespace {

// Without a face the whole width is weighed alike: symmetric scenes turned
// and shifted come back within a degree and two pixels, also those with a
// strong symmetric detail beside the true axis (the camera's tripod, the
// cat's whiskers).
struct SceneCase {
  const char* photo;
  int angle, shift;
};

TEST(WholePhotoAxis, RecoversTurnsAndShiftsOfSymmetricScenes) {
  const SceneCase cases[] = {{"chelsea", 12, -25}, {"chelsea", -18, 30},  {"camera", 20, 40},
                             {"camera", -20, -40}, {"astronaut", 12, 25}, {"source_photo", -9, 17}};
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + " " + std::to_string(c.angle) + " " + std::to_string(c.shift));
    const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto(c.photo));
    const image::Surface turned = Drawn(symmetric, static_cast<float>(c.angle), c.shift);
    image::AxisSearchRange range;
    range.region = image::ScoreRegion::WholeWidth;
    const std::optional<image::Axis> axis = image::FindAxis(turned, range);
    ASSERT_TRUE(axis.has_value());
    const double undoingAngle = -c.angle, undoingShift = image::ShiftUndoing(c.angle, c.shift);
    EXPECT_NEAR(axis->angle, undoingAngle, 1.0);
    EXPECT_NEAR(axis->shift, undoingShift, 2.0);
  }
}

}  // namespace

namespace {

// A symmetric face beside a larger, exactly symmetric pattern of strong
// contrast: the whole-photo score takes the pattern, the face's axis wins.
TEST(FaceAxis, FaceWinsOverAMoreSymmetricObjectBesideIt) {
  // The astronaut's face made exactly symmetric about its own middle: a cut
  // 400 pixels wide centred between her eyes (x = 224.5), mirrored.
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  image::Surface cut(400, photo.Height());
  for (int y = 0; y < photo.Height(); ++y) std::copy(photo.Row(y) + 24, photo.Row(y) + 424, cut.Row(y));
  const image::Surface face = image::testing::SymmetricComposite(cut);
  image::Surface scene(face.Width() + 600, face.Height());
  const double patternAxis = face.Width() + 300.5;
  for (int y = 0; y < scene.Height(); ++y) {
    std::copy(face.Row(y), face.Row(y) + face.Width(), scene.Row(y));
    for (int x = face.Width(); x < scene.Width(); ++x) {
      const double d = std::abs(x + 0.5 - patternAxis);
      const bool dark = (static_cast<int>(d / 23) + y / 31) % 2 == 0;
      scene.SetPixel(x, y, dark ? image::Rgb{20, 30, 40} : image::Rgb{230, 210, 90});
    }
  }
  // The face's mirror axis lies at (w + 1) / 2 of its own columns.
  const double faceShift = (scene.Width() + 1) / 2.0 - (face.Width() + 1) / 2.0;

  // Over the whole width the pattern wins.
  image::AxisSearchRange wide;
  wide.shiftSpan = scene.Width() / 2;
  wide.region = image::ScoreRegion::WholeWidth;
  const std::optional<image::Axis> whole = image::FindAxis(scene, wide);
  ASSERT_TRUE(whole.has_value());
  EXPECT_GT(std::abs(whole->shift - faceShift), 50) << "the pattern is no distractor";

  const std::vector<image::Face> faces = Finder().Find(scene, image::FaceCount::Largest);
  ASSERT_FALSE(faces.empty());
  const std::optional<image::FaceAxis> found = image::FindFaceAxis(scene, faces.front());
  ASSERT_TRUE(found.has_value());
  EXPECT_NEAR(found->axis.angle, 0.0, 1.0);
  EXPECT_NEAR(found->axis.shift, faceShift, 2.0);
}

}  // namespace

namespace {

// The astronaut's face made exactly symmetric about its own middle: its
// axis lies at column 200.5 of the 400 kept, the eyes level.
image::Surface SymmetricAstronaut() {
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  image::Surface cut(400, photo.Height());
  for (int y = 0; y < photo.Height(); ++y) std::copy(photo.Row(y) + 24, photo.Row(y) + 424, cut.Row(y));
  return image::testing::SymmetricComposite(cut);
}

image::Face SymmetricFace(std::optional<double> yaw) {
  image::Face face;
  face.box = {150, 55, 100, 100};
  face.landmarks = image::Landmarks{{179.5, 101.5}, {221.5, 101.5}, {200.5, 128}, {200.5, 147}, {155, 115}, {246, 115}};
  face.yaw = yaw;
  return face;
}

// The record warns of a head turned more than 30 degrees (its halves cannot
// mirror each other), and of an axis the user's own angle took away from
// the eye line; the axis itself stays through the eyes.
TEST(FaceAxis, WarnsOfATurnedHeadAndOfAnAxisOffTheEyeLine) {
  struct WarnCase {
    const char* name;
    std::optional<double> yaw, givenAngle;
    const char* warningStart;
  };
  const WarnCase cases[] = {
      {"frontal", 0.0, {}, ""},
      {"turned 25 degrees", 25.0, {}, ""},
      {"turned 30 degrees", -30.0, {}, ""},
      {"turned 35 degrees", 35.0, {}, "head turned: mirrored halves differ"},
      {"turned -40 degrees", -40.0, {}, "head turned: mirrored halves differ"},
      {"yaw unknown", {}, {}, ""},
      {"the user's angle 10 degrees off", 0.0, -10.0, "the axis found and the eye line differ by "},
  };
  const image::Surface photo = SymmetricAstronaut();
  for (const WarnCase& c : cases) {
    SCOPED_TRACE(c.name);
    image::AxisHint hint;
    hint.angle = c.givenAngle;
    hint.angleSpan = 2;
    const std::optional<image::FaceAxis> found = image::FindFaceAxis(photo, SymmetricFace(c.yaw), hint);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->warning.rfind(c.warningStart, 0), 0u) << found->warning;
    if (std::string(c.warningStart).empty()) {
      EXPECT_EQ(found->warning, "");
    }
    if (!c.givenAngle) {
      EXPECT_NEAR(found->axis.angle, 0.0, 1.0);
      EXPECT_NEAR(found->axis.shift, 0.0, 2.0);
    }
  }
}

}  // namespace
