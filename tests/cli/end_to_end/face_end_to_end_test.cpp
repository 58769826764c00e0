// The executable with faces: the report's face fields, the overlay, one set
// of outputs per face (a composed group), the head-and-shoulders crop and
// the no-face note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/report/json_report.h"
#include "cli/report/report_fields.h"
#include "image/analysis/axis_geometry.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/portrait_marks.h"
#include "tests/support/update.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Count;
std::string Text(const fs::path& path) { return image::testing::ReadText(path); }

image::Surface Read(const fs::path& path) {
  return image::DecodeImage(image::testing::ReadBytes(path), std::uint64_t{1} << 30);
}

// Every pixel painted in the axis's colour on `overlay` (and not so in the
// photo) lies on the axis of some face's record, within one and a half face
// heights of that face's middle (plus the stroke); and each face's axis
// crosses the face.
void ExpectEachAxisByItsFace(const image::Surface& photo, const image::Surface& overlay,
                             const std::vector<cli::Json>& faces) {
  ASSERT_EQ(overlay.Width(), photo.Width());
  ASSERT_EQ(overlay.Height(), photo.Height());
  constexpr image::Rgb kAxis{255, 0, 80};
  const double stroke = std::max(2, std::max(photo.Width(), photo.Height()) / 400);
  struct Stretch {
    image::AxisGeometry geometry;
    double shift;
    image::PointF middle;
    double height;
  };
  std::vector<Stretch> stretches;
  for (const cli::Json& f : faces) {
    const cli::Json& box = f["face"]["box"];
    const double height = box[3];
    const image::PointF middle{box[0].get<double>() + box[2].get<double>() / 2, box[1].get<double>() + height / 2};
    stretches.push_back({image::AxisGeometry(photo.Width(), photo.Height(), f["angle"]), f["shift"], middle, height});
  }
  std::vector<int> crossing(faces.size(), 0);
  for (int y = 0; y < overlay.Height(); ++y) {
    for (int x = 0; x < overlay.Width(); ++x) {
      if (overlay.GetPixel(x, y) != kAxis || photo.GetPixel(x, y) == kAxis) continue;
      const image::PointF p{x + 0.5, y + 0.5};
      bool placed = false;
      for (std::size_t k = 0; k < stretches.size(); ++k) {
        const Stretch& s = stretches[k];
        const double across = std::abs(s.geometry.DistanceFromAxis(s.shift, p));
        const image::PointF d = s.geometry.Direction();
        const double along = std::abs((p.x - s.middle.x) * d.x + (p.y - s.middle.y) * d.y);
        if (across > stroke || along > 1.5 * s.height + stroke) continue;
        placed = true;
        if (along < s.height / 2) ++crossing[k];
      }
      ASSERT_TRUE(placed) << "axis pixel " << x << "," << y << " by no face";
    }
  }
  for (std::size_t k = 0; k < faces.size(); ++k) EXPECT_GT(crossing[k], 0) << "no axis through face " << k + 1;
}

TEST(FacesEndToEnd, MixedBatchReportsFacesOverlaysAndTheNoFaceNote) {
  const cli_test::ScratchFolder folder;
  for (const char* name : {"astronaut.png", "vice-president-portrait.jpg", "chelsea.png", "camera.png"}) {
    fs::copy_file(image::testing::PhotoDir() / name, folder.Path() / name);
  }
  const cli_test::CliRun run =
      cli_test::RunCli({"--auto", "--overlay", "--side", "left", "--report", "r.json", "-j", "2", "astronaut.png",
                        "vice-president-portrait.jpg", "chelsea.png", "camera.png"},
                       folder.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  // The cat, and the camera's operator seen from the side: no face to
  // mirror.
  EXPECT_EQ(Count(run.err, "note: chelsea.png: no face found; axis from the whole photo\n"), 1u) << run.err;
  EXPECT_EQ(Count(run.err, "note: camera.png: no face found; axis from the whole photo\n"), 1u) << run.err;
  EXPECT_EQ(Count(run.err, "note: "), 2u) << run.err;

  const std::string report = Text(folder.Path() / "r.json");
  const std::vector<cli::Json> records = cli::ReportRecords(report);
  ASSERT_EQ(records.size(), 4u) << report;
  for (const cli::Json& portrait : {records[0], records[1]}) {
    SCOPED_TRACE(portrait["file"].get<std::string>());
    EXPECT_EQ(portrait["axis_from"], "face");
    EXPECT_EQ(portrait["face"]["box"].size(), 4u);
    EXPECT_EQ(portrait["face"]["eyes"].size(), 2u);
    EXPECT_LT(portrait["landmark_angle"], 0);  // both portraits lean the same way
    // The detector's figures: its confidence, the head's roll (the eye
    // line's levelling angle turned back) and yaw, and the named key points.
    EXPECT_GT(portrait["face"]["score"], 0.75);
    EXPECT_NEAR(portrait["face"]["roll"].get<double>(), -portrait["landmark_angle"].get<double>(), 0.11);
    EXPECT_TRUE(portrait["face"]["yaw"].is_number());
    for (const char* point : {"left_eye", "right_eye", "nose", "mouth", "left_ear", "right_ear"}) {
      EXPECT_EQ(portrait["face"]["landmarks"][point].size(), 2u) << point;
    }
  }
  for (const cli::Json& faceless : {records[2], records[3]}) {
    EXPECT_EQ(faceless["axis_from"], "whole photo");
    EXPECT_TRUE(faceless["face"].is_null());
  }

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

// The group composed from the free photos, every face: each found (its
// eyes where they were pasted, within an eighth of their distance or three
// pixels), largest first, and each face's record naming its own outputs
// (they were once listed through pointers into the list of further faces,
// which moved as it grew: from the third face on, faces lost their outputs).
// Each face has its own line on the terminal with its angle, shift and
// outputs, both scores in its record (the one before is the photo's as it
// is, the same for all), and its own stretch of axis on the overlay.
TEST(FacesEndToEnd, EveryFaceOfAGroupGetsItsOwnOutputsLineScoresAndAxis) {
  const cli_test::ScratchFolder folder;
  const image::testing::Group group = image::testing::ComposedGroup();
  image::testing::WriteBytes(folder.Path() / "group.png", image::EncodePng(group.picture));

  const cli_test::CliRun run = cli_test::RunCli(
      {"--auto", "--faces", "all", "--overlay", "--side", "left", "--report", "r.json", "group.png"}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report = Text(folder.Path() / "r.json");
  const cli::Json record = cli::ReportRecords(report).at(0);
  std::vector<cli::Json> faces = {record};
  for (const cli::Json& other : record["other_faces"]) faces.push_back(other);
  ASSERT_EQ(faces.size(), group.faces.size()) << report;
  EXPECT_EQ(Count(run.err, "done: "), faces.size()) << run.err;
  std::vector<bool> matched(group.faces.size(), false);
  for (std::size_t k = 0; k < faces.size(); ++k) {
    SCOPED_TRACE("face " + std::to_string(k + 1));
    const cli::Json& face = faces[k]["face"];
    if (k > 0) {
      EXPECT_LE(face["box"][2], faces[k - 1]["face"]["box"][2]) << "largest first";
    }
    const cli::Json& points = face["landmarks"];
    const image::PointF left{points["left_eye"][0], points["left_eye"][1]};
    const image::PointF right{points["right_eye"][0], points["right_eye"][1]};
    const auto m = std::find_if(group.faces.begin(), group.faces.end(), [&](const image::testing::Marks& marks) {
      return image::testing::Distance(left, marks.leftEye) < marks.EyeDistance() / 2;
    });
    ASSERT_NE(m, group.faces.end()) << face.dump();
    const auto index = static_cast<std::size_t>(m - group.faces.begin());
    EXPECT_FALSE(matched[index]) << "found twice";
    matched[index] = true;
    const double tolerance = std::max(m->EyeDistance() / 8, 3.0);
    EXPECT_LT(image::testing::Distance(left, m->leftEye), tolerance);
    EXPECT_LT(image::testing::Distance(right, m->rightEye), tolerance);
    EXPECT_GT(face["score"], 0.75);
    const std::string name = "group.face" + std::to_string(k + 1) + ".left.png";
    // The overlay, one for the photo, is listed with the first face.
    cli::Json outputs = cli::Json::array({name});
    if (k == 0) outputs.push_back("group.axis.png");
    EXPECT_EQ(faces[k]["outputs"], outputs) << report;
    EXPECT_TRUE(fs::exists(folder.Path() / name)) << name;

    EXPECT_TRUE(faces[k]["score_before"].is_number()) << faces[k].dump();
    EXPECT_EQ(faces[k]["score_before"], record["score_before"]);
    // The score after needs half of its region in the photo: a face nearer
    // the edge than an eighth of the width (the region's half) may have too
    // little of it there.
    const double middle = face["box"][0].get<double>() + face["box"][2].get<double>() / 2;
    if (std::min(middle, group.picture.Width() - middle) > group.picture.Width() / 8.0) {
      EXPECT_TRUE(faces[k]["score_after"].is_number()) << faces[k].dump();
    }
    std::ostringstream line;
    line << "done: group.png face " << k + 1 << " of " << faces.size() << " (angle "
         << cli::NumberText(faces[k]["angle"], "%.10g") << ", shift " << faces[k]["shift"].get<int>() << ") -> " << name
         << (k == 0 ? " group.axis.png" : "") << "\n";
    EXPECT_EQ(Count(run.err, line.str()), 1u) << line.str() << run.err;
  }
  ExpectEachAxisByItsFace(group.picture, Read(folder.Path() / "group.axis.png"), faces);
}

// A soft light ridge down the middle of a dark picture, banded across: the
// picture is symmetric about its centre column and nothing else, and less so
// the further the axis leans from the ridge.
image::Surface Ridge(int width, int height) {
  image::Surface ridge(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double across = (x + 0.5 - width / 2.0) / (width / 8.0);
      const double grey = 40 + 150 * std::exp(-across * across) + 30 * std::sin(y / 9.0);
      const auto level = static_cast<std::uint8_t>(std::clamp(grey, 0.0, 250.0));
      ridge.SetPixel(x, y, {level, level, static_cast<std::uint8_t>(level / 2)});
    }
  }
  return ridge;
}

// A photo without a face whose best axis lies beyond the whole photo's
// search (the ridge turned by 40 degrees: the search keeps to 30), also
// when searched near a given angle too far from its axis: the search ends
// on its range's edge, and the record says so. The same photo turned by 12 degrees has its
// axis well inside and no warning.
TEST(FacesEndToEnd, AWholePhotoAxisOnTheEdgeOfItsRangeIsWarnedOf) {
  const cli_test::ScratchFolder folder;
  const image::Surface symmetric = Ridge(400, 300);
  image::testing::WriteBytes(folder.Path() / "far.png",
                             image::EncodePng(image::testing::Update(symmetric, {40.0f, 0}).modified));
  image::testing::WriteBytes(folder.Path() / "near.png",
                             image::EncodePng(image::testing::Update(symmetric, {12.0f, 0}).modified));
  struct Case {
    std::vector<std::string> args;
    const char* warning;  // null: none
  };
  const Case cases[] = {
      {{"far.png"}, "axis at the edge of the searched range (-30.0°): check it"},
      {{"far.png", "--rotate", "-15"}, "axis at the edge of the searched range (-25.0°): check it"},
      {{"near.png"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"--auto", "--force", "--report", "r.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const cli_test::CliRun run = cli_test::RunCli(args, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string report = Text(folder.Path() / "r.json");
    const cli::Json record = cli::ReportRecords(report).at(0);
    EXPECT_EQ(record["axis_from"], "whole photo") << report;
    EXPECT_EQ(record["warning"], c.warning ? cli::Json(c.warning) : cli::Json(nullptr)) << report;
  }
}

// A photo without a face turned on a white canvas twice its size (as a
// turned copy is kept whole) compares under half of its pairs at every
// axis: its axis is still found, and the record says on how little; a white
// photo has none.
TEST(FacesEndToEnd, AFacelessPhotoOnAWideWhiteCanvasStillGetsItsAxis) {
  const cli_test::ScratchFolder folder;
  const image::Surface ridge = Ridge(300, 220);
  image::Surface canvas(600, 440);
  for (int y = 0; y < ridge.Height(); ++y) {
    std::copy_n(ridge.Row(y), ridge.Width(), canvas.Row(y + 110) + 150);
  }
  image::testing::WriteBytes(folder.Path() / "small.png",
                             image::EncodePng(image::testing::Update(canvas, {20.0f, 0}).modified));
  image::testing::WriteBytes(folder.Path() / "white.png", image::EncodePng(image::Surface(200, 150)));

  const cli_test::CliRun run =
      cli_test::RunCli({"--auto", "--force", "--report", "r.json", "small.png", "white.png"}, folder.Path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Count(run.err, "white.png: no axis found: too little of the photo to compare"), 1u) << run.err;
  const std::string report = Text(folder.Path() / "r.json");
  const cli::Json small = cli::ReportRecords(report).at(0);
  EXPECT_EQ(small["file"], "small.png") << report;
  EXPECT_EQ(small["axis_from"], "whole photo") << report;
  EXPECT_NEAR(small["angle"].get<double>(), -20.0, 1.0) << report;
  EXPECT_EQ(small["warning"], "little of the photo to compare (wide white borders or corners): check the axis")
      << report;
}

}  // namespace
