/*
 * With --resume and a report, fills each skipped input's plan with its record from the report
 * being replaced. Skipped plans are looked up by input path, the old report is read and parsed,
 * and each record that converts back is attached when it matches. A report that cannot be read or
 * parsed gives a note, and those records are made again.
 */
#include "cli/report/resume.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "cli/batch/file_io.h"
#include "cli/command_line/safe_text.h"
#include "cli/report/json_report.h"

namespace cli {

namespace fs = std::filesystem;

bool BeginsAs(const fs::path& path, std::string_view head) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string start(head.size(), '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  // A file shorter than `head` still matches when its bytes start `head`; an empty file matches.
  start.resize(static_cast<std::size_t>(file.gcount()));
  return head.substr(0, start.size()) == start;
}

void TakeEarlierRecords(const Options& options, const std::vector<Input>& inputs, std::vector<Plan>& plans,
                        std::ostream& err) {
  if (!options.resume || !options.report) return;
  std::map<std::string, Plan*> skipped;  // by the input's path as given
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // emplace keeps the first plan when two inputs share a path.
    if (plans[i].Skipped()) skipped.emplace(inputs[i].path, &plans[i]);
  }
  std::error_code error;
  if (skipped.empty() || !fs::exists(*options.report, error)) return;
  std::vector<Json> records;
  try {
    const std::vector<std::uint8_t> bytes = ReadInputFile(*options.report);
    records = ReportRecords({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  } catch (const std::exception& e) {
    err << "note: " << TerminalName(*options.report) << ": its records are not used (" << TerminalText(e.what())
        << "); those of the inputs skipped are made again\n";
    return;
  }
  for (const Json& json : records) {
    Record record;
    try {
      record = RecordFromJson(json);
    } catch (const nlohmann::json::exception&) {
      continue;  // made again
    }
    const auto input = skipped.find(record.file);
    // Only a successful record whose outputs equal the plan's `done` list stands in for the work.
    if (input == skipped.end() || record.Failed() || record.outputs != input->second->done) continue;
    input->second->earlier = std::make_shared<const Record>(std::move(record));
  }
}

}  // namespace cli
