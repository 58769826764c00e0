#pragma once
// Reading an input whole, and writing an output so that it appears complete
// or not at all: the bytes go to a hidden temporary file in the output's own
// folder, which is renamed (or linked) to the output's name once written.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Regular files only (not folders, devices or pipes). Throws FileError.
std::vector<std::uint8_t> ReadInputFile(const std::filesystem::path& path);
// The same into `buffer`, whose memory is reused (it is never made smaller);
// the file's bytes are the first of it, as returned.
std::span<const std::uint8_t> ReadInputFile(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer);

// A temporary file beside `target`, removed again unless committed.
class PendingFile {
 public:
  // Creates the temporary file and writes `bytes` to it. Throws FileError.
  PendingFile(std::filesystem::path target, std::span<const std::uint8_t> bytes);
  // Creates it empty, for a file written piece by piece with Append.
  explicit PendingFile(std::filesystem::path target);
  void Append(std::span<const std::uint8_t> bytes);
  void Append(const std::string& text) { Append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}); }
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  // Gives the file its name, once everything appended is on disk. Without `overwrite` an existing file of that name
  // is left alone and FileError is thrown; with it, it is replaced in one step.
  void Commit(bool overwrite);

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }

 private:
  std::filesystem::path target_;
  void Finish();

  std::filesystem::path temporary_;  // empty once committed or moved from
  int fd_ = -1;                      // open while it is being written
};

}  // namespace cli
