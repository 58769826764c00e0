// --resume takes over the records of the report it replaces: only for an
// input it skips, from a record of that input that is done and names the
// same outputs; a report it cannot read gives none, with a note.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/report/json_report.h"
#include "cli/report/resume.h"
#include "tests/cli/run_cli.h"

namespace {

namespace fs = std::filesystem;

// Builds a record with no error set, which the first test needs in order to tell it apart from the
// failed one. Angle 1.5 and shift -2 are fixed values, so a taken record can be checked for what
// the report stored rather than for defaults.
cli::Record Done(const std::string& file, std::vector<std::string> outputs) {
  cli::Record r;
  r.file = file;
  r.angle = 1.5;
  r.shift = -2;
  r.side = "both";
  r.outputs = std::move(outputs);
  return r;
}

// Writes the report the same way the report writer assembles it: the head, then each entry with
// its flag true only for the first one (i == 0), then the end, which is told whether the list was
// empty. Binary mode keeps the bytes exactly as written.
void WriteReport(const fs::path& path, const std::vector<cli::Record>& records) {
  std::ofstream out(path, std::ios::binary);
  out << cli::ReportHead();
  for (std::size_t i = 0; i < records.size(); ++i) out << cli::ReportEntry(cli::RecordJson(records[i]), i == 0);
  out << cli::ReportEnd(records.empty());
}

// A plan whose done list holds `done`, which these tests use to stand for an input the run skips.
// A default `Plan{}` with an empty list stands for one it does not skip.
cli::Plan SkippedWith(std::vector<std::string> done) {
  cli::Plan plan;
  plan.done = std::move(done);
  return plan;
}

// Options with resume on and the report path set; the second test turns off each of these in turn.
cli::Options Resuming(const fs::path& report) {
  cli::Options o;
  o.resume = true;
  o.report = report.string();
  return o;
}

// Only the first case meets every condition. `other-outputs` fails because its plan names a right
// half the record lacks, `failed` fails because its record has an error, `not-skipped` fails
// because its plan is empty, and `not-in-the-report` fails because it has no record.
// `not-an-input.jpg` is in the report but belongs to no input.
TEST(TakeEarlierRecords, OnlyADoneRecordOfASkippedInputWithTheSameOutputs) {
  const cli_test::ScratchFolder scratch;
  const fs::path report = scratch.Path() / "report.json";
  cli::Record failed = Done("failed.jpg", {"failed.left.png"});
  failed.error = "cannot decode";
  WriteReport(report, {Done("same.jpg", {"same.left.png", "same.right.png"}),
                       Done("other-outputs.jpg", {"other-outputs.left.png"}), failed,
                       Done("not-skipped.jpg", {"not-skipped.left.png"}), Done("not-an-input.jpg", {"x.left.png"})});
  struct Case {
    const char* file;
    cli::Plan plan;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"same.jpg", SkippedWith({"same.left.png", "same.right.png"}), true},
      {"other-outputs.jpg", SkippedWith({"other-outputs.left.png", "other-outputs.right.png"}), false},
      {"failed.jpg", SkippedWith({"failed.left.png"}), false},
      {"not-skipped.jpg", cli::Plan{}, false},
      {"not-in-the-report.jpg", SkippedWith({"a.left.png"}), false},
  };
  std::vector<cli::Input> inputs;
  std::vector<cli::Plan> plans;
  // `inputs` and `plans` run in parallel, so index i of each belongs to case i, and the results
  // are read back by that index.
  for (const Case& c : cases) inputs.push_back({c.file, {}}), plans.push_back(c.plan);
  std::ostringstream err;
  cli::TakeEarlierRecords(Resuming(report), inputs, plans, err);
  // A readable report writes no note, even when some of its records do not match; only an
  // unreadable one does (see the third test).
  EXPECT_EQ(err.str(), "");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    // `earlier` stays null when nothing was taken. `ASSERT` ends the test at the first case whose
    // outcome disagrees.
    ASSERT_EQ(plans[i].earlier != nullptr, cases[i].taken);
    if (!plans[i].earlier) continue;
    // The taken record is the one stored for this very file, carrying Done's 1.5 and -2.
    EXPECT_EQ(plans[i].earlier->file, cases[i].file);
    EXPECT_EQ(plans[i].earlier->angle, 1.5);
    EXPECT_EQ(plans[i].earlier->shift, -2);
  }
}

// Covers three ways to have no report: resume off, resume on with no report path (default
// `Options`), and a path to a file that was never written. Each gives no record and, unlike an
// unreadable report, no note.
TEST(TakeEarlierRecords, NoneWithoutAReportToTakeThemFrom) {
  const cli_test::ScratchFolder scratch;
  const fs::path report = scratch.Path() / "report.json";
  const fs::path missing = scratch.Path() / "missing.json";
  WriteReport(report, {Done("a.jpg", {"a.left.png"})});
  cli::Options notResuming = Resuming(report);
  notResuming.resume = false;
  cli::Options noReport;
  noReport.resume = true;
  struct Case {
    const char* name;
    cli::Options options;
  };
  const Case cases[] = {{"not resuming", notResuming}, {"no --report", noReport}, {"no such file", Resuming(missing)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `plans` is rebuilt on each pass so a record taken in one case cannot carry into the next.
    std::vector<cli::Plan> plans = {SkippedWith({"a.left.png"})};
    std::ostringstream err;
    cli::TakeEarlierRecords(c.options, {{"a.jpg", {}}}, plans, err);
    EXPECT_EQ(plans[0].earlier, nullptr);
    EXPECT_EQ(err.str(), "");
  }
}

TEST(TakeEarlierRecords, AnUnreadableReportGivesNoneWithANote) {
  const cli_test::ScratchFolder scratch;
  const fs::path report = scratch.Path() / "report.json";
  // The text stops in the middle of the first record, so reading it fails, and the note must say
  // the records are unused and the outputs made again.
  std::ofstream(report) << "{\"records\": [{\"file\": \"a.jpg\"";  // cut short
  std::vector<cli::Plan> plans = {SkippedWith({"a.left.png"})};
  std::ostringstream err;
  cli::TakeEarlierRecords(Resuming(report), {{"a.jpg", {}}}, plans, err);
  EXPECT_EQ(plans[0].earlier, nullptr);
  EXPECT_NE(err.str().find("its records are not used"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("made again"), std::string::npos) << err.str();
}

// Only the record with shift 2.5, where a whole number is needed, is dropped: input b gets nothing
// and is made again, while a's record from the same report is still taken.
TEST(TakeEarlierRecords, ARecordOfTheWrongShapeIsMadeAgainTheOthersTaken) {
  const cli_test::ScratchFolder scratch;
  const fs::path report = scratch.Path() / "report.json";
  // The second record's shift is not a whole number.
  cli::Json odd = cli::RecordJson(Done("b.jpg", {"b.left.png"}));
  // Only `shift` is changed, and only after `RecordJson`, so every other field of the record keeps
  // its usual form.
  odd["shift"] = 2.5;
  std::ofstream(report, std::ios::binary)
      << cli::ReportHead() << cli::ReportEntry(cli::RecordJson(Done("a.jpg", {"a.left.png"})), true)
      << cli::ReportEntry(odd, false) << cli::ReportEnd(false);
  std::vector<cli::Plan> plans = {SkippedWith({"a.left.png"}), SkippedWith({"b.left.png"})};
  std::ostringstream err;
  cli::TakeEarlierRecords(Resuming(report), {{"a.jpg", {}}, {"b.jpg", {}}}, plans, err);
  EXPECT_NE(plans[0].earlier, nullptr);
  EXPECT_EQ(plans[1].earlier, nullptr);
}

}  // namespace
