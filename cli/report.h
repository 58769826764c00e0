#pragma once
// The JSON report: one record per input, in the order of the inputs.
#include <string>
#include <vector>

#include "cli/record.h"

namespace cli {

// {"records": [{"file": ..., "angle": ..., "shift": ..., "side": ...,
//   "score_before": ..., "score_after": ..., "outputs": [...], "error": ...}]}
// Values that an input never reached are null; "error" is null when it
// succeeded. Records of a run with a review page end with "thumbnails":
// {"input": ..., "left": ..., "right": ...}, the paths of its small pictures.
std::string ReportJson(const std::vector<Record>& records);

// The same in pieces, for a report written while the batch runs: the head,
// each record (`first` for the first) and the end (`empty` when none came).
std::string ReportHead();
std::string ReportEntry(const Record& record, bool first);
std::string ReportEnd(bool empty);

// One record's object, as in the report.
std::string RecordJson(const Record& record);

// A JSON string literal, quotes included. Bytes that are not valid UTF-8 (a
// file name may hold any) become U+FFFD, so the report always parses.
std::string JsonString(const std::string& text);

}  // namespace cli
