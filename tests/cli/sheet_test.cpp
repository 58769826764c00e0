// The review page's parts: reports read back and rows that show what a
// record holds (escaped).
#include <gtest/gtest.h>

#include "cli/json_value.h"
#include "cli/report.h"
#include "cli/sheet.h"

namespace {

// Round trip: a record is built into a `JsonValue` and each field read back. The name's stray byte
// \xFF comes back as the replacement, while quotes, backslash and tab survive escaping. The score
// 1e-3 is kept as the text "0.00" because scores are written with two decimals. Unset fields read
// as null, and so does the left thumbnail, since only the input thumbnail was set.
TEST(ParseJson, ReadsBackWhatTheReportWrites) {
  cli::Record record;
  record.file = "d\xC3\xA9j\xC3\xA0 \"vu\"\\\ttab\xFF.jpg";
  record.angle = -12.25;
  record.shift = 7;
  record.scoreBefore = 1e-3;
  record.outputs = {"o/a.left.png", "o/a.right.png"};
  record.error = "line\nbreak";
  record.thumbInput = "p_thumbs/x.input.jpg";
  const cli::JsonValue value = cli::RecordValue(record);
  EXPECT_EQ(value.StringOf("file"), "d\xC3\xA9j\xC3\xA0 \"vu\"\\\ttab\xEF\xBF\xBD.jpg");
  EXPECT_EQ(value.Find("angle")->text, "-12.25");
  EXPECT_EQ(value.Find("score_before")->text, "0.00");
  EXPECT_TRUE(value.Find("score_after")->IsNull());
  EXPECT_EQ(value.Find("outputs")->items.size(), 2u);
  EXPECT_EQ(value.StringOf("error"), "line\nbreak");
  EXPECT_EQ(value.Find("thumbnails")->StringOf("input"), "p_thumbs/x.input.jpg");
  EXPECT_TRUE(value.Find("thumbnails")->Find("left")->IsNull());

  EXPECT_EQ(cli::ParseJson(R"(["\u00e9\ud83d\ude00\/", true, false, -0.5e+3, {}])").items[0].text,
            "\xC3\xA9\xF0\x9F\x98\x80/");
}

TEST(ParseJson, RefusesWhatIsNotJson) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "01", "1.", "-", "\"tab\there\"", "\"\\x\"", "nul", "[1] 2",
                           "{\"records\": [", "\"\\u12\""}) {
    EXPECT_THROW(cli::ParseJson(text), cli::JsonError) << text;
  }
  // Nesting 100000 levels deep must be refused with `JsonError` rather than parsed.
  EXPECT_THROW(cli::ParseJson(std::string(100000, '[')), cli::JsonError);
  // Each record must name its file; one record without `file` makes the whole call throw.
  EXPECT_THROW(cli::ReportRecords("{\"records\": [{\"angle\": 1}]}"), cli::JsonError);
  EXPECT_EQ(cli::ReportRecords("{\"records\": [{\"file\": \"a\"}, {\"file\": \"b\"}]}").size(), 2u);
}

TEST(SheetRow, ShowsTheRecordEscapedWithItsStateForSortingAndFiltering) {
  const cli::JsonValue failed = cli::ParseJson(
      R"({"file": "dir/<b>&x'.jpg", "angle": null, "score_before": null, "score_after": null, "outputs": [],
          "error": "cannot decode: <script>"})");
  const std::string failedRow = cli::SheetRow(failed, 4, "/work/pages");
  EXPECT_NE(failedRow.find("data-i=4 class=\"row failed\">"), std::string::npos) << failedRow;
  EXPECT_NE(failedRow.find("&lt;b&gt;&amp;x&#39;.jpg"), std::string::npos) << failedRow;
  EXPECT_NE(failedRow.find("cannot decode: &lt;script&gt;"), std::string::npos) << failedRow;
  EXPECT_EQ(failedRow.find("<script>"), std::string::npos);
  EXPECT_EQ(failedRow.find("data-score"), std::string::npos);

  // Fields the columns do not know, such as how the axis was found, are shown too.
  const cli::JsonValue warned = cli::ParseJson(
      R"({"file": "/work/photos/a b.jpg", "angle": -2.5, "shift": 3, "score_before": "x", "score_before": 30.00,
          "score_after": 12.50, "outputs": ["/work/out/a b.left.png", "/work/out/a b.right.png"], "error": null,
          "axis_from": "face", "face": {"x": 10, "y": 20}, "warning": "two faces; the larger is used",
          "thumbnails": {"input": "/work/pages/t/1.input.jpg", "left": "/work/pages/t/1.left.jpg", "right": null}})");
  const std::string row = cli::SheetRow(warned, 0, "/work/pages");
  for (const char* part :
       {"class=\"row warned\"", "data-score=\"12.50\"", "data-gain=\"17.50\"", "two faces; the larger is used",
        "axis_from</span> face", "{x: 10, y: 20}", "href=\"../photos/a%20b.jpg\"",
        "<a href=\"../out/a%20b.left.png\"><img loading=lazy decoding=async src=\"t/1.left.jpg\"",
        "src=\"t/1.input.jpg\""}) {
    EXPECT_NE(row.find(part), std::string::npos) << part << "\n" << row;
  }
  std::size_t images = 0;
  // Counts the `<img` tags the same way `Count` does, restarting one past each match.
  for (std::size_t at = row.find("<img"); at != std::string::npos; at = row.find("<img", at + 1)) ++images;
  EXPECT_EQ(images, 2u) << "no picture for the right result, which has none";
}

}  // namespace
