#pragma once
// One input from file to outputs: read, decode, find or take the angle and
// shift, draw the modified photo and the results, encode, write.
#include <atomic>

#include "cli/batch/inputs.h"
#include "cli/batch/output_plan.h"
#include "cli/batch/workspace.h"
#include "cli/command_line/options.h"
#include "cli/report/record.h"

namespace cli {

// Never throws: every failure ends up in the record's error. When `stop` is
// set before the outputs are committed, nothing is written. The workspace is
// the worker's, reused from one input to the next.
Record ProcessInput(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop,
                    Workspace& workspace);

}  // namespace cli
