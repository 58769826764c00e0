#pragma once
// The well-formed corrections checked against the batch they correct: each
// names an input given to this run and recorded, done, in the batch's
// report, and one of that record's faces; a face named by two entries with
// different values is corrected by neither. The corrections that stand are
// grouped by input, so that each photo is read once.
#include <cstddef>
#include <string>
#include <vector>

#include "cli/batch/inputs.h"
#include "cli/corrections/corrections_file.h"
#include "cli/report/report_fields.h"

namespace cli {

struct InputCorrections {
  std::size_t record = 0;               // among the report's records
  std::vector<Correction> corrections;  // one per face, by face
};

struct CorrectionsPlan {
  std::vector<InputCorrections> inputs;  // in the report's order
  std::vector<EntryProblem> problems;    // in the file's order
};

// How many faces a record has outputs for: its own and its other faces.
std::size_t FacesOf(const Json& record);

CorrectionsPlan PlanCorrections(const std::vector<Correction>& corrections, const std::vector<Json>& records,
                                const std::vector<Input>& inputs);

}  // namespace cli
