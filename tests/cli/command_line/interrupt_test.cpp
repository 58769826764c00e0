// Stopping a run: a signal is taken by the watcher instead of ending the
// process, and a stopped batch starts no input and writes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "cli/batch/batch.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/interrupt.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"

// Passed to posix_spawn so the child gets the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(InterruptWatch, TakesTheSignalAndRaisesTheFlag) {
  // Once the watch is constructed, SIGINT sets its flag instead of running the default action that
  // would end the test process.
  const cli::InterruptWatch watch;
  EXPECT_FALSE(watch.Requested());
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  // The flag may be raised on another thread after kill returns, so the test blocks until it
  // changes instead of checking at once.
  watch.Requested().wait(false);
  EXPECT_TRUE(watch.Requested());
  EXPECT_EQ(watch.Signal(), SIGINT);
}

TEST(RunBatch, StoppedBatchStartsNothing) {
  const cli_test::ScratchFolder scratch;
  const std::string input = (image::testing::PhotoDir() / "chelsea.png").string();
  cli::Options options;
  options.outputDir = scratch.Path().string();
  options.jobs = 2;
  const std::vector<cli::Input> inputs{{input, {}}, {input + ".missing", {}}};
  const std::vector<cli::Plan> plans = cli::PlanOutputs(inputs, options);
  std::ostringstream err;
  cli::Progress progress(err, false, inputs.size());
  // The stop is already set before the batch begins. Even the missing input gets "interrupted"
  // rather than a read error, so no input is opened.
  const std::atomic<bool> stop{true};
  const std::vector<cli::Record> records = cli::RunBatch(inputs, plans, options, progress, stop);
  ASSERT_EQ(records.size(), 2u);
  for (const cli::Record& record : records) EXPECT_EQ(record.error, "interrupted");
  // Records stay in input order, and the output folder is left empty.
  EXPECT_EQ(records[0].file, input);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
  EXPECT_EQ(progress.Failed(), 2u);
}

// Whether the process has `signal` blocked in its main thread, read from
// /proc: once it has, the watcher is in place and the signal will be taken.
bool Blocks(pid_t pid, int signal) {
  // Reads the SigBlk line of /proc/PID/status, a hex mask in which bit signal - 1 is set when the
  // signal is blocked; for SIGINT (2), that is bit 1, value 2. substr(7) skips "SigBlk:", and
  // stoull skips the tab after it. The result is false when the file cannot be read or the line is
  // missing.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return ((mask >> (signal - 1)) & 1U) != 0;
  }
  return false;
}

// The executable, stopped by a signal halfway through a batch, ends with the
// status a shell reports for that signal, and leaves no temporary file.
class StoppedExecutable : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(StoppedExecutable, ExitsWith128PlusTheSignal) {
  // The expected status is 128 plus the signal: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1
  // gives 129.
  const auto [signal, expected] = GetParam();
  const cli_test::ScratchFolder scratch;
  // Enough work that the signal lands long before the batch could end.
  constexpr int kInputs = 40;
  fs::create_directory(scratch.Path() / "in");
  for (int i = 0; i < kInputs; ++i) {
    // Forty symlinks to one photo give forty inputs without copying any data.
    fs::create_symlink(image::testing::PhotoDir() / "astronaut.png",
                       scratch.Path() / "in" / ("photo" + std::to_string(i) + ".png"));
  }
  fs::create_directory(scratch.Path() / "out");

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t stopping;
  sigemptyset(&stopping);
  for (const int each : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, each);
  // Whatever the test runner blocks or ignores, the child starts plain.
  posix_spawnattr_setsigmask(&attributes, &none);
  // Resets the three signals to their default action in the child, since an ignored disposition
  // would survive exec. Neither the mask nor the defaults apply unless the flags below are set.
  posix_spawnattr_setsigdefault(&attributes, &stopping);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three streams go to /dev/null, so the child's output stays out of the test log.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // With -j 1, the inputs are handled one at a time, which keeps the batch running long enough.
  std::vector<std::string> argvText{TRELVIK_CLI_BINARY,
                                    "--auto",
                                    "--fill",
                                    "-j",
                                    "1",
                                    "-o",
                                    (scratch.Path() / "out").string(),
                                    (scratch.Path() / "in").string()};
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno. The attributes and actions are
  // destroyed before the ASSERT, so they are released on both paths.
  const int spawned = posix_spawn(&pid, TRELVIK_CLI_BINARY, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every millisecond, for up to 30 seconds, until the watcher blocks the signal. A signal
  // sent earlier could meet the default action and kill the child, and WIFEXITED would then fail.
  while (!Blocks(pid, signal) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(Blocks(pid, signal)) << "the watcher never took over the signal";
  ASSERT_EQ(::kill(pid, signal), 0);
  int status = 0;
  // Retries when the wait itself is interrupted by a signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), expected);
  EXPECT_TRUE(cli_test::TemporaryFiles(scratch.Path() / "out").empty());
  std::size_t written = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.Path() / "out")) ++written;
  // Each input writes a left and a right output by default, so 2 × 40 = 80 entries would mean that
  // every input finished.
  EXPECT_LT(written, 2u * kInputs) << "the batch ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedExecutable,
                         ::testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param.first)); });

}  // namespace
