// Fuzz target: a corrections file, written by the review page or any other
// tool, read and checked against a small batch. Any bytes must give entries,
// refused entries with their reasons, or a JsonError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cli/corrections/corrections_file.h"
#include "cli/corrections/corrections_plan.h"
#include "cli/report/json_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<cli::Json> records = cli::ReportRecords(R"({"records": [
    {"file": "a.jpg", "error": null, "face": null},
    {"file": "g.jpg", "error": null, "face": {}, "other_faces": [{"file": "g.jpg"}]},
    {"file": "x.jpg", "error": "cannot decode"}]})");
  static const std::vector<cli::Input> inputs = {{"a.jpg", {}}, {"g.jpg", {}}, {"x.jpg", {}}};
  try {
    const cli::CorrectionsFile file =
        cli::ParseCorrections(std::string_view(reinterpret_cast<const char*>(data), size));
    const cli::CorrectionsPlan plan = cli::PlanCorrections(file.corrections, records, inputs);
    for (const cli::EntryProblem& problem : plan.problems) cli::EntryName(problem);
    for (const cli::EntryProblem& problem : file.problems) cli::EntryName(problem);
  } catch (const cli::JsonError&) {
  }
  return 0;
}
