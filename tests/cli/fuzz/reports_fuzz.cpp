// Fuzz target: a report read back for a combined review page, or by
// --resume for the records of the inputs it skips. Any bytes must give
// records or a JsonError, and every record a page row and a Record or a
// json exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cli/report/json_report.h"
#include "cli/report/review_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::vector<cli::Json> records =
        cli::ReportRecords(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < records.size(); ++i) {
      cli::ReviewPageRow(records[i], i, "/pages");
      try {
        cli::RecordJson(cli::RecordFromJson(records[i]));
      } catch (const nlohmann::json::exception&) {
      }
    }
  } catch (const cli::JsonError&) {
  }
  return 0;
}
