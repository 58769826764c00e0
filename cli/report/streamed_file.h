#pragma once
// A file written while the batch runs, in pieces of some tens of kilobytes,
// and named only when complete (the report, the review page). A fault while
// writing is kept and told at the end; the temporary file goes with it.
#include <string>

#include "cli/batch/file_io.h"

namespace cli {

class StreamedFile {
 public:
  // Throws FileError when the temporary file cannot be made.
  explicit StreamedFile(const std::string& path);

  void Add(const std::string& text);
  // Empty when the file was written and named; else what went wrong.
  std::string Finish(bool force);

 private:
  void Flush();

  PendingFile file_;
  std::string buffer_;
  std::string problem_;
};

}  // namespace cli
