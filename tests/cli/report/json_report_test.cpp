// The JSON report: records as the field table declares them, the report's
// text around them, and reports read back for a review page of earlier runs.
#include "cli/report/json_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Json;

// Assembles a report as a run writes it: the head, each record's entry with a flag for the first
// one, and the end, which is told whether there were no records.
std::string ReportOf(const std::vector<cli::Record>& records) {
  std::string text = cli::ReportHead();
  for (std::size_t i = 0; i < records.size(); ++i) text += cli::ReportEntry(cli::RecordJson(records[i]), i == 0);
  return text + cli::ReportEnd(records.empty());
}

TEST(ReportJson, OneRecordPerInputWithNullsWhereNothingWasReached) {
  cli::Record done;
  done.file = "a.jpg";
  done.angle = -12.25;  // as given, not rounded
  done.shift = 7;
  done.side = "both";
  // Written in hundredths as 23.46, while the angle keeps every digit it has.
  done.scoreBefore = 23.456;
  done.scoreAfter = 3.0;
  done.outputs = {"out/a.left.png", "out/a.right.png"};
  // A record that failed before any result: its numbers are written as null and its outputs as an
  // empty array.
  cli::Record failed;
  failed.file = "b.jpg";
  failed.side = "left";
  failed.error = "cannot read: No such file or directory";
  EXPECT_EQ(ReportOf({done, failed}),
            "{\n  \"records\": [\n"
            "    {\"file\":\"a.jpg\",\"angle\":-12.25,\"shift\":7,\"side\":\"both\",\"score_before\":23.46,"
            "\"score_after\":3.0,\"outputs\":[\"out/a.left.png\",\"out/a.right.png\"],\"error\":null,"
            "\"face\":null,\"axis_from\":null,\"landmark_angle\":null,\"warning\":null},\n"
            "    {\"file\":\"b.jpg\",\"angle\":null,\"shift\":null,\"side\":\"left\",\"score_before\":null,"
            "\"score_after\":null,\"outputs\":[],\"error\":\"cannot read: No such file or directory\","
            "\"face\":null,\"axis_from\":null,\"landmark_angle\":null,\"warning\":null}\n"
            "  ]\n}\n");
  // With no records, the array is written empty on one line.
  EXPECT_EQ(ReportOf({}), "{\n  \"records\": []\n}\n");
}

TEST(ReportJson, FaceFieldsAndFurtherFaces) {
  cli::Record r;
  r.file = "p.png";
  r.angle = -3.4;
  r.shift = 41;
  r.side = "left";
  // 203.25 is exact in binary: tenths as printf writes them, half to even.
  r.face =
      cli::FaceRecord{177,
                      66,
                      95,
                      95,
                      std::array<double, 4>{203.25, 100.8, 247, 103.5},
                      "blazeface",
                      0.934,
                      -3.56,
                      1.25,
                      cli::FacePoints{{203.25, 100.8}, {247, 103.5}, {225, 128}, {224, 147}, {180, 110}, {262, 112}}};
  r.axisFrom = "face";
  r.landmarkAngle = -3.56;
  r.warning = "off";
  cli::Record second;
  second.file = "p.png";
  second.angle = 2;
  second.shift = -5;
  second.side = "left";
  // A face with only box, detector and roll: the unset members are written as null, and roll 0 as
  // 0.0.
  second.face = cli::FaceRecord{10, 20, 30, 30, std::nullopt, "blazeface", std::nullopt, 0, std::nullopt, std::nullopt};
  second.axisFrom = "face";
  r.otherFaces.push_back(second);
  const std::string json = ReportOf({r});
  // Each member's numbers in its own form: the score in hundredths, the
  // roll, the yaw and the key points in tenths.
  EXPECT_NE(json.find("\"face\":{\"box\":[177,66,95,95],\"eyes\":[[203.2,100.8],[247.0,103.5]],"
                      "\"detector\":\"blazeface\",\"score\":0.93,\"roll\":-3.6,\"yaw\":1.2,"
                      "\"landmarks\":{\"left_eye\":[203.2,100.8],\"right_eye\":[247.0,103.5],\"nose\":[225.0,128.0],"
                      "\"mouth\":[224.0,147.0],\"left_ear\":[180.0,110.0],\"right_ear\":[262.0,112.0]}},"
                      "\"axis_from\":\"face\",\"landmark_angle\":-3.6,"
                      "\"warning\":\"off\",\"other_faces\":[{\"file\":\"p.png\",\"angle\":2.0,\"shift\":-5"),
            std::string::npos)
      << json;
  // The second face is written inside other_faces in the same member order as the first.
  EXPECT_NE(json.find("\"face\":{\"box\":[10,20,30,30],\"eyes\":null,\"detector\":\"blazeface\",\"score\":null,"
                      "\"roll\":0.0,\"yaw\":null,\"landmarks\":null}"),
            std::string::npos)
      << json;
}

TEST(ReportRecords, ReadsBackWhatTheReportWrites) {
  cli::Record record;
  // UTF-8 letters, a quote, a backslash and a tab, so the escaping must survive the round trip
  // exactly.
  record.file = "d\xC3\xA9j\xC3\xA0 \"vu\"\\\ttab.jpg";
  record.angle = -12.25;
  record.shift = 7;
  // Reads back as the same double, although it is shown as 0.00 in hundredths.
  record.scoreBefore = 1e-3;
  record.outputs = {"o/a.left.png", "o/a.right.png"};
  record.error = "line\nbreak";
  // Written under thumbnails.input; the thumbnails that were not set read back as null.
  record.thumbInput = "p_thumbs/x.input.jpg";
  const std::vector<Json> records = cli::ReportRecords(ReportOf({record, record}));
  ASSERT_EQ(records.size(), 2u);
  const Json& value = records[1];
  // The record read back equals what RecordJson makes of the record, member for member.
  EXPECT_EQ(value, cli::RecordJson(record));
  EXPECT_EQ(value["file"], record.file);
  EXPECT_EQ(value["angle"], -12.25);
  EXPECT_EQ(cli::NumberText(value["score_before"], cli::FindReportField("score_before")->numbers), "0.00");
  EXPECT_TRUE(value["score_after"].is_null());
  EXPECT_EQ(value["outputs"].size(), 2u);
  EXPECT_EQ(value["error"], "line\nbreak");
  EXPECT_EQ(value["thumbnails"]["input"], "p_thumbs/x.input.jpg");
  EXPECT_TRUE(value["thumbnails"]["left"].is_null());

  // Escapes as other writers use them.
  EXPECT_EQ(cli::ReportRecords(R"({"records": [{"file": "\u00e9\ud83d\ude00\/"}]})")[0]["file"],
            "\xC3\xA9\xF0\x9F\x98\x80/");
}

// --resume takes a skipped input's record from the report it replaces: read
// back, the record is written again as it was, names exactly, but for the
// small pictures, which belong to the page of the run that writes it.
TEST(ReportRecords, ReadBackIntoARecordItIsWrittenAgainAsItWas) {
  cli::Record r;
  r.file = "in/bad\xFF \"x\".jpg";
  r.angle = -3.4;
  r.shift = 41;
  r.side = "both";
  r.scoreBefore = 23.46;
  // Names holding a byte that is not valid UTF-8 must also come back exactly.
  r.outputs = {"out/bad\xFF.face1.left.png", "out/bad.axis.png"};
  r.skipped = "outputs exist";
  r.face =
      cli::FaceRecord{177,
                      66,
                      95,
                      95,
                      std::array<double, 4>{203.2, 100.8, 247, 103.5},
                      "blazeface",
                      0.93,
                      3.6,
                      -1.2,
                      cli::FacePoints{{203.2, 100.8}, {247, 103.5}, {225, 128}, {224, 147}, {180, 110}, {262, 112}}};
  r.axisFrom = "face";
  r.landmarkAngle = -3.6;
  r.warning = "off";
  cli::Record second;
  second.file = r.file;
  second.angle = 2;
  second.face = cli::FaceRecord{10, 20, 30, 30, std::nullopt, "blazeface", std::nullopt, 0, std::nullopt, std::nullopt};
  second.outputs = {"out/bad\xFF.face2.left.png"};
  r.otherFaces.push_back(second);
  // Written as a faces_left_out list entry with its reason and count; a record with none has no
  // such member.
  r.profilesLeftOut = 2;
  cli::Record failed;
  failed.file = "b.jpg";
  failed.error = "cannot decode";
  for (const cli::Record& record : {r, failed}) {
    const Json written = cli::RecordJson(record);
    const Json read = cli::ReportRecords(ReportOf({record})).at(0);
    // The comparison is with the first writing, so any member that RecordFromJson drops or changes
    // shows up here.
    EXPECT_EQ(cli::RecordJson(cli::RecordFromJson(read)), written) << written;
  }
  EXPECT_EQ(cli::RecordJson(r)["faces_left_out"], Json::parse(R"([{"why": "profile: one eye hidden", "count": 2}])"));
  EXPECT_FALSE(cli::RecordJson(failed).contains("faces_left_out"));
  // The lower end of a 32-bit int is taken, while 2147483648 in the list below is refused.
  EXPECT_EQ(cli::RecordFromJson(Json::parse(R"({"file": "a", "shift": -2147483648})")).shift, INT32_MIN);
  // A face written before its score, roll, yaw and key points were: they
  // stay unset.
  const cli::Record older = cli::RecordFromJson(
      Json::parse(R"({"file": "a", "face": {"box": [1, 2, 3, 4], "eyes": null, "detector": "haar"}})"));
  ASSERT_TRUE(older.face.has_value());
  EXPECT_EQ(older.face->width, 3);
  // Members missing from an older record stay unset rather than being filled with defaults.
  EXPECT_FALSE(older.face->score || older.face->roll || older.face->yaw || older.face->landmarks);
  cli::Record withPictures = failed;
  withPictures.thumbInput = "p_thumbs/1.input.jpg";
  // Thumbnails are not read back, so thumbInput comes back empty.
  EXPECT_EQ(cli::RecordFromJson(cli::RecordJson(withPictures)).thumbInput, "");

  // Each case has a member of the wrong type, or a number a whole 32-bit field cannot hold: 1.5
  // has a fraction, and 1e300, 2147483648 and -4e20 are out of range.
  for (const char* wrong :
       {R"({"file": "a", "angle": "12"})", R"({"file": "a", "outputs": "a.left.png"})",
        R"({"file": "a", "face": {"box": [1, 2]}})", R"({"file": "a", "other_faces": [3]})",
        // numbers that a whole 32-bit field cannot take as they are
        R"({"file": "a", "shift": 1.5})", R"({"file": "a", "shift": 1e300})", R"({"file": "a", "shift": 2147483648})",
        R"({"file": "a", "face": {"box": [1, 2, 3, -4e20], "eyes": null, "detector": "h"}})"}) {
    EXPECT_THROW(cli::RecordFromJson(Json::parse(wrong)), nlohmann::json::exception) << wrong;
  }
}

// The first group is not JSON at all. The second is JSON but not a report: records missing or not
// an array, or a record whose file is missing, empty or not a string.
TEST(ReportRecords, RefusesWhatIsNotJsonOrNotAReport) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "01", "1.", "-", "\"tab\there\"", "\"\\x\"", "nul", "[1] 2",
                           "{\"records\": [", "\"\\u12\"", "\"\\ud800\"", "{\"records\": [{\"file\": \"\xFF\"}]}",
                           // JSON, but no report
                           "[]", "{\"records\": {}}", "{\"records\": [1]}", "{\"records\": [{\"angle\": 1}]}",
                           "{\"records\": [{\"file\": \"\"}]}", "{\"records\": [{\"file\": 3}]}"}) {
    SCOPED_TRACE(text);
    try {
      cli::ReportRecords(text);
      ADD_FAILURE() << "read as a report";
    } catch (const cli::JsonError& e) {
      // The message must be the reader's own, not the JSON library's exception text.
      EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
    }
  }
  // Nesting that would take the stack is refused before it is built.
  EXPECT_THROW(cli::ReportRecords(std::string(100000, '[')), cli::JsonError);
  // A depth of 300 inside a record is refused as well, so the limit also applies within records.
  EXPECT_THROW(cli::ReportRecords("{\"records\": [{\"file\": \"a\", \"deep\": " + std::string(300, '[') +
                                  std::string(300, ']') + "}]}"),
               cli::JsonError);
  // Two plain records still read, so the limits do not refuse ordinary reports.
  EXPECT_EQ(cli::ReportRecords("{\"records\": [{\"file\": \"a\"}, {\"file\": \"b\"}]}").size(), 2u);
}

}  // namespace
