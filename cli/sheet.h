#pragma once
// The review page of a batch (--sheet): one self-contained HTML file with a
// row per input (small pictures of the photo with its axis and of the two
// results, the values, scores and any error or warning), a sort by score and
// a filter for failures and warnings. It loads nothing from the network; the
// small pictures lie in a folder of their own beside it and load lazily.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/json_value.h"
#include "cli/record.h"

namespace cli {

// A record as the report writes it, read back: live runs and combined
// reports make their pages from the same form.
JsonValue RecordValue(const Record& record);

// The records of one JSON report. Throws JsonError when it is not one.
std::vector<JsonValue> ReportRecords(const std::string& json);

// The page in three parts, so that a large batch never has the whole page in
// memory: the head, one row per record (paths relative to the working folder
// or absolute; links made relative to `pageFolder`, an absolute folder), and
// the end.
std::string SheetHead(std::size_t inputs);
std::string SheetRow(const JsonValue& record, std::size_t index, const std::filesystem::path& pageFolder);
std::string SheetEnd();

}  // namespace cli
