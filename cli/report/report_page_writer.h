#pragma once
// The writer of a batch's report and review page, each record added as it comes
// (in the order of the inputs), so that nothing is kept per input.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/command_line/options.h"
#include "cli/report/record.h"
#include "cli/report/report_fields.h"
#include "cli/report/streamed_file.h"

namespace cli {

class ReportPageWriter {
 public:
  // Starts the files asked for. Throws FileError when one cannot be made.
  ReportPageWriter(const Options& options, std::size_t inputs);

  void Add(const Record& record);
  // A record as a report holds it (--corrections rewrites those it read).
  void Add(const Json& record);
  // Ends and names the files; writes an error line for each that could not
  // be written, and returns false then.
  bool Finish(std::ostream& err);

 private:
  const Options& options_;
  std::optional<StreamedFile> report_;
  std::optional<StreamedFile> sheet_;
  std::filesystem::path pageFolder_;
  std::size_t count_ = 0;
};

// The absolute folder of the --sheet page, which its links start from.
std::filesystem::path PageFolder(const Options& options);

}  // namespace cli
