// The executable with faces: the report's face fields, the overlay, one set
// of outputs per face, the head-and-shoulders crop and the no-face note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "cli/json_report.h"
#include "image/analysis/axis_geometry.h"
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
  const std::vector<cli::Json> records = cli::ReportRecords(report);
  ASSERT_EQ(records.size(), 3u) << report;
  for (const cli::Json& portrait : {records[0], records[1]}) {
    SCOPED_TRACE(portrait["file"].get<std::string>());
    EXPECT_EQ(portrait["axis_from"], "face");
    EXPECT_EQ(portrait["face"]["box"].size(), 4u);
    EXPECT_EQ(portrait["face"]["eyes"].size(), 2u);
    EXPECT_LT(portrait["landmark_angle"], 0);  // both portraits lean the same way
  }
  EXPECT_EQ(records[2]["axis_from"], "whole photo");
  EXPECT_TRUE(records[2]["face"].is_null());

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
  const cli::Json first = cli::ReportRecords(report).at(0);
  ASSERT_EQ(first["other_faces"].size(), 1u) << report;
  const cli::Json& second = first["other_faces"][0];
  const double angle1 = first["angle"], angle2 = second["angle"];
  const double shift1 = first["shift"], shift2 = second["shift"];
  EXPECT_NEAR(angle1, angle2, 0.5) << report;
  EXPECT_NEAR(std::abs(shift1 - shift2), one.Width() * std::cos(image::Radians(angle1)), 3.0) << report;
}

// Outputs were once listed through pointers into the list of further faces,
// which moved as it grew: from the third face on, faces lost their outputs.
TEST(FacesEndToEnd, EveryFaceOfFourKeepsItsOutputsInTheReport) {
  const cli_test::ScratchFolder folder;
  // Four people: the astronaut two by two.
  const image::Surface one = image::testing::LoadPhoto("astronaut");
  image::Surface four(2 * one.Width(), 2 * one.Height());
  for (int y = 0; y < four.Height(); ++y) {
    const image::Pixel* row = one.Row(y % one.Height());
    std::copy(row, row + one.Width(), four.Row(y));
    std::copy(row, row + one.Width(), four.Row(y) + one.Width());
  }
  image::testing::WriteBytes(folder.Path() / "four.png", image::EncodePng(four));

  const cli_test::CliRun run =
      cli_test::RunCli({"--auto", "--faces", "all", "--side", "left", "--report", "r.json", "four.png"}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report = Text(folder.Path() / "r.json");
  const cli::Json record = cli::ReportRecords(report).at(0);
  ASSERT_EQ(record["other_faces"].size(), 3u) << report;
  EXPECT_EQ(record["outputs"], cli::Json::array({"four.face1.left.png"}));
  for (int face = 2; face <= 4; ++face) {
    const std::string name = "four.face" + std::to_string(face) + ".left.png";
    EXPECT_EQ(record["other_faces"][face - 2]["outputs"], cli::Json::array({name})) << report;
    EXPECT_TRUE(fs::exists(folder.Path() / name)) << name;
  }
}

}  // namespace
