// The command line: values, defaults, and the usage errors that end a call
// with status 2 before any file is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line/options.h"

namespace {

using Args = std::vector<std::string>;

cli::Options Parsed(const Args& args) {
  // The second argument, 4, is the number of cores and becomes the default --jobs.
  const cli::ParseOutcome outcome = cli::ParseCommandLine(args, 4);
  EXPECT_TRUE(outcome.options.has_value()) << outcome.err;
  // On a parse failure, the expectation records the error text and default Options come back, so
  // the test goes on reporting its other mismatches.
  return outcome.options.value_or(cli::Options{});
}

TEST(Options, DefaultsWithOnlyAnInput) {
  const cli::Options o = Parsed({"photo.jpg"});
  EXPECT_EQ(o.inputs, Args{"photo.jpg"});
  EXPECT_FALSE(o.outputDir.has_value());
  EXPECT_EQ(o.rotate, 0.0);
  // rotateGiven and slideGiven tell an explicit 0 apart from the default 0.
  EXPECT_FALSE(o.rotateGiven);
  EXPECT_EQ(o.slide, 0);
  EXPECT_FALSE(o.slideGiven);
  EXPECT_EQ(o.side, cli::SideChoice::Both);
  EXPECT_FALSE(o.fill || o.modified || o.autoAxis || o.force || o.resume);
  EXPECT_EQ(o.ext, "png");
  EXPECT_EQ(o.quality, 90);
  EXPECT_EQ(o.jobs, 4);  // all cores
  EXPECT_FALSE(o.report.has_value());
  // 100 megapixels × 1'000'000 = 100'000'000 pixels.
  EXPECT_EQ(o.MaxPixels(), 100'000'000u);
}

TEST(Options, EveryOptionTakesItsValue) {
  // Inputs may come on both sides of the options and are kept in order. Negative numbers are taken
  // as values, not options, and LEFT and JPG are folded to lower case.
  const cli::Options o = Parsed({"a.jpg",  "-o",      "out",    "--rotate",   "-12.5",    "--slide", "-40",
                                 "--side", "LEFT",    "--fill", "--modified", "--auto",   "--ext",   "JPG",
                                 "-q",     "75",      "-j",     "3",          "--report", "r.json",  "--max-megapixels",
                                 "0.5",    "--force", "b.png"});
  EXPECT_EQ(o.inputs, (Args{"a.jpg", "b.png"}));
  EXPECT_EQ(o.outputDir, "out");
  EXPECT_EQ(o.rotate, -12.5);
  EXPECT_TRUE(o.rotateGiven);
  EXPECT_EQ(o.slide, -40);
  EXPECT_TRUE(o.slideGiven);
  EXPECT_EQ(o.side, cli::SideChoice::Left);
  EXPECT_TRUE(o.fill && o.modified && o.autoAxis && o.force);
  EXPECT_EQ(o.ext, "jpg");
  EXPECT_EQ(o.quality, 75);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_EQ(o.report, "r.json");
  // 0.5 megapixels × 1'000'000 = 500'000 pixels, so fractional limits are kept.
  EXPECT_EQ(o.MaxPixels(), 500'000u);
  // --resume is checked in a separate call because it cannot go together with --force.
  EXPECT_TRUE(Parsed({"a.jpg", "--resume"}).resume);
}

// A core count of 0 still gives one job, never zero.
TEST(Options, NoCoresReportedMeansOneJob) { EXPECT_EQ(cli::ParseCommandLine({"a.jpg"}, 0).options->jobs, 1); }

struct UsageErrorCase {
  const char* name;
  Args args;
  const char* message;  // part of stderr
};

// gtest finds this overload and prints the case's name, not its raw bytes, when a case fails.
void PrintTo(const UsageErrorCase& c, std::ostream* os) { *os << c.name; }

class UsageError : public testing::TestWithParam<UsageErrorCase> {};

// Every case must give no options, the usage status, nothing on stdout, and its expected text on
// stderr.
TEST_P(UsageError, EndsWithStatusTwoAndAMessage) {
  const UsageErrorCase& c = GetParam();
  const cli::ParseOutcome outcome = cli::ParseCommandLine(c.args, 2);
  EXPECT_FALSE(outcome.options.has_value());
  EXPECT_EQ(outcome.exitCode, cli::kExitUsage);
  EXPECT_TRUE(outcome.out.empty());
  EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
}

// 180.5 lies just past the range of --rotate. nan and -inf parse as numbers but are refused as not
// finite. 4294967296 is 2^32, which does not fit 32 bits. The --corrections cases tie it to a
// report, fresh inputs and no --from-reports.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    testing::Values(UsageErrorCase{"NoInput", {}, "INPUT is required"},
                    UsageErrorCase{"RotateTooFar", {"a.jpg", "--rotate", "180.5"}, "out of range"},
                    UsageErrorCase{"RotateNotANumber", {"a.jpg", "--rotate", "nan"}, "not a finite number"},
                    UsageErrorCase{"RotateInfinite", {"a.jpg", "--rotate", "-inf"}, "not a finite number"},
                    UsageErrorCase{"SlideWithDecimals", {"a.jpg", "--slide", "1.5"}, "--slide"},
                    UsageErrorCase{"SlideBeyond32Bits", {"a.jpg", "--slide", "4294967296"}, "--slide"},
                    UsageErrorCase{"UnknownSide", {"a.jpg", "--side", "middle"}, "--side"},
                    UsageErrorCase{"UnknownExtension", {"a.jpg", "--ext", "gif"}, "--ext"},
                    UsageErrorCase{"QualityZero", {"a.jpg", "-q", "0"}, "--quality"},
                    UsageErrorCase{"NoJobs", {"a.jpg", "-j", "0"}, "--jobs"},
                    UsageErrorCase{"NegativeLimit", {"a.jpg", "--max-megapixels", "-1"}, "--max-megapixels"},
                    UsageErrorCase{"UnknownOption", {"a.jpg", "--mirror"}, "--mirror"},
                    UsageErrorCase{"MissingValue", {"a.jpg", "--rotate"}, "--rotate"},
                    UsageErrorCase{"ResumeAndForce", {"a.jpg", "--resume", "--force"}, "cannot go together"},
                    UsageErrorCase{"CorrectionsWithoutReport",
                                   {"a.jpg", "--corrections", "c.json"},
                                   "--corrections needs --report FILE.json"},
                    UsageErrorCase{"CorrectionsWithResume",
                                   {"a.jpg", "--corrections", "c.json", "--report", "r.json", "--resume"},
                                   "goes with no --resume"},
                    UsageErrorCase{"CorrectionsOfReports",
                                   {"--sheet", "p.html", "--from-reports", "r.json", "--corrections", "c.json"},
                                   "not --from-reports"},
                    UsageErrorCase{"CorrectionsWithoutInputs",
                                   {"--corrections", "c.json", "--report", "r.json"},
                                   "INPUT is required"},
                    UsageErrorCase{"ResumeWithoutInputs",
                                   {"--sheet", "p.html", "--from-reports", "r.json", "--resume"},
                                   "--resume goes on with a batch of inputs"}),
    [](const testing::TestParamInfo<UsageErrorCase>& param_info) { return param_info.param.name; });

TEST(Options, HelpShowsEveryOptionWithItsDefault) {
  // --help writes to stdout and ends with status 0, giving no options to run with.
  const cli::ParseOutcome outcome = cli::ParseCommandLine({"--help"}, 2);
  EXPECT_FALSE(outcome.options.has_value());
  EXPECT_EQ(outcome.exitCode, 0);
  for (const char* shown : {"--rotate DEG",
                            "=0",
                            "--slide PX=0",
                            "--side SIDE=both",
                            "--fill",
                            "(default: off)",
                            "--modified",
                            "--auto",
                            "--ext EXT=png",
                            "--quality N=90",
                            "--jobs N",
                            "(default: all cores, here 2)",
                            "--report FILE.json",
                            "--max-megapixels MP=100",
                            "--force",
                            "--resume",
                            "--output-dir DIR",
                            "(default: beside each input)",
                            "--version",
                            "--corrections FILE.json",
                            "--corrections fix.json"}) {
    EXPECT_NE(outcome.out.find(shown), std::string::npos) << shown << "\n" << outcome.out;
  }
}

TEST(Options, VersionPrintsTheVersion) {
  const cli::ParseOutcome outcome = cli::ParseCommandLine({"--version"}, 2);
  EXPECT_FALSE(outcome.options.has_value());
  EXPECT_EQ(outcome.exitCode, 0);
  // Exactly the program's name, a space, the version macro and one newline.
  EXPECT_EQ(outcome.out, "trelvik-cli " TRELVIK_VERSION "\n");
}

}  // namespace
