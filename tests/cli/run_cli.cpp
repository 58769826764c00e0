/*
 * Runs the built command-line binary as a child process with `posix_spawn`, inside the given
 * folder, with stdin read from /dev/null and stdout and stderr written to two files beside that
 * folder. It then waits for the child, reads both files into a `CliRun` and removes them.
 * `ScratchFolder` makes a fresh temporary folder and removes it with all its content when
 * destroyed, while `TemporaryFiles` and `Count` help check what a run left behind or printed.
 */
#include "tests/cli/run_cli.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/files.h"

extern char** environ;

namespace cli_test {
namespace {

namespace fs = std::filesystem;

using image::testing::ReadText;

// posix_spawn's file actions, released on every way out.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

// Splits `err` on '\n' and keeps the lines that start with "error: " (`rfind` at 0 tests only the
// start). A last line with no newline is still read.
std::vector<std::string> CliRun::ErrorLines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(start, end - start);
    if (line.rfind("error: ", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

CliRun RunCli(const std::vector<std::string>& args, const fs::path& folder) {
  // The capture files sit in the folder's parent, named after the folder, so they are never among
  // what the run writes inside it; for example, /tmp/x gives /tmp/x.stdout.
  const fs::path outPath = folder / ".." / (folder.filename().string() + ".stdout");
  const fs::path errPath = folder / ".." / (folder.filename().string() + ".stderr");
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child starts in `folder`, so relative paths in `args` resolve there.
  posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str());
  std::vector<std::string> argvText{TRELVIK_CLI_BINARY};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // `argv` points into `argvText`'s strings, which must outlive the spawn; the final nullptr ends
  // the list.
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TRELVIK_CLI_BINARY, actions.Get(), nullptr, argv.data(), environ);
  if (spawned != 0) throw std::runtime_error("cannot start " TRELVIK_CLI_BINARY);
  int status = 0;
  // `waitpid` is retried whenever a signal interrupts it, so `status` is only read after the child
  // has ended.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  CliRun run;
  // A child ended by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return run;
}

ScratchFolder::ScratchFolder() {
  // `mkdtemp` replaces the six X's in place, so `pattern` then holds the new folder's path.
  std::string pattern = (fs::path(testing::TempDir()) / "trelvik-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload does not throw, so a failed removal cannot throw from the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<fs::path> TemporaryFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace cli_test
