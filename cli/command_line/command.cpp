#include "cli/command_line/command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/batch/batch.h"
#include "cli/batch/file_io.h"
#include "cli/batch/inputs.h"
#include "cli/batch/output_plan.h"
#include "cli/batch/thumbnails.h"
#include "cli/command_line/progress.h"
#include "cli/command_line/safe_text.h"
#include "cli/corrections/apply_corrections.h"
#include "cli/report/json_report.h"
#include "cli/report/report_page_writer.h"
#include "cli/report/resume.h"
#include "cli/report/review_page.h"
#include "cli/report/streamed_file.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// A report or page that exists is replaced with --force, and with --resume
// when this program wrote it (it begins as `head`). Empty when fine.
std::string ExistingProblem(const Options& options, const fs::path& path, const std::string& what,
                            std::string_view head) {
  std::error_code error;
  if (options.force || !fs::exists(fs::symlink_status(path, error))) return {};
  if (!options.resume) return what + " " + path.string() + " exists (use --force to overwrite)";
  if (BeginsAs(path, head)) return {};
  return what + " " + path.string() + " exists and is not a " + what + " of trelvik-cli (--resume replaces only those)";
}

// The report is checked before any work, so that a long batch does not end
// with nowhere to put its report. Empty when fine.
std::string ReportProblem(const Options& options) {
  if (!options.report) return {};
  const fs::path path(*options.report);
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "report folder '" + folder.string() + "' does not exist";
  if (fs::is_directory(path, error)) return "report " + path.string() + " is a folder";
  return ExistingProblem(options, path, "report", ReportHead());
}

// Even with --force or --resume, neither the report nor the review page
// replaces an input or an output of the same call.
std::string BatchFileClash(const Options& options, const std::vector<Input>& inputs, const std::vector<Plan>& plans) {
  for (const auto& [file, what] : {std::pair{options.report, "report "}, std::pair{options.sheet, "review page "}}) {
    if (!file) continue;
    const fs::path identity = FileIdentity(*file);
    for (const Input& input : inputs) {
      if (FileIdentity(input.path) == identity) return what + *file + " would overwrite an input";
    }
    for (const Plan& plan : plans) {
      for (const PlannedOutput& output : plan.outputs) {
        if (FileIdentity(output.path) == identity) return what + *file + " is also an output";
      }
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
  if (std::string problem = ExistingProblem(options, path, "review page", ReviewPageStart()); !problem.empty()) {
    return problem;
  }
  if (options.report && FileIdentity(*options.report) == FileIdentity(path)) {
    return "the review page and the report are the same file";
  }
  const fs::path thumbs = ThumbnailFolder(path);
  if (fs::exists(fs::symlink_status(thumbs, error)) && !fs::is_directory(thumbs, error)) {
    // Built in steps: GCC 12 warns, wrongly, about the chain of + here.
    std::string problem(1, '\'');
    problem += thumbs.string();
    problem += "' (for the review page's pictures) exists and is not a folder";
    return problem;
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

// --sheet with --from-reports: the page of earlier runs, from their reports.
int MakePageFromReports(const Options& options, std::ostream& err) {
  if (const std::string problem = SheetProblem(options); !problem.empty()) {
    err << "trelvik-cli: " << TerminalText(problem) << "\n";
    return kExitUsage;
  }
  int status = kExitAllDone;
  std::vector<Json> records;  // small beside a batch's photos: a few hundred bytes each
  for (const std::string& report : options.fromReports) {
    try {
      const std::vector<std::uint8_t> bytes = ReadInputFile(report);
      std::vector<Json> part = ReportRecords({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
      std::move(part.begin(), part.end(), std::back_inserter(records));
    } catch (const FileError& e) {
      err << "error: " << TerminalName(report) << ": cannot read: " << TerminalText(e.what()) << "\n";
      status = kExitSomeFailed;
    } catch (const JsonError& e) {
      err << "error: " << TerminalName(report) << ": not a report: " << TerminalText(e.what()) << "\n";
      status = kExitSomeFailed;
    }
  }
  std::string problem;
  try {
    StreamedFile page(*options.sheet);
    page.Add(ReviewPageHead(records.size()));
    const fs::path folder = PageFolder(options);
    for (std::size_t i = 0; i < records.size(); ++i) page.Add(ReviewPageRow(records[i], i, folder));
    page.Add(ReviewPageEnd());
    problem = page.Finish(options.force);
  } catch (const FileError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    err << "error: " << TerminalName(*options.sheet) << ": " << TerminalText(problem) << "\n";
    return kExitSomeFailed;
  }
  err << "review page of " << records.size() << " inputs: " << TerminalName(*options.sheet) << "\n";
  return status;
}

}  // namespace

int RunCommand(const Options& options, std::ostream& err, bool terminal, const std::atomic<bool>& stop) {
  if (!options.fromReports.empty()) return MakePageFromReports(options, err);
  if (options.corrections) return RunCorrections(options, err, stop);
  for (const auto check : {ReportProblem, SheetProblem, PrepareOutputFolder, PrepareThumbnailFolder}) {
    if (const std::string problem = check(options); !problem.empty()) {
      err << "trelvik-cli: " << TerminalText(problem) << "\n";
      return kExitUsage;
    }
  }
  const std::vector<Input> inputs = TakeShard(ExpandInputs(options.inputs), options);
  std::vector<Plan> plans = PlanOutputs(inputs, options);
  if (const std::string clash = BatchFileClash(options, inputs, plans); !clash.empty()) {
    err << "trelvik-cli: " << TerminalText(clash) << "\n";
    return kExitUsage;
  }
  TakeEarlierRecords(options, inputs, plans, err);

  std::optional<ReportPageWriter> files;
  try {
    files.emplace(options, inputs.size());
  } catch (const FileError& e) {
    err << "trelvik-cli: cannot write the report or review page: " << TerminalText(e.what()) << "\n";
    return kExitUsage;
  }
  // The page's editor draws with it; written once every check has passed.
  if (options.sheet) {
    if (const std::string problem = WriteWebCore(ThumbnailFolder(*options.sheet)); !problem.empty()) {
      err << "trelvik-cli: " << TerminalText(problem) << "\n";
      return kExitUsage;
    }
  }
  Progress progress(err, terminal, inputs.size());
  RunBatch(inputs, plans, options, progress, stop, [&](Record&& record) { files->Add(record); });
  int status = progress.Failed() > 0 ? kExitSomeFailed : kExitAllDone;
  if (!files->Finish(err)) status = kExitSomeFailed;
  progress.Finish();
  return status;
}

}  // namespace cli
