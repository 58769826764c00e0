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
      {"caf\xC3\xA9.jpg", "\"caf\xC3\xA9.jpg\""},                    // valid UTF-8 stays
      {"bad\xFF.jpg", "\"bad\xEF\xBF\xBD.jpg\""},                    // a stray byte
      {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},            // a sequence cut short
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
  // Angle is written as given (-12.25), while scores always take two decimals: 23.456 gives 23.46
  // and 3.0 gives 3.00. Fields never set are null, and no outputs gives []. Entries are joined by
  // ",\n", with none after the last.
  EXPECT_EQ(cli::ReportJson({done, failed}),
            "{\n  \"records\": [\n"
            "    {\"file\": \"a.jpg\", \"angle\": -12.25, \"shift\": 7, \"side\": \"both\", \"score_before\": 23.46, "
            "\"score_after\": 3.00, \"outputs\": [\"out/a.left.png\", \"out/a.right.png\"], \"error\": null, "
            "\"face\": null, \"axis_from\": null, \"landmark_angle\": null, \"warning\": null},\n"
            "    {\"file\": \"b.jpg\", \"angle\": null, \"shift\": null, \"side\": \"left\", \"score_before\": null, "
            "\"score_after\": null, \"outputs\": [], \"error\": \"cannot read: No such file or directory\", "
            "\"face\": null, \"axis_from\": null, \"landmark_angle\": null, \"warning\": null}\n"
            "  ]\n}\n");
  // With no records the key is still written, holding an empty list.
  EXPECT_EQ(cli::ReportJson({}), "{\n  \"records\": []\n}\n");
}

TEST(ReportJson, FaceFieldsAndFurtherFaces) {
  cli::Record r;
  r.file = "p.png";
  r.angle = -3.4;
  r.shift = 41;
  r.side = "left";
  r.face = cli::FaceRecord{177, 66, 95, 95, std::array<double, 4>{203.2, 100.8, 247, 103.5}, "haar"};
  r.axisFrom = "face";
  r.landmarkAngle = -3.56;
  r.warning = "off";
  cli::Record second;
  second.file = "p.png";
  second.angle = 2;
  second.shift = -5;
  second.side = "left";
  second.face = cli::FaceRecord{10, 20, 30, 30, std::nullopt, "haar"};
  second.axisFrom = "face";
  r.otherFaces.push_back(second);
  const std::string json = cli::ReportJson({r});
  // Eyes are written as two points, each coordinate with at least one decimal (247 gives 247.0),
  // and `landmark_angle` is rounded to one decimal (-3.56 gives -3.6). Further faces are written
  // as full records inside `other_faces`.
  EXPECT_NE(json.find("\"face\": {\"box\": [177, 66, 95, 95], \"eyes\": [[203.2, 100.8], [247.0, 103.5]], "
                      "\"detector\": \"haar\"}, \"axis_from\": \"face\", \"landmark_angle\": -3.6, "
                      "\"warning\": \"off\", \"other_faces\": [{\"file\": \"p.png\", \"angle\": 2, \"shift\": -5"),
            std::string::npos)
      << json;
  // A face without eyes keeps the key, with null.
  EXPECT_NE(json.find("\"face\": {\"box\": [10, 20, 30, 30], \"eyes\": null, \"detector\": \"haar\"}"),
            std::string::npos)
      << json;
}

}  // namespace
