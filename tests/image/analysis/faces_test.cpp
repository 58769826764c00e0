// The face finder on pictures without a face, and models that do not load.
// The portraits turned any way and behind glasses are in face_axis_test.cpp,
// with their axis; the composed group in tests/cli/end_to_end/face_end_to_end_test.cpp,
// with each face's outputs.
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
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/update.h"

namespace {

const image::FaceFinder& Finder() {
  static const image::FaceFinder finder;
  return finder;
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
