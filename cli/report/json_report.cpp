#include "cli/report/json_report.h"

#include <utility>

namespace cli {
namespace {

// Deep nesting is refused before it is built: walking it would take as much
// stack as it is deep.
constexpr int kMaxDepth = 200;

// The library's message without its own code ("[json.exception...] ").
std::string Reason(const nlohmann::json::exception& e) {
  const std::string what = e.what();
  const std::size_t code = what.find("] ");
  return what.rfind("[json.exception.", 0) == 0 && code != std::string::npos ? what.substr(code + 2) : what;
}

}  // namespace

Json ParseJson(std::string_view text) {
  const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxDepth) throw JsonError("nested more than " + std::to_string(kMaxDepth) + " deep");
    return true;
  };
  try {
    return Json::parse(text.data(), text.data() + text.size(), limitDepth);
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(Reason(e));
  }
}

namespace {

void CheckRecord(const Json& record, std::size_t index) {
  const std::string which = "record " + std::to_string(index + 1);
  if (!record.is_object()) throw JsonError(which + " is not an object");
  for (const ReportField& f : ReportFields()) {
    if (!f.required) continue;
    const auto member = record.find(std::string(f.name));
    if (member == record.end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
      throw JsonError(which + " has no \"" + std::string(f.name) + "\"");
    }
  }
}

}  // namespace

std::string ReportHead() { return "{\n  \"records\": ["; }

std::string ReportEntry(const Json& record, bool first) {
  // Every string of a record is valid UTF-8 already; the replacement only
  // guards against a string that slipped through.
  return (first ? "\n    " : ",\n    ") + record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ReportEnd(bool empty) { return empty ? "]\n}\n" : "\n  ]\n}\n"; }

std::vector<Json> ReportRecords(std::string_view text) {
  Json report = ParseJson(text);
  const auto list = report.find("records");
  if (list == report.end() || !list->is_array()) throw JsonError("no \"records\" list");
  std::vector<Json> records;
  records.reserve(list->size());
  for (Json& record : *list) {
    CheckRecord(record, records.size());
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace cli
