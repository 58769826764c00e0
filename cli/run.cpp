#include "cli/run.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/file_io.h"
#include "cli/inputs.h"
#include "cli/output_plan.h"
#include "cli/progress.h"
#include "cli/report.h"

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

}  // namespace

int Run(const Options& options, std::ostream& err, bool terminal, const std::atomic<bool>& stop) {
  if (const std::string problem = ReportProblem(options); !problem.empty()) {
    err << "trelvik-cli: " << problem << "\n";
    return kExitUsage;
  }
  const std::vector<Input> inputs = ExpandInputs(options.inputs);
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
  progress.Finish();
  return status;
}

}  // namespace cli
