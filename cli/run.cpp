#include "cli/run.h"

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/file_io.h"
#include "cli/inputs.h"
#include "cli/output_plan.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/sheet.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// The report is checked before any work, so that a long batch does not end
// with nowhere to put its report. Empty when fine.
std::string ReportProblem(const Options& options) {
  if (!options.report) return {};
  const fs::path path(*options.report);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "report folder '" + folder.string() + "' does not exist";
  if (fs::is_directory(path, error)) return "report " + path.string() + " is a folder";
  if (!options.force && fs::exists(fs::symlink_status(path, error))) {
    return "report " + path.string() + " exists (use --force to overwrite)";
  }
  return {};
}

// Even with --force the report replaces neither an input nor an output of
// the same call.
std::string ReportClash(const Options& options, const std::vector<Input>& inputs, const std::vector<Plan>& plans) {
  if (!options.report) return {};
  const fs::path report = FileIdentity(*options.report);
  for (const Input& input : inputs) {
    if (FileIdentity(input.path) == report) return "report " + *options.report + " would overwrite an input";
  }
  for (const Plan& plan : plans) {
    for (const PlannedOutput& output : plan.outputs) {
      if (FileIdentity(output.path) == report) return "report " + *options.report + " is also an output";
    }
  }
  return {};
}

// The review page is checked like the report; its folder of small pictures
// is made before any work. Empty when fine.
std::string SheetProblem(const Options& options) {
  if (!options.sheet) return {};
  const fs::path path(*options.sheet);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "review page folder '" + folder.string() + "' does not exist";
  if (fs::is_directory(path, error)) return "review page " + path.string() + " is a folder";
  if (!options.force && fs::exists(fs::symlink_status(path, error))) {
    return "review page " + path.string() + " exists (use --force to overwrite)";
  }
  if (options.report && FileIdentity(*options.report) == FileIdentity(path)) {
    return "the review page and the report are the same file";
  }
  const fs::path thumbs = ThumbnailFolder(path);
  if (fs::exists(fs::symlink_status(thumbs, error)) && !fs::is_directory(thumbs, error)) {
    return "'" + thumbs.string() + "' (for the review page's pictures) exists and is not a folder";
  }
  return {};
}

// -o DIR: made once, with its parents, before any input is read. Empty when fine.
std::string PrepareOutputFolder(const Options& options) {
  if (!options.outputDir) return {};
  const fs::path folder(*options.outputDir);
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::is_directory(status)) return {};
  if (fs::exists(status)) return "output folder '" + folder.string() + "' exists and is not a folder";
  fs::create_directories(folder, error);
  if (error) return "cannot make the output folder '" + folder.string() + "': " + error.message();
  return {};
}

std::string PrepareThumbnailFolder(const Options& options) {
  if (!options.sheet) return {};
  const fs::path thumbs = ThumbnailFolder(*options.sheet);
  std::error_code error;
  fs::create_directory(thumbs, error);
  if (error) return "cannot make the folder '" + thumbs.string() + "': " + error.message();
  return {};
}

// --shard K/N: the inputs sorted by path (each path once), and of those
// every N-th from the K-th on, so that the parts are disjoint, together are
// the whole list, and come out alike on every machine that sees that list.
std::vector<Input> TakeShard(std::vector<Input> inputs, const Options& options) {
  if (options.shardText.empty()) return inputs;
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  inputs.erase(
      std::unique(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path == b.path; }),
      inputs.end());
  std::vector<Input> part;
  for (std::size_t i = static_cast<std::size_t>(options.shardIndex - 1); i < inputs.size();
       i += static_cast<std::size_t>(options.shardCount)) {
    part.push_back(std::move(inputs[i]));
  }
  return part;
}

// A file written while the batch runs, in pieces of some tens of kilobytes,
// and named only when complete. A fault while writing is kept and told at
// the end; the temporary file goes with it.
class StreamedFile {
 public:
  explicit StreamedFile(const std::string& path) : file_(path) {}

  void Add(const std::string& text) {
    if (!problem_.empty()) return;
    buffer_ += text;
    if (buffer_.size() >= (std::size_t{64} << 10)) Flush();
  }

  // Empty when the file was written and named.
  std::string Finish(bool force) {
    Flush();
    if (!problem_.empty()) return problem_;
    try {
      file_.Commit(force);
    } catch (const FileError& e) {
      problem_ = e.what();
    }
    return problem_;
  }

 private:
  void Flush() {
    if (problem_.empty()) {
      try {
        file_.Append(buffer_);
      } catch (const FileError& e) {
        problem_ = e.what();
      }
    }
    buffer_.clear();
  }

  PendingFile file_;
  std::string buffer_;
  std::string problem_;
};

// The report and the review page, each record added as it comes.
class BatchFiles {
 public:
  BatchFiles(const Options& options, std::size_t inputs) : options_(options) {
    if (options.report) {
      report_.emplace(*options.report);
      report_->Add(ReportHead());
    }
    if (options.sheet) {
      sheet_.emplace(*options.sheet);
      sheet_->Add(SheetHead(inputs));
      pageFolder_ = PageFolder(options);
    }
  }

  void Add(const Record& record) {
    if (report_) report_->Add(ReportEntry(record, count_ == 0));
    if (sheet_) sheet_->Add(SheetRow(RecordValue(record), count_, pageFolder_));
    ++count_;
  }

  // Writes the error lines of what could not be written; false then.
  bool Finish(std::ostream& err) {
    bool fine = true;
    if (report_) {
      report_->Add(ReportEnd(count_ == 0));
      fine &= Told(*options_.report, report_->Finish(options_.force), err);
    }
    if (sheet_) {
      sheet_->Add(SheetEnd());
      fine &= Told(*options_.sheet, sheet_->Finish(options_.force), err);
    }
    return fine;
  }

  static fs::path PageFolder(const Options& options) {
    std::error_code error;
    const fs::path page(*options.sheet);
    return fs::absolute(page.parent_path().empty() ? fs::path(".") : page.parent_path(), error).lexically_normal();
  }

 private:
  static bool Told(const std::string& path, const std::string& problem, std::ostream& err) {
    if (problem.empty()) return true;
    err << "error: " << path << ": " << problem << "\n";
    return false;
  }

  const Options& options_;
  std::optional<StreamedFile> report_;
  std::optional<StreamedFile> sheet_;
  fs::path pageFolder_;
  std::size_t count_ = 0;
};

// --sheet with --from-reports: the page of earlier runs, from their reports.
int CombineReports(const Options& options, std::ostream& err) {
  if (const std::string problem = SheetProblem(options); !problem.empty()) {
    err << "trelvik-cli: " << problem << "\n";
    return kExitUsage;
  }
  int status = kExitAllDone;
  std::vector<JsonValue> records;  // small beside a batch's photos: a few hundred bytes each
  for (const std::string& report : options.fromReports) {
    try {
      const std::vector<std::uint8_t> bytes = ReadInputFile(report);
      std::vector<JsonValue> part = ReportRecords(std::string(bytes.begin(), bytes.end()));
      std::move(part.begin(), part.end(), std::back_inserter(records));
    } catch (const FileError& e) {
      err << "error: " << report << ": cannot read: " << e.what() << "\n";
      status = kExitSomeFailed;
    } catch (const JsonError& e) {
      err << "error: " << report << ": not a report: " << e.what() << "\n";
      status = kExitSomeFailed;
    }
  }
  std::string problem;
  try {
    StreamedFile page(*options.sheet);
    page.Add(SheetHead(records.size()));
    const fs::path folder = BatchFiles::PageFolder(options);
    for (std::size_t i = 0; i < records.size(); ++i) page.Add(SheetRow(records[i], i, folder));
    page.Add(SheetEnd());
    problem = page.Finish(options.force);
  } catch (const FileError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    err << "error: " << *options.sheet << ": " << problem << "\n";
    return kExitSomeFailed;
  }
  err << "review page of " << records.size() << " inputs: " << *options.sheet << "\n";
  return status;
}

}  // namespace

int Run(const Options& options, std::ostream& err, bool terminal, const std::atomic<bool>& stop) {
  // Each input's buffers of a hundred kilobytes and more (file bytes, encoded
  // outputs) are mapped and given back whole when freed. Left to itself the
  // allocator raises this threshold after the first such free and carves
  // them from the heap instead, where the small records that outlive each
  // input pin the freed space: memory would then grow with the batch.
  ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
  if (!options.fromReports.empty()) return CombineReports(options, err);
  for (const auto check : {ReportProblem, SheetProblem, PrepareOutputFolder, PrepareThumbnailFolder}) {
    if (const std::string problem = check(options); !problem.empty()) {
      err << "trelvik-cli: " << problem << "\n";
      return kExitUsage;
    }
  }
  const std::vector<Input> inputs = TakeShard(ExpandInputs(options.inputs), options);
  const std::vector<Plan> plans = PlanOutputs(inputs, options);
  if (const std::string clash = ReportClash(options, inputs, plans); !clash.empty()) {
    err << "trelvik-cli: " << clash << "\n";
    return kExitUsage;
  }

  // Planning a large batch builds maps of every path, freed by now; the heap
  // they leave would otherwise stay resident under the photos' memory.
  ::malloc_trim(0);

  std::optional<BatchFiles> files;
  try {
    files.emplace(options, inputs.size());
  } catch (const FileError& e) {
    err << "trelvik-cli: cannot write the report or review page: " << e.what() << "\n";
    return kExitUsage;
  }
  Progress progress(err, terminal, inputs.size());
  RunBatch(inputs, plans, options, progress, stop, [&](Record&& record) { files->Add(record); });
  int status = progress.Failed() > 0 ? kExitSomeFailed : kExitAllDone;
  if (!files->Finish(err)) status = kExitSomeFailed;
  progress.Finish();
  return status;
}

}  // namespace cli
