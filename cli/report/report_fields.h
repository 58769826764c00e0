#pragma once
// The report's fields, declared once: each field's name in a record, how its
// value comes from a Record and goes back into one, how its numbers are
// written and where the review page shows it. The report's writer, its
// reader (--from-reports, and --resume's records of the inputs it skips) and
// the page follow from this table, so a new field is one more entry in it.
//
// A record is a JSON object whose strings are all valid UTF-8. A field that
// holds file names keeps them exactly: when a name is not valid UTF-8, the
// field shows it readable (each stray byte as U+FFFD) and a member NAME_bytes
// of the same shape follows it, each name percent-encoded (cli/command_line/safe_text.h).
#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

#include "cli/report/record.h"

namespace cli {

// Keeps the members in the order written.
using Json = nlohmann::ordered_json;

// Where the review page shows a field.
enum class OnPage {
  Own,     // in a place of its own: a column, a picture, the row's state
  Notes,   // among the row's notes, as "name value"
  Hidden,  // nowhere
};

struct ReportField {
  std::string_view name;
  // The record's value; a discarded value (Json::value_t::discarded) leaves
  // the member out of the record.
  Json (*value)(const Record&);
  // Sets the field in a Record from its value in a report (exact names for a
  // field of names), so that --resume can take the records of the inputs it
  // skips from the report it replaces; nullptr: each run makes its own.
  // Throws nlohmann::json::exception on a value of the wrong type.
  void (*restore)(const Json& value, Record& record) = nullptr;
  OnPage onPage = OnPage::Notes;
  // printf form of its numbers, also of those inside it: the report holds
  // the value as written so, the page shows it so. nullptr: as they are.
  const char* numbers = nullptr;
  bool names = false;     // holds file names (a string, a list or an object of them)
  bool required = false;  // a record read back without it (as a string) is no record
};

// The names the review page finds its own fields by.
namespace field {
inline constexpr std::string_view kFile = "file";
inline constexpr std::string_view kAngle = "angle";
inline constexpr std::string_view kShift = "shift";
inline constexpr std::string_view kScoreBefore = "score_before";
inline constexpr std::string_view kScoreAfter = "score_after";
inline constexpr std::string_view kOutputs = "outputs";
inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kSkipped = "skipped";
inline constexpr std::string_view kWarning = "warning";
inline constexpr std::string_view kThumbnails = "thumbnails";
}  // namespace field

// In the order they stand in a record.
std::span<const ReportField> ReportFields();
// The field of that name, or the field whose exact names a member of that
// name holds ("file_bytes" gives "file", with `exactNames` set); nullptr
// for a name the table does not know.
const ReportField* FindReportField(std::string_view name, bool* exactNames = nullptr);

// The printf form in which the field of that name, or the face's member of
// that name ("score", "roll", ...), writes its numbers; nullptr for one that
// writes them as they are, or a name neither knows.
const char* NumbersNamed(std::string_view name);

// One record's object.
Json RecordJson(const Record& record);

// The Record a record was written from, as far as the report holds it (not
// its small pictures, nor the note that went only to the terminal). Throws
// nlohmann::json::exception when a field's value has the wrong type.
Record RecordFromJson(const Json& record);

// A field's names as they were given: from NAME_bytes where the record has
// it, else as they stand. The result may hold strings that are not UTF-8.
Json ExactNames(const Json& record, std::string_view name);

// A number as the field of that name writes it (integers as they are).
std::string NumberText(const Json& number, const char* numbers);

}  // namespace cli
