// The built executable on real files: a batch with bad inputs among good
// ones, what it leaves behind, and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cli/report/json_report.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/update.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Count;

using image::testing::ReadText;

class Batch : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"astronaut.png", "chelsea.png", "camera.png", "corrupt.jpg", "truncated.jpg", "text_named.jpg"}) {
      fs::copy_file(image::testing::PhotoDir() / name, folder_.Path() / name);
    }
    // Created beforehand so that -o out names a folder that already exists.
    fs::create_directory(folder_.Path() / "out");
    // An earlier result lying beside its photo.
    fs::copy_file(image::testing::PhotoDir() / "chelsea.png", folder_.Path() / "chelsea.left.png");
  }

  // The three photos, the three damaged files and a missing path.
  cli_test::CliRun RunBatch(std::vector<std::string> extra = {}) {
    // Seven inputs: three good, three damaged and one missing path.
    std::vector<std::string> args{"astronaut.png",  "chelsea.png", "camera.png", "corrupt.jpg", "truncated.jpg",
                                  "text_named.jpg", "missing.jpg", "-o",         "out"};
    // `extra` goes after the inputs and -o out, so the options are also accepted after the inputs.
    args.insert(args.end(), extra.begin(), extra.end());
    return cli_test::RunCli(args, folder_.Path());
  }

  fs::path Path(const std::string& name) const { return folder_.Path() / name; }

  cli_test::ScratchFolder folder_;
};

TEST_F(Batch, GoodPhotosAreDoneAndEachBadInputGetsOneErrorLine) {
  // --modified asks for a third output per photo, the "modified" kind checked below.
  const cli_test::CliRun run = RunBatch({"--modified", "--auto", "--report", "report.json", "-j", "2"});
  // Status 1: the batch ran to its end, but some inputs failed.
  EXPECT_EQ(run.status, 1) << run.err;

  for (const char* photo : {"astronaut", "chelsea", "camera"}) {
    for (const char* kind : {"left", "right", "modified"}) {
      const fs::path output = Path("out") / (std::string(photo) + "." + kind + ".png");
      ASSERT_TRUE(fs::exists(output)) << output;
      // Each output is decoded with a limit of 1 << 30 and must be as wide as its photo; this
      // holds for left, right and modified alike.
      EXPECT_EQ(image::DecodeImage(image::testing::ReadBytes(output), 1u << 30).Width(),
                image::testing::LoadPhoto(photo).Width());
    }
  }
  // Exactly nine entries (3 photos × 3 kinds): nothing for the failed inputs and nothing left
  // over.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 9);

  const std::vector<std::string> errors = run.ErrorLines();
  // The three damaged files plus the missing path. The earlier chelsea.left.png beside the photo
  // causes no error, because outputs go to out/.
  ASSERT_EQ(errors.size(), 4u) << run.err;
  const char* const expected[][2] = {{"corrupt.jpg", "Corrupt JPEG data"},
                                     {"truncated.jpg", "Premature end of JPEG file"},
                                     {"text_named.jpg", "not a picture in a format read here"},
                                     {"missing.jpg", "No such file or directory"}};
  // Each file's line is found by its "error: file: " prefix, wherever it stands among the lines,
  // and must contain its reason.
  for (const auto& [file, reason] : expected) {
    const auto line = std::find_if(errors.begin(), errors.end(), [&](const std::string& l) {
      return l.rfind(std::string("error: ") + file + ": ", 0) == 0;
    });
    ASSERT_NE(line, errors.end()) << file << "\n" << run.err;
    EXPECT_NE(line->find(reason), std::string::npos) << *line;
  }
  // The missing path counts as one of the seven inputs.
  EXPECT_NE(run.err.find("7 inputs: 3 done, 4 failed"), std::string::npos) << run.err;
  // Progress, errors and the summary all go to standard error.
  EXPECT_TRUE(run.out.empty());

  const std::string report = ReadText(Path("report.json"));
  const std::vector<cli::Json> records = cli::ReportRecords(report);
  // One record per input, failed ones included.
  EXPECT_EQ(records.size(), 7u) << report;
  const auto count = [&](const char* key) {
    return std::count_if(records.begin(), records.end(), [&](const cli::Json& r) { return r[key].is_null(); });
  };
  // Three records without an error, the done photos; each of the four failures carries one.
  EXPECT_EQ(count("error"), 3) << report;
  // The four failed inputs have no angle.
  EXPECT_EQ(count("angle"), 4) << report;
  const auto chelsea =
      std::find_if(records.begin(), records.end(), [](const cli::Json& r) { return r["file"] == "chelsea.png"; });
  ASSERT_NE(chelsea, records.end()) << report;
  // Paths are relative to the working folder, in the order left, right, modified.
  EXPECT_EQ((*chelsea)["outputs"],
            cli::Json::array({"out/chelsea.left.png", "out/chelsea.right.png", "out/chelsea.modified.png"}));
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
}

TEST_F(Batch, NothingIsOverwrittenWithoutForce) {
  // The four bad inputs give status 1 even on this first run.
  ASSERT_EQ(RunBatch({"--report", "report.json"}).status, 1);
  const std::string firstLeft = ReadText(Path("out/chelsea.left.png"));
  const std::string firstReport = ReadText(Path("report.json"));

  // Another turn would give other pictures; without --force none is written.
  const cli_test::CliRun again = RunBatch({"--rotate", "10"});
  // Without --force each good photo also fails, because its outputs exist: 3 + 4 = 7 lines.
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.ErrorLines().size(), 7u) << again.err;
  EXPECT_NE(again.err.find("error: chelsea.png: output out/chelsea.left.png exists (use --force to overwrite)"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(ReadText(Path("out/chelsea.left.png")), firstLeft);

  const cli_test::CliRun report = RunBatch({"--report", "report.json"});
  // An existing report stops the whole run with status 2, while an existing output fails only its
  // own input.
  EXPECT_EQ(report.status, 2);
  EXPECT_NE(report.err.find("report report.json exists (use --force to overwrite)"), std::string::npos);
  EXPECT_EQ(ReadText(Path("report.json")), firstReport);

  // With --force, outputs and report are replaced; only the four bad inputs fail again.
  const cli_test::CliRun forced = RunBatch({"--rotate", "10", "--force", "--report", "report.json"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(forced.ErrorLines().size(), 4u) << forced.err;
  // The new picture differs because of --rotate 10.
  EXPECT_NE(ReadText(Path("out/chelsea.left.png")), firstLeft);
  EXPECT_NE(ReadText(Path("report.json")), firstReport);
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
}

TEST_F(Batch, ReportNeverReplacesAnInputOrAnOutput) {
  const std::string photo = ReadText(Path("chelsea.png"));
  const cli_test::CliRun overInput =
      cli_test::RunCli({"chelsea.png", "--report", "chelsea.png", "--force"}, folder_.Path());
  EXPECT_EQ(overInput.status, 2);
  EXPECT_NE(overInput.err.find("report chelsea.png would overwrite an input"), std::string::npos) << overInput.err;
  EXPECT_EQ(ReadText(Path("chelsea.png")), photo);
  const cli_test::CliRun overOutput =
      cli_test::RunCli({"chelsea.png", "--report", "chelsea.right.png", "--side", "right"}, folder_.Path());
  EXPECT_EQ(overOutput.status, 2);
  EXPECT_NE(overOutput.err.find("is also an output"), std::string::npos) << overOutput.err;
  // The run is refused with status 2 and writes nothing, not even the output.
  EXPECT_FALSE(fs::exists(Path("chelsea.right.png")));
}

TEST_F(Batch, AllGoodIsStatusZeroAndJpegOutWhenAskedFor) {
  const cli_test::CliRun run =
      cli_test::RunCli({"chelsea.png", "camera.png", "--side", "left", "--ext", "jpg", "-q", "70"}, folder_.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.ErrorLines().empty());
  for (const char* name : {"chelsea.left.jpg", "camera.left.jpg"}) {
    const std::vector<std::uint8_t> bytes = image::testing::ReadBytes(Path(name));
    // The format is checked from the bytes, not from the name.
    EXPECT_EQ(image::SniffFormat(bytes), image::ImageFormat::Jpeg) << name;
  }
  // --side left alone writes no right output.
  EXPECT_FALSE(fs::exists(Path("chelsea.right.jpg")));
  // Not a terminal: one plain line per input.
  EXPECT_EQ(Count(run.err, "done: "), 2u) << run.err;
  EXPECT_NE(run.err.find("2 inputs: 2 done, 0 failed"), std::string::npos) << run.err;
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  const char* line;  // the one error line
};

// GoogleTest calls PrintTo to show a parameter; only its name is printed.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Inherits Batch's SetUp, so the copied files and out/ are present.
class SingleFailure : public Batch, public testing::WithParamInterface<FailureCase> {};

TEST_P(SingleFailure, IsOneLineNamingTheFileAndTheReason) {
  const FailureCase& c = GetParam();
  const cli_test::CliRun run = cli_test::RunCli(c.args, folder_.Path());
  EXPECT_EQ(run.status, 1);
  // Exactly one error line, equal in full to `line`.
  EXPECT_EQ(run.ErrorLines(), std::vector<std::string>{c.line}) << run.err;
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
}

// camera.png is 512 × 512 = 262144 pixels, 0.262 megapixels, over 0.2. Half its width is 256, so
// -257 is too far. chelsea.png's left output, written beside it, is named chelsea.left.png, which
// is also an input. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleFailure,
    testing::Values(
        FailureCase{"OverPixelLimit",
                    {"camera.png", "--max-megapixels", "0.2"},
                    "error: camera.png: picture of 512 x 512 (0.262 megapixels) is over the limit of 0.2 megapixels"},
        FailureCase{"SlideBeyondHalfTheWidth",
                    {"camera.png", "--slide", "-257"},
                    "error: camera.png: --slide -257 is more than half the width (256 pixels)"},
        FailureCase{"OutputOverInput",
                    {"chelsea.png", "chelsea.left.png", "--side", "left", "--force"},
                    "error: chelsea.png: output chelsea.left.png would overwrite the input chelsea.left.png"},
        FailureCase{"Folder", {"out"}, "error: out: the folder holds no JPEG or PNG file"}),
    [](const testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.name; });

// A number of the first record of a report; NaN when it is not one.
double ReportNumber(const std::string& report, const char* key) {
  // at(0) throws if the report holds no record.
  const cli::Json value = cli::ReportRecords(report).at(0)[key];
  // Any comparison with NaN is false, so a missing number fails the EXPECT_NEAR, EXPECT_LT,
  // EXPECT_GE and EXPECT_LE checks that use it.
  return value.is_number() ? value.get<double>() : std::nan("");
}

TEST(Executable, AutoFindsTheAxisOrSearchesNearTheGivenValues) {
  const cli_test::ScratchFolder folder;
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto("source_photo"));
  // The expectations below find angle -12 and shift -30·cos 12°, about -29.3, so the search undoes
  // this change of the symmetric picture.
  const image::Surface turned = image::testing::Update(symmetric, {12.0f, 30}).modified;
  image::testing::WriteBytes(folder.Path() / "turned.png", image::EncodePng(turned));

  const cli_test::CliRun found = cli_test::RunCli({"turned.png", "--auto", "--report", "found.json"}, folder.Path());
  ASSERT_EQ(found.status, 0) << found.err;
  const std::string report = ReadText(folder.Path() / "found.json");
  EXPECT_NEAR(ReportNumber(report, "angle"), -12, 1) << report;
  EXPECT_NEAR(ReportNumber(report, "shift"), -30 * std::cos(12 * 3.14159265358979 / 180), 2) << report;
  // The checks require a lower score after than before for the found axis.
  EXPECT_LT(ReportNumber(report, "score_after"), ReportNumber(report, "score_before")) << report;

  // Hints far from the truth keep the search within 10 degrees and 20 pixels of them.
  const cli_test::CliRun near = cli_test::RunCli(
      {"turned.png", "--auto", "--rotate", "5", "--slide", "20", "--report", "near.json", "--force"}, folder.Path());
  ASSERT_EQ(near.status, 0) << near.err;
  const std::string hinted = ReadText(folder.Path() / "near.json");
  EXPECT_GE(ReportNumber(hinted, "angle"), -5) << hinted;
  EXPECT_LE(ReportNumber(hinted, "angle"), 15) << hinted;
  EXPECT_GE(ReportNumber(hinted, "shift"), 0) << hinted;
  EXPECT_LE(ReportNumber(hinted, "shift"), 40) << hinted;
}

TEST(Executable, UsageErrorIsStatusTwo) {
  const cli_test::ScratchFolder folder;
  // 200 is refused as a --rotate value; a.jpg need not exist, since the run stops first.
  const cli_test::CliRun run = cli_test::RunCli({"--rotate", "200", "a.jpg"}, folder.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--rotate"), std::string::npos) << run.err;
  // Nothing is created: no output and no report.
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(Executable, HelpAndVersionGoToStandardOutput) {
  const cli_test::ScratchFolder folder;
  const cli_test::CliRun help = cli_test::RunCli({"--help"}, folder.Path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--auto"), std::string::npos);
  const cli_test::CliRun version = cli_test::RunCli({"--version"}, folder.Path());
  EXPECT_EQ(version.status, 0);
  // TRELVIK_VERSION is a string literal, joined to the text around it at compile time.
  EXPECT_EQ(version.out, "trelvik-cli " TRELVIK_VERSION "\n");
}

}  // namespace
