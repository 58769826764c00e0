/*
 * Gathers text in a buffer and appends it to the PendingFile whenever 64 KiB or more has built up,
 * with the rest appended at Finish, which commits only if no append failed. The first FileError is
 * kept, and later Add calls drop their text.
 */
#include "cli/report/streamed_file.h"

#include <cstddef>

namespace cli {
namespace {

constexpr std::size_t kPiece = std::size_t{64} << 10;

}  // namespace

StreamedFile::StreamedFile(const std::string& path) : file_(path) {}

void StreamedFile::Add(const std::string& text) {
  if (!problem_.empty()) return;
  buffer_ += text;
  if (buffer_.size() >= kPiece) Flush();
}

std::string StreamedFile::Finish(bool force) {
  Flush();
  if (!problem_.empty()) return problem_;
  try {
    file_.Commit(force);
  } catch (const FileError& e) {
    problem_ = e.what();
  }
  return problem_;
}

void StreamedFile::Flush() {
  if (problem_.empty()) {
    try {
      file_.Append(buffer_);
    } catch (const FileError& e) {
      problem_ = e.what();
    }
  }
  buffer_.clear();
}

}  // namespace cli
