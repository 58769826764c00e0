// The review page's rows: what a record holds, escaped, with the row's state
// for sorting and filtering, and links to the files it names.
#include "cli/report/review_page.h"

#include <gtest/gtest.h>

namespace {

TEST(ReviewPageRow, ShowsTheRecordEscapedWithItsStateForSortingAndFiltering) {
  const cli::Json failed = cli::Json::parse(
      R"({"file": "dir/<b>&x'.jpg", "angle": null, "score_before": null, "score_after": null, "outputs": [],
          "error": "cannot decode: <script>"})");
  const std::string failedRow = cli::ReviewPageRow(failed, 4, "/work/pages");
  EXPECT_NE(failedRow.find("data-i=4 class=\"row failed\">"), std::string::npos) << failedRow;
  EXPECT_NE(failedRow.find("&lt;b&gt;&amp;x&#39;.jpg"), std::string::npos) << failedRow;
  EXPECT_NE(failedRow.find("cannot decode: &lt;script&gt;"), std::string::npos) << failedRow;
  EXPECT_EQ(failedRow.find("<script>"), std::string::npos);
  EXPECT_EQ(failedRow.find("data-score"), std::string::npos);

  // An input a run with --resume skipped: marked, and found by the filter.
  const cli::Json skipped = cli::Json::parse(
      R"({"file": "a.jpg", "angle": 2, "outputs": ["a.left.png"], "error": null, "skipped": "outputs exist"})");
  const std::string skippedRow = cli::ReviewPageRow(skipped, 0, "/work");
  EXPECT_NE(skippedRow.find("class=\"row skipped\""), std::string::npos) << skippedRow;
  EXPECT_NE(skippedRow.find("<p class=skip>skipped: outputs exist</p>"), std::string::npos) << skippedRow;

  // Fields the columns do not know, such as how the axis was found, are shown too.
  const cli::Json warned = cli::Json::parse(
      R"({"file": "/work/photos/a b.jpg", "angle": -2.5, "shift": 3, "score_before": "x", "score_before": 30.00,
          "score_after": 12.50, "outputs": ["/work/out/a b.left.png", "/work/out/a b.right.png"], "error": null,
          "axis_from": "face", "face": {"x": 10, "y": 20}, "warning": "two faces; the larger is used",
          "thumbnails": {"input": "/work/pages/t/1.input.jpg", "left": "/work/pages/t/1.left.jpg", "right": null}})");
  const std::string row = cli::ReviewPageRow(warned, 0, "/work/pages");
  for (const char* part :
       {"class=\"row warned\"", "data-score=\"12.50\"", "data-gain=\"17.50\"", "two faces; the larger is used",
        "axis_from</span> face", "{x: 10, y: 20}", "href=\"../photos/a%20b.jpg\"",
        "<a href=\"../out/a%20b.left.png\"><img loading=lazy decoding=async src=\"t/1.left.jpg\"",
        "src=\"t/1.input.jpg\""}) {
    EXPECT_NE(row.find(part), std::string::npos) << part << "\n" << row;
  }
  std::size_t images = 0;
  for (std::size_t at = row.find("<img"); at != std::string::npos; at = row.find("<img", at + 1)) ++images;
  EXPECT_EQ(images, 2u) << "no picture for the right result, which has none";
}

// A live run's record goes to the page as the report holds it: numbers as the
// report writes them, the notes without the fields the row shows elsewhere,
// and links that name files exactly, also where their names are not UTF-8.
TEST(ReviewPageRow, ShowsALiveRecordAsItsReportAndLinksExactNames) {
  cli::Record r;
  r.file = "/work/in/bad\xFF.jpg";
  r.angle = 2;
  r.shift = -5;
  r.scoreBefore = 10.0;
  r.scoreAfter = 3.0;
  r.outputs = {"/work/out/bad\xFF.left.png", "/work/out/bad\xFF.right.png"};
  r.face = cli::FaceRecord{177,         66,    95,    95,           std::array<double, 4>{203.2, 100.8, 247, 103.5},
                           "blazeface", 0.934, -3.56, std::nullopt, std::nullopt};
  r.landmarkAngle = -3.6;
  r.thumbLeft = "/work/t/1.left.jpg";
  const std::string row = cli::ReviewPageRow(cli::RecordJson(r), 0, "/work");
  for (const char* part :
       {"data-score=\"3.00\"", "data-gain=\"7.00\"", "<dd>2</dd>", "<dd>-5</dd>", "<dd>10.00</dd>",
        "face</span> {box: [177, 66, 95, 95], eyes: [[203.2, 100.8], [247.0, 103.5]], detector: blazeface, "
        "score: 0.93, roll: -3.6, yaw: null, landmarks: null}",
        "landmark_angle</span> -3.6", "<a href=\"in/bad%FF.jpg\">bad\xEF\xBF\xBD.jpg</a>",
        "<a href=\"out/bad%FF.left.png\"><img"}) {
    EXPECT_NE(row.find(part), std::string::npos) << part << "\n" << row;
  }
  EXPECT_EQ(row.find("_bytes"), std::string::npos) << row;
  EXPECT_EQ(row.find("\xFF"), std::string::npos) << "only valid UTF-8 on the page";
}

}  // namespace
