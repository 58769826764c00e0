// The face-aware axis: faces found in the free photos, the search seeded and
// bounded by them, and the whole-photo fallback for pictures without a face.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/face_axis.h"
#include "image/analysis/faces.h"
#include "tests/support/photos.h"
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

// Eye centres (iris middles) read off the photos by hand at ten times
// magnification; kept with the photos in data/eyes.txt.
struct Annotated {
  const char* photo;
  image::Eyes eyes;
};
const Annotated kPortraits[] = {
    {"astronaut", {{203.5, 101.5}, {245.5, 103.0}}},
    {"vice-president-portrait", {{563, 403}, {750, 412}}},
};

// Where the drawing with (angle, shift) puts a photo point.
image::PointF Drawn(const image::Surface& photo, double angle, int shift, image::PointF p) {
  return image::AxisGeometry(photo.Width(), photo.Height(), angle).Drawn(shift, p);
}

// After drawing with the axis found, the eye line is level within 3 degrees
// and the centre column within a tenth of the eye distance of their midpoint.
void ExpectAxisOnFace(const image::Surface& photo, const image::Axis& axis, const image::Eyes& eyes) {
  const image::PointF l = Drawn(photo, axis.angle, axis.shift, eyes.left);
  const image::PointF r = Drawn(photo, axis.angle, axis.shift, eyes.right);
  EXPECT_NEAR(image::LevellingAngle(l, r), 0.0, 3.0);
  const double middle = (l.x + r.x) / 2, axisColumn = (photo.Width() + 1) / 2.0;
  EXPECT_NEAR(middle, axisColumn, eyes.Distance() / 10) << "angle " << axis.angle << " shift " << axis.shift;
}

TEST(FaceFinder, FindsTheEyesOfThePortraits) {
  for (const Annotated& a : kPortraits) {
    SCOPED_TRACE(a.photo);
    const std::vector<image::Face> faces = Finder().Find(image::testing::LoadPhoto(a.photo), image::FaceCount::Largest);
    ASSERT_FALSE(faces.empty());
    ASSERT_TRUE(faces.front().eyes.has_value());
    const image::Eyes& e = *faces.front().eyes;
    const double tolerance = a.eyes.Distance() / 10;
    EXPECT_NEAR(e.left.x, a.eyes.left.x, tolerance);
    EXPECT_NEAR(e.left.y, a.eyes.left.y, tolerance);
    EXPECT_NEAR(e.right.x, a.eyes.right.x, tolerance);
    EXPECT_NEAR(e.right.y, a.eyes.right.y, tolerance);
  }
}

// The photos turned and shifted on purpose (with white gaps) still give an
// axis on the face: the same face, found again.
struct Moved {
  int angle, shift;
};

// On the portrait, whose head is turned a little to one side, the score's
// best axis lies 25 to 45 pixels beside the eyes' midpoint: the eyes' window
// keeps it on the face.
TEST(FaceAxis, LiesOnTheFaceAlsoWhenThePhotoIsTurnedAndShifted) {
  for (const Annotated& a : kPortraits) {
    const image::Surface original = image::testing::LoadPhoto(a.photo);
    for (const Moved m : {Moved{0, 0}, Moved{15, 60}, Moved{-15, -60}, Moved{-15, 60}, Moved{15, -60}}) {
      SCOPED_TRACE(std::string(a.photo) + " turned " + std::to_string(m.angle) + " shifted " + std::to_string(m.shift));
      const image::Surface photo = Drawn(original, static_cast<float>(m.angle), m.shift);
      const image::Eyes eyes{Drawn(original, m.angle, m.shift, a.eyes.left),
                             Drawn(original, m.angle, m.shift, a.eyes.right)};
      const std::vector<image::Face> faces = Finder().Find(photo, image::FaceCount::Largest);
      ASSERT_FALSE(faces.empty());
      const std::optional<image::FaceAxis> found = image::FindFaceAxis(photo, faces.front());
      ASSERT_TRUE(found.has_value());
      ExpectAxisOnFace(photo, found->axis, eyes);
    }
  }
}

// A symmetric composite turned and shifted: the frame cut around a face
// anywhere in the photo gives back the whole photo's values.
TEST(FaceAxis, CarriesTheFramesAxisBackToTheWholePhoto) {
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto("astronaut"));
  for (const Moved m : {Moved{8, 20}, Moved{-12, -30}, Moved{3, 35}}) {
    SCOPED_TRACE(std::to_string(m.angle) + " " + std::to_string(m.shift));
    const image::Surface turned = Drawn(symmetric, static_cast<float>(m.angle), m.shift);
    // A face box whose centre lies on the turned axis, at eye height.
    const image::PointF onAxis = Drawn(symmetric, m.angle, m.shift, {256.5, 110});
    image::Face face;
    face.box = {static_cast<int>(onAxis.x) - 50, static_cast<int>(onAxis.y) - 40, 100, 100};
    const std::optional<image::FaceAxis> found = image::FindFaceAxis(turned, face);
    ASSERT_TRUE(found.has_value());
    const image::AxisValues undoing = image::AxisUndoing(m.angle, m.shift);
    EXPECT_NEAR(found->axis.angle, undoing.angle, 1.0);
    EXPECT_NEAR(found->axis.shift, undoing.shift, 2.0);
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
    const image::AxisValues undoing = image::AxisUndoing(c.angle, c.shift);
    EXPECT_NEAR(axis->angle, undoing.angle, 1.0);
    EXPECT_NEAR(axis->shift, undoing.shift, 2.0);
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
      scene.SetPixel(x, y, dark ? image::RGB(20, 30, 40) : image::RGB(230, 210, 90));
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
