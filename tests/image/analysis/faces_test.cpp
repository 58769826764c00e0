// The face finder on the free photos: the key points against marks read by
// hand, on copies turned any way; a group of faces large and small; glasses
// and sunglasses; pictures without a face; and models that do not load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "image/analysis/face_models.h"
#include "image/analysis/faces.h"
#include "image/core/thumbnail.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/update.h"

namespace {

using image::PointF;

const image::FaceFinder& Finder() {
  static const image::FaceFinder finder;
  return finder;
}

double Distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The key points read off the photos by hand at ten times magnification
// (data/eyes.txt and data/landmarks.txt beside the CLI tests): the middles
// of the irises, the nose tip, and the middle of the mouth (half-way between
// the corners, half-way between the lips there).
struct Marks {
  PointF leftEye, rightEye, nose, mouth;
  double EyeDistance() const { return Distance(leftEye, rightEye); }
  double Roll() const { return std::atan2(rightEye.y - leftEye.y, rightEye.x - leftEye.x) * 180 / std::numbers::pi; }
};
struct Portrait {
  const char* photo;
  Marks marks;
};
const Portrait kAstronaut{"astronaut", {{203.5, 101.5}, {245.5, 103.0}, {224.5, 128.0}, {223.5, 147.0}}};
const Portrait kVicePresident{"vice-president-portrait", {{563, 403}, {750, 412}, {671, 518}, {663, 617}}};

// Where the drawing turned by `angle` (clockwise, about the middle) puts a
// photo point.
PointF Turned(const image::Surface& photo, double angle, PointF p) {
  const double a = angle * std::numbers::pi / 180, cx = photo.Width() / 2.0, cy = photo.Height() / 2.0;
  return {cx + std::cos(a) * (p.x - cx) - std::sin(a) * (p.y - cy),
          cy + std::sin(a) * (p.x - cx) + std::cos(a) * (p.y - cy)};
}

Marks Turned(const image::Surface& photo, double angle, const Marks& m) {
  return {Turned(photo, angle, m.leftEye), Turned(photo, angle, m.rightEye), Turned(photo, angle, m.nose),
          Turned(photo, angle, m.mouth)};
}

double AngleBetween(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

// The eyes within `eyeShare` of the eye distance of the marks, each on its
// own side; the nose and mouth within `pointShare` (the network places them
// on a head turned a little to one side nearer the face's middle than they
// are); the roll within 3 degrees. On the portrait the network puts the
// eyes a little outwards of the irises' middles (up to 0.11 of the eye
// distance), on the astronaut within 0.08.
void ExpectMarks(const image::Face& face, const Marks& m, double eyeShare = 0.12, double pointShare = 0.2) {
  const double d = m.EyeDistance();
  EXPECT_LT(Distance(face.landmarks.leftEye, m.leftEye), eyeShare * d);
  EXPECT_LT(Distance(face.landmarks.rightEye, m.rightEye), eyeShare * d);
  EXPECT_LT(Distance(face.landmarks.nose, m.nose), pointShare * d);
  EXPECT_LT(Distance(face.landmarks.mouth, m.mouth), pointShare * d);
  EXPECT_LT(AngleBetween(face.roll, m.Roll()), 3.0) << "roll " << face.roll << ", marks " << m.Roll();
  ASSERT_TRUE(face.eyes.has_value());
  EXPECT_NEAR(face.eyes->LevellingAngle(), -face.roll, 1e-9);
  EXPECT_GT(face.score, 0.75);
}

TEST(FaceFinder, FindsTheKeyPointsOfPortraitsTurnedAnyWay) {
  for (const Portrait& p : {kAstronaut, kVicePresident}) {
    const image::Surface original = image::testing::LoadPhoto(p.photo);
    for (const int angle : {0, 25, -40, 90, 135, 180}) {
      SCOPED_TRACE(std::string(p.photo) + " turned " + std::to_string(angle));
      // Turned with white gaps, as the programs draw it.
      const image::Surface photo =
          image::testing::Update(original, {static_cast<float>(angle), 0, image::Side::None, false}).modified;
      const std::vector<image::Face> faces = Finder().Find(photo, image::FaceCount::Largest);
      ASSERT_EQ(faces.size(), 1u);
      ExpectMarks(faces.front(), Turned(original, angle, p.marks));
    }
  }
}

// A face of a free photo pasted into a picture: the part of the photo around
// the face, scaled so that its eyes come `eyeDistance` apart.
struct Pasted {
  Portrait portrait;
  int left, top, width, height;  // the part of the photo pasted
  double eyeDistance;
  int x, y;  // where its top left corner goes
};

// Pastes the part and gives the marks where they land in the picture.
Marks Paste(image::Surface& picture, const Pasted& p) {
  const image::Surface photo = image::testing::LoadPhoto(p.portrait.photo);
  image::Surface part(p.width, p.height);
  for (int y = 0; y < p.height; ++y) std::copy_n(photo.Row(p.top + y) + p.left, p.width, part.Row(y));
  const double scale = p.eyeDistance / p.portrait.marks.EyeDistance();
  const image::Surface small =
      image::Thumbnail(part, static_cast<int>(std::lround(std::max(p.width, p.height) * scale)));
  for (int y = 0; y < small.Height(); ++y) {
    for (int x = 0; x < small.Width(); ++x) {
      if (p.x + x >= 0 && p.x + x < picture.Width() && p.y + y >= 0 && p.y + y < picture.Height()) {
        picture.Row(p.y + y)[p.x + x] = small.Row(y)[x];
      }
    }
  }
  const double sx = static_cast<double>(small.Width()) / p.width, sy = static_cast<double>(small.Height()) / p.height;
  const auto place = [&](PointF q) { return PointF{p.x + (q.x - p.left) * sx, p.y + (q.y - p.top) * sy}; };
  const Marks& m = p.portrait.marks;
  return {place(m.leftEye), place(m.rightEye), place(m.nose), place(m.mouth)};
}

TEST(FaceFinder, FindsEveryFaceOfAGroupLargeAndSmallAndCutByTheEdge) {
  image::Surface picture(1400, 800);
  for (int y = 0; y < picture.Height(); ++y) std::fill_n(picture.Row(y), picture.Width(), image::Pixel{0xFF8C9AA8});
  // Faces from the smallest wanted (16 pixels between the eyes) to a large
  // one; two of one size side by side; one whose cheek the right edge cuts.
  const Pasted group[] = {
      {kVicePresident, 380, 230, 560, 600, 90, 60, 120},    {kAstronaut, 160, 50, 130, 150, 40, 420, 200},
      {kAstronaut, 160, 50, 130, 150, 40, 550, 200},        {kAstronaut, 160, 50, 130, 150, 24, 800, 480},
      {kAstronaut, 160, 50, 130, 150, 16, 1000, 600},       {kAstronaut, 160, 50, 130, 150, 16, 250, 650},
      {kAstronaut, 160, 50, 130, 150, 42, 1400 - 100, 300},
  };
  std::vector<Marks> expected;
  for (const Pasted& p : group) expected.push_back(Paste(picture, p));

  const std::vector<image::Face> faces = Finder().Find(picture, image::FaceCount::All);
  EXPECT_EQ(faces.size(), expected.size());
  for (std::size_t i = 1; i < faces.size(); ++i) EXPECT_GE(faces[i - 1].box.width, faces[i].box.width);
  for (const Marks& m : expected) {
    SCOPED_TRACE("the face with eyes at " + std::to_string(m.leftEye.x) + ", " + std::to_string(m.leftEye.y));
    const auto found = std::find_if(faces.begin(), faces.end(), [&](const image::Face& f) {
      return Distance(f.landmarks.leftEye, m.leftEye) < m.EyeDistance() / 2;
    });
    ASSERT_NE(found, faces.end());
    // Three pixels are a fifth of the smallest faces' eye distance.
    const double d = m.EyeDistance();
    EXPECT_LT(Distance(found->landmarks.leftEye, m.leftEye), std::max(0.12 * d, 3.0));
    EXPECT_LT(Distance(found->landmarks.rightEye, m.rightEye), std::max(0.12 * d, 3.0));
    EXPECT_LT(AngleBetween(found->roll, m.Roll()), 8.0);
  }
}

// Thick dark frames around both eyes, as glasses have, and a dark band over
// them, as sunglasses make: still one face, its eyes where the marks are
// (behind the band, where the network puts them from the rest of the face,
// within 0.3 of the eye distance).
TEST(FaceFinder, FindsFacesBehindGlassesAndSunglasses) {
  const Marks& m = kVicePresident.marks;
  const double d = m.EyeDistance();
  const auto paint = [](image::Surface& photo, double x0, double y0, double x1, double y1) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
      for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) photo.Row(y)[x] = 0xFF141414;
    }
  };
  image::Surface glasses = image::testing::LoadPhoto(kVicePresident.photo);
  const double rim = 0.08 * d, halfWidth = 0.4 * d, halfHeight = 0.25 * d;
  for (const PointF eye : {m.leftEye, m.rightEye}) {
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
    ExpectMarks(faces.front(), m, share, std::max(share, 0.2));
  }
}

TEST(FaceFinder, FindsNoFaceInTheCatOrTheCameraPhoto) {
  for (const char* name : {"chelsea", "camera"}) {
    SCOPED_TRACE(name);
    const image::Surface photo = image::testing::LoadPhoto(name);
    EXPECT_TRUE(Finder().Find(photo, image::FaceCount::All).empty());
    // Turned sideways too.
    const image::Surface turned = image::testing::Update(photo, {90, 0, image::Side::None, false}).modified;
    EXPECT_TRUE(Finder().Find(turned, image::FaceCount::Largest).empty());
  }
}

// The networks compiled in are the checked-in files (whose checksums the
// build checks), byte for byte.
TEST(FaceFinder, CarriesTheCheckedInModels) {
  const auto same = [](std::span<const std::uint8_t> embedded, const char* file) {
    const std::vector<std::uint8_t> expected =
        image::testing::ReadBytes(std::filesystem::path(TRELVIK_ASSETS_DIR) / "models" / file);
    return !expected.empty() && std::equal(embedded.begin(), embedded.end(), expected.begin(), expected.end());
  };
  EXPECT_TRUE(same(image::models::FaceModel128(), "face_detection_front_128x128_barracuda.onnx"));
  EXPECT_TRUE(same(image::models::FaceModel256(), "face_detection_back_256x256_barracuda.onnx"));
}

// Bytes that are no model, or a model of the wrong size: the error names
// the model. The 256-pixel network is tried on its first use (a photo where
// the whole look finds no face).
TEST(FaceFinder, SaysWhichModelCannotBeLoaded) {
  const std::vector<std::uint8_t> notAModel(1000, 0x5A);
  const auto error = [](const auto& what) {
    try {
      what();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(error([&] { const image::FaceFinder f(notAModel, notAModel); }).find("the 128-pixel face model"),
            std::string::npos);
  EXPECT_NE(error([&] {
              const image::FaceFinder f(image::models::FaceModel256(), image::models::FaceModel128());
            }).find("the 128-pixel face model"),
            std::string::npos);
  EXPECT_NE(error([&] {
              const image::FaceFinder f(image::models::FaceModel128(), notAModel);
            }).find("the 256-pixel face model"),
            std::string::npos);
  const image::FaceFinder wrongSize(image::models::FaceModel128(), image::models::FaceModel128());
  const image::Surface blank(64, 64);
  EXPECT_NE(error([&] { wrongSize.Find(blank); }).find("the 256-pixel face model"), std::string::npos);
}

}  // namespace
