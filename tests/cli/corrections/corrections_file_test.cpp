// A corrections file read and checked against its batch: a file that is not
// one refused whole; each entry of the wrong shape, naming an input or a
// face the batch does not have, or setting a face another entry sets
// differently, refused alone, with a reason that names what is wrong; the
// others kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/corrections/corrections_file.h"
#include "cli/corrections/corrections_plan.h"
#include "cli/report/json_report.h"

namespace {

// The members of one well-formed entry without its braces, so a test can wrap it in {} or add
// members before the closing brace, as the unknown-member test does: face 1, an angle inside -180
// to 180, and a whole shift.
constexpr const char* kGood = R"("file": "a.jpg", "face": 1, "angle": -3.5, "shift": 12)";

TEST(CorrectionsFile, TextThatIsNoCorrectionsFileIsRefusedWhole) {
  // Each text is refused whole: empty, not JSON, cut short, a bare array, an object without
  // "corrections", "corrections" that is not an array, another key only, and a bare number.
  for (const char* text :
       {"", "not json", "{\"corrections\": [", "[]", "{}", "{\"corrections\": {}}", "{\"records\": []}", "42"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(cli::ParseCorrections(text), cli::JsonError);
  }
  // Three hundred nested arrays must also end in JsonError, so deep nesting fails the same way as
  // any other text that is no corrections file.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  EXPECT_THROW(cli::ParseCorrections(deep), cli::JsonError);
}

TEST(CorrectionsFile, AWellFormedEntryGivesEveryValue) {
  // Entries are numbered from 1 in file order. The second entry shows that "file_bytes"
  // percent-escapes take precedence over "file", that 1.0 and -7.0 count as whole numbers, and
  // that a null "side" or a missing "fill" leaves the optional empty.
  const cli::CorrectionsFile file = cli::ParseCorrections(
      R"({"corrections": [{"file": "a.jpg", "face": 2, "angle": -3.5, "shift": 12, "side": "Left", "fill": true},
                          {"file": "b%.jpg", "file_bytes": "b%FF.jpg", "face": 1.0, "angle": 180, "shift": -7.0,
                           "side": null}]})");
  ASSERT_TRUE(file.problems.empty());
  ASSERT_EQ(file.corrections.size(), 2u);
  const cli::Correction& a = file.corrections[0];
  EXPECT_EQ(a.entry, 1u);
  EXPECT_EQ(a.file, "a.jpg");
  EXPECT_EQ(a.face, 2);
  EXPECT_EQ(a.angle, -3.5);
  EXPECT_EQ(a.shift, 12);
  EXPECT_EQ(a.side, cli::SideChoice::Left);
  EXPECT_EQ(a.fill, true);
  const cli::Correction& b = file.corrections[1];
  EXPECT_EQ(b.entry, 2u);
  // The escape %FF becomes the single byte 0xFF, so names that are not valid text can still be
  // matched exactly.
  EXPECT_EQ(b.file, "b\xFF.jpg") << "the exact name from file_bytes";
  EXPECT_EQ(b.face, 1);
  EXPECT_EQ(b.shift, -7);
  EXPECT_FALSE(b.side.has_value()) << "the batch's";
  EXPECT_FALSE(b.fill.has_value()) << "the batch's";
}

TEST(CorrectionsFile, EachMalformedEntryIsRefusedAloneWithItsReason) {
  struct Case {
    std::string entry;
    const char* reason;  // a part of it
  };
  // Each case is placed as entry 2 between two copies of kGood. Only entry 2 may be refused, while
  // its neighbours stay. Among the cases, face 0 is refused, 3000000000 is too large for a whole
  // number of pixels, and "%G1" is not an escape.
  const Case cases[] = {
      {"[1, 2]", "not an object"},
      {R"({"face": 1, "angle": 0, "shift": 0})", "no \"file\""},
      {R"({"file": "", "face": 1, "angle": 0, "shift": 0})", "\"file\" is not a name"},
      {R"({"file": 7, "face": 1, "angle": 0, "shift": 0})", "\"file\" is not a name"},
      {R"({"file": "a", "file_bytes": "a%G1", "face": 1, "angle": 0, "shift": 0})", "\"file_bytes\""},
      {R"({"file": "a", "angle": 0, "shift": 0})", "no \"face\""},
      {R"({"file": "a", "face": 0, "angle": 0, "shift": 0})", "\"face\" is not a whole number"},
      {R"({"file": "a", "face": 1.5, "angle": 0, "shift": 0})", "\"face\" is not a whole"},
      {R"({"file": "a", "face": "1", "angle": 0, "shift": 0})", "\"face\" is not a whole"},
      {R"({"file": "a", "face": 1, "shift": 0})", "no \"angle\""},
      {R"({"file": "a", "face": 1, "angle": "3", "shift": 0})", "\"angle\" is not a number"},
      {R"({"file": "a", "face": 1, "angle": 180.01, "shift": 0})", "outside -180 to 180"},
      {R"({"file": "a", "face": 1, "angle": -1e300, "shift": 0})", "outside -180 to 180"},
      {R"({"file": "a", "face": 1, "angle": 0})", "no \"shift\""},
      {R"({"file": "a", "face": 1, "angle": 0, "shift": 2.5})", "not a whole number of pixels"},
      {R"({"file": "a", "face": 1, "angle": 0, "shift": 3000000000})", "not a whole number"},
      {R"({"file": "a", "face": 1, "angle": 0, "shift": true})", "\"shift\" is not a number"},
      {R"({"file": "a", "face": 1, "angle": 0, "shift": 0, "side": "up"})", "\"side\" is not"},
      {R"({"file": "a", "face": 1, "angle": 0, "shift": 0, "fill": 1})", "\"fill\" is not true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const cli::CorrectionsFile file =
        cli::ParseCorrections(R"({"corrections": [{)" + std::string(kGood) + "}, " + c.entry + ", {" + kGood + "}]}");
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].entry, 2u);
    // The reason is matched as a substring, so its wording may grow around the quoted part.
    EXPECT_NE(file.problems[0].reason.find(c.reason), std::string::npos) << file.problems[0].reason;
    ASSERT_EQ(file.corrections.size(), 2u) << "the well-formed entries around it stand";
    // The entry after the refused one keeps its place in the file (3) and is not renumbered to 2.
    EXPECT_EQ(file.corrections[1].entry, 3u);
  }
}

TEST(CorrectionsFile, AnUnknownMemberIsToldOnceAndIgnored) {
  // "shfit" appears in both entries yet yields a single note that names entry 1. Neither entry
  // becomes a problem, and both are kept.
  const cli::CorrectionsFile file = cli::ParseCorrections(R"({"corrections": [{)" + std::string(kGood) +
                                                          R"(, "shfit": 3}, {)" + kGood + R"(, "shfit": 4}]})");
  EXPECT_TRUE(file.problems.empty());
  EXPECT_EQ(file.corrections.size(), 2u);
  EXPECT_EQ(file.notes, std::vector<std::string>{"entry 1: \"shfit\" is not known (ignored)"});
}

TEST(CorrectionsFile, TheEntrysNameIsShownSafely) {
  // The escape character is shown in shell $'…' quoting so it cannot reach a terminal raw. An
  // empty file gives only the number, and face 0 leaves the face out.
  EXPECT_EQ(cli::EntryName({3, "a\033[31m.jpg", 2, "x"}), "entry 3 ('a'$'\\033''[31m.jpg', face 2)");
  EXPECT_EQ(cli::EntryName({4, "", 0, "x"}), "entry 4");
  EXPECT_EQ(cli::EntryName({5, "b.jpg", 0, "x"}), "entry 5 (b.jpg)");
}

// A report of three inputs: one face, three faces, and one that failed.
std::vector<cli::Json> Records() {
  // one.jpg counts as 1 face even with "face": null. group.jpg counts its face plus two
  // other_faces, 3 in all. broken.jpg carries an error and so was not drawn.
  return cli::ReportRecords(R"({"records": [
    {"file": "one.jpg", "angle": 1, "shift": 0, "error": null, "face": null},
    {"file": "group.jpg", "angle": 1, "shift": 0, "error": null, "face": {}, "other_faces": [{"file": "group.jpg"},
     {"file": "group.jpg"}]},
    {"file": "broken.jpg", "angle": null, "shift": null, "error": "cannot decode"}]})");
}

// Only entry, file, face and angle are set, with angle 2 by default. Every other member keeps its
// default.
cli::Correction For(std::size_t entry, const char* file, int face, double angle = 2) {
  cli::Correction c;
  c.entry = entry;
  c.file = file;
  c.face = face;
  c.angle = angle;
  return c;
}

// unreported.jpg is an input missing from the report, and elsewhere.jpg is neither an input nor
// reported. A refused entry leaves the plan with no inputs.
TEST(CorrectionsPlan, EachEntryTheBatchCannotTakeIsRefusedAlone) {
  struct Case {
    cli::Correction correction;
    const char* reason;  // a part of it; nullptr: applied
  };
  const Case cases[] = {
      {For(1, "one.jpg", 1), nullptr},
      {For(1, "group.jpg", 3), nullptr},
      {For(1, "one.jpg", 2), "face 2 does not exist: the report has 1 face for it"},
      {For(1, "group.jpg", 4), "face 4 does not exist: the report has 3 faces for it"},
      {For(1, "broken.jpg", 1), "the batch did not draw it (cannot decode)"},
      {For(1, "elsewhere.jpg", 1), "not an input of this run"},
      {For(1, "unreported.jpg", 1), "not in the report"},
  };
  const std::vector<cli::Input> inputs = {
      {"one.jpg", {}}, {"group.jpg", {}}, {"broken.jpg", {}}, {"unreported.jpg", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.correction.file + " face " + std::to_string(c.correction.face));
    // Each correction is planned alone, so every reason can be checked without interference from
    // other entries.
    const cli::CorrectionsPlan plan = cli::PlanCorrections({c.correction}, Records(), inputs);
    if (c.reason == nullptr) {
      EXPECT_TRUE(plan.problems.empty());
      ASSERT_EQ(plan.inputs.size(), 1u);
      continue;
    }
    EXPECT_TRUE(plan.inputs.empty());
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_NE(plan.problems[0].reason.find(c.reason), std::string::npos) << plan.problems[0].reason;
  }
}

TEST(CorrectionsPlan, AFaceSetTwiceDifferentlyIsSetByNeitherAndAlikeOnce) {
  const std::vector<cli::Input> inputs = {{"one.jpg", {}}, {"group.jpg", {}}};
  // Entries 1 and 3 give group.jpg face 2 the angles 5 and 6, so both are refused, in entry order.
  // Entries 2 and 5 give one.jpg face 1 the same values and are kept once. Entry 4 sets group.jpg
  // face 1.
  const cli::CorrectionsPlan plan =
      cli::PlanCorrections({For(1, "group.jpg", 2, 5), For(2, "one.jpg", 1), For(3, "group.jpg", 2, 6),
                            For(4, "group.jpg", 1), For(5, "one.jpg", 1)},
                           Records(), inputs);
  ASSERT_EQ(plan.problems.size(), 2u);
  EXPECT_EQ(plan.problems[0].entry, 1u);
  EXPECT_EQ(plan.problems[1].entry, 3u);
  // Only the first problem is checked for the combined reason; it names both entries.
  EXPECT_NE(plan.problems[0].reason.find("entries 1, 3 set this face differently"), std::string::npos);
  // By the report's order, each input once, its faces in order.
  ASSERT_EQ(plan.inputs.size(), 2u);
  // Planned inputs follow the report's record order (one.jpg is 0, group.jpg is 1), not the order
  // of the entries.
  EXPECT_EQ(plan.inputs[0].record, 0u);
  ASSERT_EQ(plan.inputs[0].corrections.size(), 1u) << "the same values twice: applied once";
  EXPECT_EQ(plan.inputs[1].record, 1u);
  ASSERT_EQ(plan.inputs[1].corrections.size(), 1u);
  EXPECT_EQ(plan.inputs[1].corrections[0].face, 1);
}

}  // namespace
