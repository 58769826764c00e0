#include "cli/run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
std::string ReportClash(const Options& options, const std::vector<Input>& inputs,
                        const std::vector<Plan>& plans) {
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
  inputs.erase(std::unique(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path == b.path; }),
               inputs.end());
  std::vector<Input> part;
  for (std::size_t i = static_cast<std::size_t>(options.shardIndex - 1); i < inputs.size();
       i += static_cast<std::size_t>(options.shardCount)) {
    part.push_back(std::move(inputs[i]));
  }
  return part;
}

// Writes the page row by row, complete or not at all. `record(i)` gives the
// i-th record. Empty when fine.
template <typename RecordAt>
std::string WriteSheet(const Options& options, std::size_t count, RecordAt record) {
  std::error_code error;
  const fs::path page(*options.sheet);
  const fs::path folder = fs::absolute(page.parent_path().empty() ? fs::path(".") : page.parent_path(), error)
                              .lexically_normal();
  try {
    PendingFile file(page);
    file.Append(SheetHead(count));
    std::string rows;
    for (std::size_t i = 0; i < count; ++i) {
      rows += SheetRow(record(i), i, folder);
      if (rows.size() > (std::size_t{64} << 10)) {
        file.Append(rows);
        rows.clear();
      }
    }
    file.Append(rows + SheetEnd());
    file.Commit(options.force);
  } catch (const FileError& e) {
    return e.what();
  }
  return {};
}

// --sheet with --from-reports: the page of earlier runs, from their reports.
int CombineReports(const Options& options, std::ostream& err) {
  if (const std::string problem = SheetProblem(options); !problem.empty()) {
    err << "trelvik-cli: " << problem << "\n";
    return kExitUsage;
  }
  int status = kExitAllDone;
  std::vector<JsonValue> records;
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
  if (const std::string problem =
          WriteSheet(options, records.size(), [&](std::size_t i) -> const JsonValue& { return records[i]; });
      !problem.empty()) {
    err << "error: " << *options.sheet << ": " << problem << "\n";
    return kExitSomeFailed;
  }
  err << "review page of " << records.size() << " inputs: " << *options.sheet << "\n";
  return status;
}

}  // namespace

int Run(const Options& options, std::ostream& err, bool terminal, const std::atomic<bool>& stop) {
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

  Progress progress(err, terminal, inputs.size());
  const std::vector<Record> records = RunBatch(inputs, plans, options, progress, stop);
  int status = progress.Failed() > 0 ? kExitSomeFailed : kExitAllDone;

  if (options.report) {
    try {
      const std::string json = ReportJson(records);
      PendingFile file(*options.report, {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
      file.Commit(options.force);
    } catch (const FileError& e) {
      err << "error: " << *options.report << ": " << e.what() << "\n";
      status = kExitSomeFailed;
    }
  }
  if (options.sheet) {
    if (const std::string problem =
            WriteSheet(options, records.size(), [&](std::size_t i) { return RecordValue(records[i]); });
        !problem.empty()) {
      err << "error: " << *options.sheet << ": " << problem << "\n";
      status = kExitSomeFailed;
    }
  }
  progress.Finish();
  return stop ? kExitInterrupted : status;
}

}  // namespace cli
