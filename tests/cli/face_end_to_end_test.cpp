// The executable with faces: the report's face fields, the overlay, one set
// of outputs per face, the head-and-shoulders crop and the no-face note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "image/codecs/decode_image.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Count;
std::string Text(const fs::path& path) { return image::testing::ReadText(path); }

image::Surface Read(const fs::path& path) {
  return image::DecodeImage(image::testing::ReadBytes(path), std::uint64_t{1} << 30);
}

TEST(FacesEndToEnd, MixedBatchReportsFacesOverlaysAndTheNoFaceNote) {
  const cli_test::ScratchFolder folder;
  for (const char* name : {"astronaut.png", "vice-president-portrait.jpg", "chelsea.png"}) {
    fs::copy_file(image::testing::PhotoDir() / name, folder.Path() / name);
  }
  const cli_test::CliRun run = cli_test::RunCli({"--auto", "--overlay", "--side", "left", "--report", "r.json", "-j",
                                                 "2", "astronaut.png", "vice-president-portrait.jpg", "chelsea.png"},
                                                folder.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Count(run.err, "note: chelsea.png: no face found; axis from the whole photo\n"), 1u) << run.err;
  EXPECT_EQ(Count(run.err, "note: "), 1u) << run.err;

  const std::string report = Text(folder.Path() / "r.json");
  EXPECT_EQ(Count(report, "\"axis_from\": \"face\""), 2u) << report;
  EXPECT_EQ(Count(report, "\"axis_from\": \"whole photo\""), 1u) << report;
  EXPECT_EQ(Count(report, "\"face\": {\"box\": ["), 2u) << report;
  EXPECT_EQ(Count(report, "\"eyes\": [["), 2u) << report;
  EXPECT_EQ(Count(report, "\"face\": null"), 1u) << report;
  EXPECT_EQ(Count(report, "\"landmark_angle\": -"), 2u) << report;  // both portraits lean the same way

  // The overlay: the photo with marks on it, as large as the photo.
  for (const char* stem : {"astronaut", "vice-president-portrait", "chelsea"}) {
    SCOPED_TRACE(stem);
    const fs::path overlay = folder.Path() / (std::string(stem) + ".axis.png");
    ASSERT_TRUE(fs::exists(overlay));
    EXPECT_NE(Count(report, std::string(stem) + ".axis.png"), 0u);
  }
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  const image::Surface overlay = Read(folder.Path() / "astronaut.axis.png");
  ASSERT_EQ(overlay.Width(), photo.Width());
  ASSERT_EQ(overlay.Height(), photo.Height());
  EXPECT_NE(overlay, photo);
  // The axis is drawn through the face: between the eyes at their height,
  // the overlay differs from the photo.
  bool marked = false;
  for (int x = 215; x < 235; ++x) marked = marked || overlay.GetPixel(x, 102) != photo.GetPixel(x, 102);
  EXPECT_TRUE(marked);
}

TEST(FacesEndToEnd, AllFacesGiveOneSetOfOutputsEachAndCropCutsToTheFace) {
  const cli_test::ScratchFolder folder;
  // Two people side by side: the astronaut twice.
  const image::Surface one = image::testing::LoadPhoto("astronaut");
  image::Surface two(2 * one.Width(), one.Height());
  for (int y = 0; y < one.Height(); ++y) {
    std::copy(one.Row(y), one.Row(y) + one.Width(), two.Row(y));
    std::copy(one.Row(y), one.Row(y) + one.Width(), two.Row(y) + one.Width());
  }
  image::testing::WriteBytes(folder.Path() / "pair.png", image::EncodePng(two));

  const cli_test::CliRun run = cli_test::RunCli(
      {"--auto", "--faces", "all", "--crop", "--side", "left", "--report", "r.json", "pair.png"}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"pair.face1.left.png", "pair.face2.left.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(folder.Path() / name));
    const image::Surface cropped = Read(folder.Path() / name);
    // A head-and-shoulders frame about three face widths wide (the face is
    // about 95 pixels), not the whole picture.
    EXPECT_GT(cropped.Width(), 2 * 95);
    EXPECT_LT(cropped.Width(), 4 * 95);
    EXPECT_GT(cropped.Height(), 2 * 95);
    EXPECT_LE(cropped.Height(), two.Height());
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "pair.left.png"));

  // Both axes, one on each face: the same angle, the shifts half the
  // picture apart.
  const std::string report = Text(folder.Path() / "r.json");
  ASSERT_NE(report.find("\"other_faces\": [{"), std::string::npos) << report;
  const auto number = [&](std::size_t from, const char* key) {
    const std::size_t at = report.find(key, from);
    return at == std::string::npos ? 1e9 : std::stod(report.substr(at + std::string(key).size()));
  };
  const std::size_t second = report.find("\"other_faces\"");
  const double angle1 = number(0, "\"angle\": "), angle2 = number(second, "\"angle\": ");
  const double shift1 = number(0, "\"shift\": "), shift2 = number(second, "\"shift\": ");
  EXPECT_NEAR(angle1, angle2, 0.5) << report;
  EXPECT_NEAR(std::abs(shift1 - shift2), one.Width() * std::cos(angle1 * std::numbers::pi / 180), 3.0) << report;
}

}  // namespace
