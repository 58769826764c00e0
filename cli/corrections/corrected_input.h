#pragma once
// One input's corrected faces drawn again at full resolution, each about
// the axis its correction gives, exactly as --rotate and --slide draw it;
// with the batch's --overlay the overlay is drawn again with every face's
// axis, and with --sheet the small pictures of a corrected first face.
// Nothing else of the input is touched.
#include <atomic>
#include <string>
#include <vector>

#include "cli/batch/workspace.h"
#include "cli/command_line/options.h"
#include "cli/corrections/corrections_plan.h"
#include "cli/report/record.h"
#include "cli/report/report_fields.h"

namespace cli {

struct CorrectedFace {
  Correction correction;
  std::string error;  // empty: drawn, and `values` holds what its record now says
  Record values;      // angle, shift, side, score after, outputs, how the axis was found
};

// `record` is the input's record in the batch's report. Never throws: a
// failure is the error of the faces it concerns.
std::vector<CorrectedFace> RedrawCorrected(const InputCorrections& input, const Json& record, const Options& options,
                                           const std::atomic<bool>& stop, Workspace& workspace);

}  // namespace cli
