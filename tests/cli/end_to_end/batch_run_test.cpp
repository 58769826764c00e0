// The executable on whole batches: the output folder it makes, a disk that
// fills up midway, a batch split into shards, and review pages of runs and
// of their reports together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "cli/report/json_report.h"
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
  std::string name(prefix);
  name += std::to_string(k);
  name += suffix;
  return name;
}

// Every file below `folder`, relative to it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = Text(entry.path());
  }
  return files;
}

// The report's records by input, each as its JSON text.
std::map<std::string, std::string> RecordsByFile(const fs::path& report) {
  std::map<std::string, std::string> records;
  for (const cli::Json& record : cli::ReportRecords(Text(report))) {
    const std::string file = record["file"];
    EXPECT_TRUE(records.emplace(file, record.dump()).second) << "twice: " << file;
  }
  return records;
}

// Starts the executable in `folder` with stderr to `errPath`, after
// `inChild` has set up the child; plain signals whatever the runner left.
pid_t StartCli(const std::vector<std::string>& args, const fs::path& folder, const fs::path& errPath,
               void (*inChild)(rlim_t), rlim_t value) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDWR);
    dup2(none, STDIN_FILENO);
    dup2(none, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    for (const int each : {SIGINT, SIGTERM, SIGHUP}) signal(each, SIG_DFL);
    if (inChild != nullptr) inChild(value);
    std::vector<std::string> argvText{TRELVIK_CLI_BINARY};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(TRELVIK_CLI_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

cli_test::CliRun Ended(pid_t pid, const fs::path& errPath) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  cli_test::CliRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = Text(errPath);
  fs::remove(errPath);
  return run;
}

fs::path ErrPath(const fs::path& folder) {
  return folder.parent_path() / (folder.filename().string() + ".child-stderr");
}

// Runs the executable with files larger than `limitBytes` cut short (the
// write fails with EFBIG, as on a full disk, instead of a signal).
cli_test::CliRun RunWithFileLimit(const std::vector<std::string>& args, const fs::path& folder, rlim_t limitBytes) {
  const auto limitFiles = [](rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  return Ended(StartCli(args, folder, ErrPath(folder), limitFiles, limitBytes), ErrPath(folder));
}

// Runs the executable and stops it with `signal` as soon as `there` (a path
// below `folder`) exists, as a cluster stops a task midway (SIGTERM, and
// SIGKILL when the task does not end in time).
cli_test::CliRun RunStoppedOnce(const std::vector<std::string>& args, const fs::path& folder, const fs::path& there,
                                int signal = SIGTERM) {
  const pid_t pid = StartCli(args, folder, ErrPath(folder), nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(folder / there) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, signal);
  return Ended(pid, ErrPath(folder));
}

// A report's records by input.
std::map<std::string, cli::Json> ReportByFile(const fs::path& report) {
  std::map<std::string, cli::Json> records;
  for (cli::Json& record : cli::ReportRecords(Text(report))) records.emplace(record["file"], std::move(record));
  return records;
}

// The record without the mark a run with --resume gives the inputs it skips.
cli::Json WithoutSkipped(cli::Json record) {
  record.erase("skipped");
  return record;
}

class BatchRun : public testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return folder_.Path() / name; }
  void Cut(const std::string& name) const { fs::resize_file(Path(name), fs::file_size(Path(name)) / 2); }
  void CopyPhoto(const std::string& name, const std::string& as) {
    fs::copy_file(image::testing::PhotoDir() / name, Path(as));
  }
  cli_test::CliRun Run(const std::vector<std::string>& args) const { return cli_test::RunCli(args, folder_.Path()); }

  cli_test::ScratchFolder folder_;
};

TEST_F(BatchRun, OutputFolderIsMadeWithItsParentsOnce) {
  CopyPhoto("chelsea.png", "a.png");
  CopyPhoto("camera.png", "b.png");
  const cli_test::CliRun run = Run({"a.png", "b.png", "-o", "new/deeper/out", "--ext", "jpg"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* name : {"a.left.jpg", "a.right.jpg", "b.left.jpg", "b.right.jpg"}) {
    EXPECT_TRUE(fs::is_regular_file(Path("new/deeper/out") / name)) << name;
  }
}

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
  EXPECT_EQ(Tree(folder_.Path()).size(), 2u);  // a.png and the file, nothing more
}

TEST_F(BatchRun, AWriteFailingMidwayFailsThatInputAloneAndLeavesNothingBehind) {
  // The large photo's results pass the limit, the small one's stay far below.
  CopyPhoto("astronaut.png", "large.png");
  image::Surface small = image::testing::CoordinatePhoto(40, 48);
  image::testing::WriteBytes(Path("small.png"), image::EncodePng(small));
  fs::create_directory(Path("out"));
  const cli_test::CliRun run = RunWithFileLimit(
      {"large.png", "small.png", "-o", "out", "--modified", "--report", "r.json", "-j", "2"}, folder_.Path(), 64 << 10);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_EQ(errors[0].rfind("error: large.png: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("File too large"), std::string::npos) << errors[0];

  std::set<std::string> outputs;
  for (const auto& entry : fs::directory_iterator(Path("out"))) outputs.insert(entry.path().filename().string());
  EXPECT_EQ(outputs, (std::set<std::string>{"small.left.png", "small.right.png", "small.modified.png"}));
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
  const std::string report = Text(Path("r.json"));
  EXPECT_NE(report.find("File too large"), std::string::npos) << report;
}

TEST_F(BatchRun, FourShardsTogetherAreTheWholeBatchWithNoInputTwice) {
  fs::create_directory(Path("photos"));
  const char* const photos[] = {"astronaut.png", "chelsea.png", "camera.png"};
  for (int i = 0; i < 9; ++i) {
    fs::copy_file(image::testing::PhotoDir() / photos[i % 3], Path("photos") / Numbered("p", i, ".png"));
  }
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
    args.insert(args.end(), {"-o", "sharded", "--report", report, "--shard", Numbered("", k, "/4")});
    const cli_test::CliRun run = Run(args);
    EXPECT_LE(run.status, 1) << run.err;
    const std::map<std::string, std::string> records = RecordsByFile(Path(report));
    EXPECT_GE(records.size(), 2u);  // ten inputs over four shards
    for (const auto& [file, record] : records) {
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
  EXPECT_EQ(unfold(shardRecords, "sharded"), unfold(wholeRecords, "whole"));
  EXPECT_EQ(Tree(Path("sharded")), Tree(Path("whole")));
  EXPECT_EQ(Tree(Path("whole")).size(), 18u);
}

TEST_F(BatchRun, BatchOptionsThatCannotWorkAreUsageErrors) {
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
  std::ofstream(Path("r.json")) << "{\"records\": []}";
  for (const auto& args : cases) {
    const cli_test::CliRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.err;
    EXPECT_EQ(Count(run.err, "trelvik-cli: "), 1u) << run.err;
  }
  EXPECT_FALSE(fs::exists(Path("p.html")));

  // --resume replaces only a report or page this program wrote; neither
  // it nor --force lets them replace an input.
  CopyPhoto("chelsea.png", "a.png");
  std::ofstream(Path("notes.txt")) << "{\n  \"mine\": 1}";
  std::ofstream(Path("notes.html")) << "<!DOCTYPE html>\n<html><body>mine";
  const std::vector<std::string> unsafe[] = {
      {"a.png", "--resume", "--force", "--report", "notes.txt"},
      {"a.png", "--resume", "--report", "notes.txt"},
      {"a.png", "--resume", "--sheet", "notes.html"},
      {"a.png", "--force", "--sheet", "a.png"},
      {"a.png", "--force", "--report", "./a.png"},
  };
  const std::map<std::string, std::string> before = Tree(folder_.Path());
  for (const auto& args : unsafe) {
    const cli_test::CliRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.err;
    EXPECT_EQ(Count(run.err, "trelvik-cli: "), 1u) << run.err;
  }
  EXPECT_EQ(Tree(folder_.Path()), before) << "a file was touched";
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
    EXPECT_EQ(Count(Text(Path(Numbered("s", k, ".html"))), "<article data-i="), 2u);
  }
  const cli_test::CliRun combined = Run({"--sheet", "pages/all.html", "--from-reports", "r1.json", "r2.json"});
  EXPECT_EQ(combined.status, 2) << "the page's folder must exist";
  fs::create_directory(Path("pages"));
  const cli_test::CliRun run = Run({"--sheet", "pages/all.html", "--from-reports", "r1.json", "r2.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = Text(Path("pages/all.html"));
  EXPECT_EQ(Count(page, "<article data-i="), 4u);
  EXPECT_EQ(Count(page, "class=\"card failed"), 1u);
  // Links lead from the page's folder to the pictures of both shards' runs.
  EXPECT_EQ(Count(page, "src=\"../s1_thumbs/") + Count(page, "src=\"../s2_thumbs/"), 9u);
  for (const char* link : {"href=\"../out/astronaut.left.jpg\"", "href=\"../camera.png\"", "src=\"../s2_thumbs/"}) {
    EXPECT_NE(page.find(link), std::string::npos) << link;
  }
  for (const char* remote : {"http:", "https:", "src=\"//"}) {
    EXPECT_EQ(page.find(remote), std::string::npos) << "nothing from the network";
  }

  std::ofstream(Path("broken.json")) << "{\"records\": [";
  const cli_test::CliRun bad = Run({"--sheet", "again.html", "--from-reports", "r1.json", "broken.json"});
  EXPECT_EQ(bad.status, 1);
  ASSERT_EQ(bad.ErrorLines().size(), 1u) << bad.err;
  EXPECT_EQ(bad.ErrorLines()[0].rfind("error: broken.json: not a report", 0), 0u);
  EXPECT_EQ(Count(Text(Path("again.html")), "<article data-i="), 2u);
}

// A cluster stops a task midway and runs it again with --resume: the rerun
// skips each input whose outputs are all there, keeping its record from the
// stopped run's report, does the others (replacing what an input stopped
// between its outputs' names left), and ends with status 0.
TEST_F(BatchRun, ABatchStoppedMidwayIsFinishedByAResumeThatSkipsWhatWasDone) {
  fs::create_directory(Path("photos"));
  const char* const photos[] = {"astronaut.png", "chelsea.png", "camera.png"};
  constexpr int kInputs = 8;
  for (int i = 0; i < kInputs; ++i) {
    fs::copy_file(image::testing::PhotoDir() / photos[i % 3], Path("photos") / Numbered("p", i, ".png"));
  }
  std::vector<std::string> args{"photos", "--rotate", "3",      "-j",      "1",     "-o",
                                "out",    "--report", "r.json", "--sheet", "p.html"};
  // Stopped once the second input is done: the outputs are named in their
  // order, the first last, so p1.left.png is the last of p1's.
  const cli_test::CliRun stopped = RunStoppedOnce(args, folder_.Path(), "out/p1.left.png");
  ASSERT_EQ(stopped.status, 143) << "not stopped midway\n" << stopped.err;
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
  const std::map<std::string, cli::Json> before = ReportByFile(Path("r.json"));  // whole
  std::set<std::string> done;
  for (const auto& [file, record] : before) {
    if (record["error"].is_null()) done.insert(file);
  }
  ASSERT_GE(done.size(), 2u);
  ASSERT_LT(done.size(), std::size_t{kInputs}) << stopped.err;
  EXPECT_EQ(before.at("photos/p7.png")["error"], "interrupted");
  // As if p0 had been stopped between the names of its outputs.
  fs::remove(Path("out/p0.right.png"));
  std::ofstream(Path("out/p0.left.png")) << "left by a stopped run";
  // A skipped input whose record is at hand is not read again, nor are its small pictures made again.
  const std::string picture = before.at("photos/p1.png")["thumbnails"]["input"];
  const auto inode = [&] {
    struct stat info {};
    return ::stat(Path(picture).c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const ino_t pictureInode = inode();

  args.push_back("--resume");
  const cli_test::CliRun resumed = Run(args);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(resumed.ErrorLines().empty()) << resumed.err;
  EXPECT_EQ(Count(resumed.err, "skipped: photos/p"), done.size() - 1) << resumed.err;
  const std::map<std::string, cli::Json> after = ReportByFile(Path("r.json"));
  ASSERT_EQ(after.size(), std::size_t{kInputs});
  for (const auto& [file, record] : after) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(record["error"].is_null()) << record;
    if (done.count(file) != 0 && file != "photos/p0.png") {
      EXPECT_EQ(record["skipped"], "outputs exist");
      EXPECT_EQ(WithoutSkipped(record), before.at(file));
    } else {
      EXPECT_FALSE(record.contains("skipped")) << record;
    }
  }
  EXPECT_EQ(Tree(Path("out")).size(), 2u * kInputs);
  EXPECT_NE(Text(Path("out/p0.left.png")), "left by a stopped run");
  EXPECT_EQ(inode(), pictureInode);
  const std::string page = Text(Path("p.html"));
  EXPECT_EQ(Count(page, "<article data-i="), std::size_t{kInputs});
  EXPECT_EQ(Count(page, "class=\"card skipped"), done.size() - 1);
  EXPECT_TRUE(cli_test::TemporaryFiles(folder_.Path()).empty());
}

// Without the earlier records (a report cut short) or the page's small
// pictures, --resume makes them again from the inputs, without writing
// their outputs again; the report and page are replaced whole.
TEST_F(BatchRun, ResumeMakesAgainTheRecordsAndPicturesItCannotFind) {
  CopyPhoto("astronaut.png", "face.png");
  CopyPhoto("camera.png", "none.png");
  std::vector<std::string> args{"face.png", "none.png", "--auto", "-j", "2", "--report", "r.json", "--sheet", "p.html"};
  ASSERT_EQ(Run(args).status, 0);
  const std::map<std::string, cli::Json> first = ReportByFile(Path("r.json"));
  const std::string picture = first.at("face.png")["thumbnails"]["input"];
  const std::string pictureBytes = Text(Path(picture));
  const std::string outputBytes = Text(Path("face.left.png"));
  fs::remove(Path(picture));
  fs::remove(Path("face.left.png"));
  fs::copy_file(image::testing::PhotoDir() / "chelsea.png", Path("face.left.png"));  // not drawn again: kept
  Cut("r.json");
  Cut("p.html");

  args.push_back("--resume");
  const cli_test::CliRun resumed = Run(args);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(Count(resumed.err, "note: r.json: its records are not used"), 1u) << resumed.err;
  const std::map<std::string, cli::Json> again = ReportByFile(Path("r.json"));
  ASSERT_EQ(again.size(), 2u);
  for (const auto& [file, record] : again) {
    EXPECT_EQ(record["skipped"], "outputs exist") << file;
    EXPECT_EQ(WithoutSkipped(record), first.at(file));
  }
  EXPECT_EQ(Text(Path(picture)), pictureBytes);
  EXPECT_NE(Text(Path("face.left.png")), outputBytes);
  const std::string page = Text(Path("p.html"));
  EXPECT_EQ(Count(page, "class=\"card skipped"), 2u);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// A run killed outright leaves its report and page unnamed, never half
// written under their names; --resume makes the records of the inputs it
// skips again from the inputs.
TEST_F(BatchRun, ARunKilledOutrightLeavesNoHalfFileAndResumeMakesTheRecordsAgain) {
  fs::create_directory(Path("photos"));
  constexpr int kInputs = 6;
  for (int i = 0; i < kInputs; ++i) {
    fs::copy_file(image::testing::PhotoDir() / "chelsea.png", Path("photos") / Numbered("p", i, ".png"));
  }
  std::vector<std::string> args{"photos", "--rotate", "3",      "-j",      "1",     "-o",
                                "out",    "--report", "r.json", "--sheet", "p.html"};
  const cli_test::CliRun killed = RunStoppedOnce(args, folder_.Path(), "out/p0.left.png", SIGKILL);
  ASSERT_EQ(killed.status, -1) << "not killed midway\n" << killed.err;
  EXPECT_FALSE(fs::exists(Path("r.json")));
  EXPECT_FALSE(fs::exists(Path("p.html")));

  args.push_back("--resume");
  const cli_test::CliRun resumed = Run(args);
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  const std::map<std::string, cli::Json> records = ReportByFile(Path("r.json"));
  ASSERT_EQ(records.size(), std::size_t{kInputs});
  // p0 and p5 are the same photo: the one skipped, the other done now.
  const cli::Json& skipped = records.at("photos/p0.png");
  const cli::Json& done = records.at("photos/p5.png");
  EXPECT_EQ(skipped["skipped"], "outputs exist");
  EXPECT_FALSE(done.contains("skipped")) << done;
  for (const char* field : {"angle", "shift", "side", "score_before", "score_after", "error"}) {
    EXPECT_EQ(skipped[field], done[field]) << field;
  }
  EXPECT_EQ(skipped["outputs"], cli::Json::array({"out/p0.left.png", "out/p0.right.png"}));
  EXPECT_TRUE(fs::is_regular_file(Path(skipped["thumbnails"]["left"].get<std::string>())));
}

}  // namespace
