#pragma once
// The JSON report: one record per input (report_fields.h), in the order of
// the inputs, each on a line of its own:
//   {
//     "records": [
//       {"file": "a.jpg", "angle": -12.25, ...},
//       {"file": "b.jpg", "angle": null, ...}
//     ]
//   }
// Written in pieces while the batch runs, and read back whole for a review
// page of earlier runs (--from-reports).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/report_fields.h"

namespace cli {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The head, each record (`first` for the first) and the end (`empty` when
// none came).
std::string ReportHead();
std::string ReportEntry(const Json& record, bool first);
std::string ReportEnd(bool empty);

// Any JSON text, nested at most 200 deep. Throws JsonError, saying where,
// when it is not JSON.
Json ParseJson(std::string_view text);

// The records of one report, in order. Throws JsonError, saying where, when
// the text is not JSON (RFC 8259, nested at most 200 deep) or not a report:
// no "records" list, or a record without the fields every record has.
std::vector<Json> ReportRecords(std::string_view text);

}  // namespace cli
