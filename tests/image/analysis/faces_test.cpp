// The face finder on the free photos: a group of faces large and small;
// pictures without a face; and models that do not load. The portraits
// turned any way and behind glasses are in face_axis_test.cpp, with their
// axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/analysis/face_models.h"
#include "image/analysis/faces.h"
#include "image/core/thumbnail.h"
#include "tests/image/analysis/portrait_marks.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/update.h"

namespace {

using image::PointF;

const image::FaceFinder& Finder() {
  static const image::FaceFinder finder;
  return finder;
}

using image::testing::Distance;
using image::testing::kAstronaut;
using image::testing::kVicePresident;
using image::testing::Marks;
using image::testing::Portrait;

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
      return Distance(f.landmarks->leftEye, m.leftEye) < m.EyeDistance() / 2;
    });
    ASSERT_NE(found, faces.end());
    // Three pixels are a fifth of the smallest faces' eye distance.
    const double d = m.EyeDistance();
    EXPECT_LT(Distance(found->landmarks->leftEye, m.leftEye), std::max(0.12 * d, 3.0));
    EXPECT_LT(Distance(found->landmarks->rightEye, m.rightEye), std::max(0.12 * d, 3.0));
    EXPECT_LT(image::testing::AngleBetween(found->roll, m.Roll()), 8.0);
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
// the model. The 256-pixel network is loaded on its first use (every face
// wanted): looking for the largest face never needs it.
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
  const image::Surface blank(64, 64);
  const image::FaceFinder broken(image::models::FaceModel128(), notAModel);
  EXPECT_EQ(error([&] { broken.Find(blank, image::FaceCount::Largest); }), "no error");
  EXPECT_NE(error([&] { broken.Find(blank, image::FaceCount::All); }).find("the 256-pixel face model"),
            std::string::npos);
  const image::FaceFinder wrongSize(image::models::FaceModel128(), image::models::FaceModel128());
  EXPECT_NE(error([&] { wrongSize.Find(blank, image::FaceCount::All); }).find("the 256-pixel face model"),
            std::string::npos);
}

}  // namespace
