#pragma once
// Running the built trelvik-cli from a test: its exit status and what it
// printed, and a private folder to run it in.
#include <filesystem>
#include <string>
#include <vector>

namespace cli_test {

struct CliRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  std::vector<std::string> ErrorLines() const;  // stderr lines starting "error: "
};

// Runs the binary with `args` in `folder`, with stdin empty and stdout and
// stderr captured (so neither is a terminal).
CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& folder);

// A fresh folder under the test's temporary directory, removed with its
// content at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Every file below `folder` whose name holds ".tmp-" (a temporary output).
std::vector<std::filesystem::path> TemporaryFiles(const std::filesystem::path& folder);

// How many times `part` stands in `text`, for checking what a run printed or wrote.
std::size_t Count(const std::string& text, const std::string& part);

}  // namespace cli_test
