// The executable on whole batches: the output folder it makes, a disk that
// fills up midway, a batch split into shards, and review pages of runs and
// of their reports together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "cli/json_report.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Count;
std::string Text(const fs::path& path) { return image::testing::ReadText(path); }

// "prefix" k "suffix", built up in place (GCC 12 warns, wrongly, about a
// chain of + here).
std::string Numbered(const char* prefix, int k, const char* suffix) {
  // Builds names such as Numbered("shard", 3, ".json") = "shard3.json", or Numbered("", 2, "/4") =
  // "2/4", which is the form that --shard takes.
  std::string name(prefix);
  name += std::to_string(k);
  name += suffix;
  return name;
}

// Every file below `folder`, relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Only regular files are keyed, so folders themselves, including empty ones, never appear.
  // Because keys are relative, two folders with the same layout and bytes compare equal wherever
  // they sit.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = Text(entry.path());
  }
  return files;
}

// The report's records by input, each as its JSON text.
std::map<std::string, std::string> RecordsByFile(const fs::path& report) {
  // Keyed by each record's "file" and holding its dumped JSON, so later comparisons cover every
  // field of a record.
  std::map<std::string, std::string> records;
  for (const cli::Json& record : cli::ReportRecords(Text(report))) {
    const std::string file = record["file"];
    // A second record for the same input fails the test and keeps the first one, so a report that
    // names one input twice is caught here.
    EXPECT_TRUE(records.emplace(file, record.dump()).second) << "twice: " << file;
  }
  return records;
}

// Runs the executable with files larger than `limitBytes` cut short (the
// write fails with EFBIG, as on a full disk, instead of a signal).
cli_test::CliRun RunWithFileLimit(const std::vector<std::string>& args, const fs::path& folder, rlim_t limitBytes) {
  // The stderr file sits beside the folder, not inside it, so it never counts among the files the
  // tests look for there. For example, folder /tmp/x gives /tmp/x.limited-stderr.
  const fs::path errPath = folder.parent_path() / (folder.filename().string() + ".limited-stderr");
  const pid_t pid = fork();
  // Only the forked child takes this branch: it enters the folder, redirects its streams, lowers
  // the limit and becomes the executable. Status 126 means the folder could not be entered, and
  // 127 means execv failed.
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDWR);
    dup2(none, STDIN_FILENO);
    dup2(none, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // An ignored signal stays ignored across execv, so the executable inherits this setting and
    // sees failing writes instead of being killed.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are equal, so the executable cannot raise the limit back. The limit
    // also holds across execv.
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    // argv points into the buffers of argvText, which must stay alive until execv replaces the
    // process.
    std::vector<std::string> argvText{TRELVIK_CLI_BINARY};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(TRELVIK_CLI_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  cli_test::CliRun run;
  // -1 marks a child ended by a signal rather than an exit, so a crash never passes for an
  // expected status.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = Text(errPath);
  fs::remove(errPath);
  return run;
}

// Each test gets a fresh scratch folder. Run uses it as the working directory, so relative inputs
// and -o values resolve inside it, as Path does.
class BatchRun : public testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return folder_.Path() / name; }
  void CopyPhoto(const std::string& name, const std::string& as) {
    fs::copy_file(image::testing::PhotoDir() / name, Path(as));
  }
  cli_test::CliRun Run(const std::vector<std::string>& args) const { return cli_test::RunCli(args, folder_.Path()); }

  cli_test::ScratchFolder folder_;
};

// None of new, deeper or out exists beforehand. The png inputs still give jpg left and right
// outputs because of --ext.
TEST_F(BatchRun, OutputFolderIsMadeWithItsParentsOnce) {
  CopyPhoto("chelsea.png", "a.png");
  CopyPhoto("camera.png", "b.png");
  const cli_test::CliRun run = Run({"a.png", "b.png", "-o", "new/deeper/out", "--ext", "jpg"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* name : {"a.left.jpg", "a.right.jpg", "b.left.jpg", "b.right.jpg"}) {
    EXPECT_TRUE(fs::is_regular_file(Path("new/deeper/out") / name)) << name;
  }
}

// The folder is checked before inputs are read: missing.png would otherwise add its own "error:"
// line. Exactly one stderr line names the offending path.
TEST_F(BatchRun, OutputFolderThatIsAFileIsOneUsageErrorBeforeAnyInput) {
  CopyPhoto("chelsea.png", "a.png");
  std::ofstream(Path("taken")) << "not a folder";
  for (const std::string dir : {"taken", "taken/below"}) {
    const cli_test::CliRun run = Run({"a.png", "missing.png", "-o", dir, "--report", "r.json"});
    EXPECT_EQ(run.status, 2) << dir;
    EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.err.find("taken"), std::string::npos) << run.err;
    EXPECT_TRUE(run.ErrorLines().empty()) << run.err;
  }
  // Two files means no output folder, no outputs and no r.json were written.
  EXPECT_EQ(Tree(folder_.Path()).size(), 2u);  // a.png and the file, nothing more
}

TEST_F(BatchRun, AWriteFailingMidwayFailsThatInputAloneAndLeavesNothingBehind) {
  // The large photo's results pass the limit, the small one's stay far below.
  CopyPhoto("astronaut.png", "large.png");
  image::Surface small = image::testing::CoordinatePhoto(40, 48);
  image::testing::WriteBytes(Path("small.png"), image::EncodePng(small));
  fs::create_directory(Path("out"));
  // 64 << 10 = 65536 bytes. The limit applies to every file the child writes, including its
  // report. With -j 2, both inputs are in progress together.
  const cli_test::CliRun run = RunWithFileLimit(
      {"large.png", "small.png", "-o", "out", "--modified", "--report", "r.json", "-j", "2"}, folder_.Path(), 64 << 10);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.err;
  // The failing input is named first and the message carries the system's text for EFBIG.
  EXPECT_EQ(errors[0].rfind("error: large.png: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("File too large"), std::string::npos) << errors[0];

  std::set<std::string> outputs;
  for (const auto& entry : fs::directory_iterator(Path("out"))) outputs.insert(entry.path().filename().string());
  // Comparing the exact set proves that no partial or finished output of large.png remains, while
  // small.png keeps all three of its outputs, .modified among them.
  EXPECT_EQ(outputs, (std::set<std::string>{"small.left.png", "small.right.png", "small.modified.png"}));
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
  const std::string report = Text(Path("r.json"));
  EXPECT_NE(report.find("File too large"), std::string::npos) << report;
}

TEST_F(BatchRun, FourShardsTogetherAreTheWholeBatchWithNoInputTwice) {
  fs::create_directory(Path("photos"));
  const char* const photos[] = {"astronaut.png", "chelsea.png", "camera.png"};
  for (int i = 0; i < 9; ++i) {
    // Makes p0 to p8 by cycling the three photos; for example p4 comes from photos[4 % 3], which
    // is chelsea.png.
    fs::copy_file(image::testing::PhotoDir() / photos[i % 3], Path("photos") / Numbered("p", i, ".png"));
  }
  // A tenth input that cannot be read makes the whole run end with status 1, and its failed record
  // must also land in exactly one shard.
  fs::copy_file(image::testing::PhotoDir() / "corrupt.jpg", Path("photos/z-corrupt.jpg"));
  const std::vector<std::string> common{"photos", "--ext", "jpg", "--rotate", "3", "--slide", "-4", "-j", "1"};

  auto whole = common;
  whole.insert(whole.end(), {"-o", "whole", "--report", "whole.json"});
  ASSERT_EQ(Run(whole).status, 1);

  std::map<std::string, std::string> shardRecords;
  std::map<std::string, std::string> shardOutputs;
  for (int k = 1; k <= 4; ++k) {
    auto args = common;
    const std::string report = Numbered("shard", k, ".json");
    // All shards write into one shared folder, "sharded", so that their union can be compared file
    // for file with "whole". Each shard keeps its own report.
    args.insert(args.end(), {"-o", "sharded", "--report", report, "--shard", Numbered("", k, "/4")});
    const cli_test::CliRun run = Run(args);
    // Status 0 for shards without the corrupt input, 1 for the one that has it.
    EXPECT_LE(run.status, 1) << run.err;
    const std::map<std::string, std::string> records = RecordsByFile(Path(report));
    EXPECT_GE(records.size(), 2u);  // ten inputs over four shards
    for (const auto& [file, record] : records) {
      // emplace fails when an earlier shard already produced a record for this input.
      EXPECT_TRUE(shardRecords.emplace(file, record).second) << file << " done by two shards";
    }
  }
  std::map<std::string, std::string> wholeRecords = RecordsByFile(Path("whole.json"));
  // Paths of the outputs differ by the folder only.
  const auto unfold = [](std::map<std::string, std::string> records, const std::string& folder) {
    for (auto& [file, record] : records) {
      for (std::size_t at = record.find(folder + "/"); at != std::string::npos; at = record.find(folder + "/")) {
        record.replace(at, folder.size(), "OUT");
      }
    }
    return records;
  };
  // Once the folder names match, splitting into shards changes nothing in any input's record.
  EXPECT_EQ(unfold(shardRecords, "sharded"), unfold(wholeRecords, "whole"));
  EXPECT_EQ(Tree(Path("sharded")), Tree(Path("whole")));
  // The nine readable inputs each give left and right outputs, so 9 × 2 = 18. The corrupt input
  // writes none.
  EXPECT_EQ(Tree(Path("whole")).size(), 18u);
}

TEST_F(BatchRun, BatchOptionsThatCannotWorkAreUsageErrors) {
  // Each value breaks the K/N form: K outside 1..N, N of zero or negative, no number, or no slash.
  for (const std::string shard : {"0/4", "5/4", "1/0", "x/2", "2", "1/-2", "/3"}) {
    EXPECT_EQ(Run({"a.png", "--shard", shard}).status, 2) << shard;
  }
  const std::vector<std::string> cases[] = {
      {"--from-reports", "r.json"},                                // no page to make
      {"a.png", "--sheet", "p.html", "--from-reports", "r.json"},  // inputs and reports
      {"--sheet", "p.html"},                                       // neither
      {"a.png", "--sheet", "nowhere/p.html"},                      // the page's folder is missing
      {"a.png", "--sheet", "p.html", "--report", "p.html"},        // one file for both
  };
  // A valid, empty report exists, so each case fails on its combination of options and not on a
  // missing file.
  std::ofstream(Path("r.json")) << "{\"records\": []}";
  for (const auto& args : cases) {
    const cli_test::CliRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.err;
    // Exactly one message carrying the program's prefix, so each call stops at its first problem.
    EXPECT_EQ(Count(run.err, "trelvik-cli: "), 1u) << run.err;
  }
  EXPECT_FALSE(fs::exists(Path("p.html")));
  // A regular file where the page's pictures folder would be created also makes the page a usage
  // error.
  std::ofstream(Path("p_thumbs")) << "a file where the pictures would go";
  EXPECT_EQ(Run({"a.png", "--sheet", "p.html"}).status, 2);
}

TEST_F(BatchRun, ReviewPagesOfShardsCombineIntoOnePageOfEveryInput) {
  for (const char* name : {"astronaut.png", "chelsea.png", "camera.png", "corrupt.jpg"}) CopyPhoto(name, name);
  const std::vector<std::string> inputs{"astronaut.png", "chelsea.png", "camera.png", "corrupt.jpg"};
  for (int k = 1; k <= 2; ++k) {
    auto args = inputs;
    args.insert(args.end(), {"--ext", "jpg", "-o", "out", "--shard", Numbered("", k, "/2"), "--sheet",
                             Numbered("s", k, ".html"), "--report", Numbered("r", k, ".json")});
    EXPECT_LE(Run(args).status, 1);
    // Each shard's page shows only its own half of the four inputs.
    EXPECT_EQ(Count(Text(Path(Numbered("s", k, ".html"))), "<div data-i="), 2u);
  }
  const cli_test::CliRun combined = Run({"--sheet", "pages/all.html", "--from-reports", "r1.json", "r2.json"});
  // Combining refuses to create the page's folder; only once it exists does the same call succeed.
  EXPECT_EQ(combined.status, 2) << "the page's folder must exist";
  fs::create_directory(Path("pages"));
  // Only reports are given, no inputs. The page is built from the records of both shards.
  const cli_test::CliRun run = Run({"--sheet", "pages/all.html", "--from-reports", "r1.json", "r2.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = Text(Path("pages/all.html"));
  EXPECT_EQ(Count(page, "<div data-i="), 4u);
  // Only corrupt.jpg fails, so exactly one row is marked failed.
  EXPECT_EQ(Count(page, "class=\"row failed\""), 1u);
  // Links lead from the page's folder to the pictures of both shards' runs.
  EXPECT_EQ(Count(page, "src=\"../s1_thumbs/") + Count(page, "src=\"../s2_thumbs/"), 9u);
  for (const char* link : {"href=\"../out/astronaut.left.jpg\"", "href=\"../camera.png\"", "src=\"../s2_thumbs/"}) {
    EXPECT_NE(page.find(link), std::string::npos) << link;
  }
  // No "http" anywhere in the page, so it refers to nothing remote.
  EXPECT_EQ(page.find("http"), std::string::npos) << "nothing from the network";

  std::ofstream(Path("broken.json")) << "{\"records\": [";
  const cli_test::CliRun bad = Run({"--sheet", "again.html", "--from-reports", "r1.json", "broken.json"});
  // A report that cannot be read is an error for that file, status 1, not a usage error. The page
  // is still written from r1.json, with its two entries.
  EXPECT_EQ(bad.status, 1);
  ASSERT_EQ(bad.ErrorLines().size(), 1u) << bad.err;
  EXPECT_EQ(bad.ErrorLines()[0].rfind("error: broken.json: not a report", 0), 0u);
  EXPECT_EQ(Count(Text(Path("again.html")), "<div data-i="), 2u);
}

}  // namespace
