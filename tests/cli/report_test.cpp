// The JSON report: its records, and strings that stay valid JSON whatever
// bytes a file name holds.
#include <gtest/gtest.h>

#include "cli/report.h"

namespace {

TEST(JsonString, EscapesWhatJsonRequires) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {
      {"plain.jpg", "\"plain.jpg\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"tab\there\nnew", "\"tab\\u0009here\\u000anew\""},
      {"caf\xC3\xA9.jpg", "\"caf\xC3\xA9.jpg\""},            // valid UTF-8 stays
      {"bad\xFF.jpg", "\"bad\xEF\xBF\xBD.jpg\""},            // a stray byte
      {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},    // a sequence cut short
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(cli::JsonString(c.text), c.json) << c.text;
}

TEST(ReportJson, OneRecordPerInputWithNullsWhereNothingWasReached) {
  cli::Record done;
  done.file = "a.jpg";
  done.angle = -12.25;  // as given, not rounded
  done.shift = 7;
  done.side = "both";
  done.scoreBefore = 23.456;
  done.scoreAfter = 3.0;
  done.outputs = {"out/a.left.png", "out/a.right.png"};
  cli::Record failed;
  failed.file = "b.jpg";
  failed.side = "left";
  failed.error = "cannot read: No such file or directory";
  EXPECT_EQ(cli::ReportJson({done, failed}),
            "{\n  \"records\": [\n"
            "    {\"file\": \"a.jpg\", \"angle\": -12.25, \"shift\": 7, \"side\": \"both\", \"score_before\": 23.46, "
            "\"score_after\": 3.00, \"outputs\": [\"out/a.left.png\", \"out/a.right.png\"], \"error\": null},\n"
            "    {\"file\": \"b.jpg\", \"angle\": null, \"shift\": null, \"side\": \"left\", \"score_before\": null, "
            "\"score_after\": null, \"outputs\": [], \"error\": \"cannot read: No such file or directory\"}\n"
            "  ]\n}\n");
  EXPECT_EQ(cli::ReportJson({}), "{\n  \"records\": []\n}\n");
}

}  // namespace
