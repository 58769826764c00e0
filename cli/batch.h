#pragma once
// Runs the inputs on a pool of worker threads. Each worker takes the next
// input in turn; records come back in the order of the inputs whatever the
// order of completion.
#include <atomic>
#include <vector>

#include "cli/inputs.h"
#include "cli/options.h"
#include "cli/output_plan.h"
#include "cli/progress.h"
#include "cli/record.h"

namespace cli {

// Once `stop` is set no further input is started; those left over fail with
// "interrupted".
std::vector<Record> RunBatch(const std::vector<Input>& inputs, const std::vector<Plan>& plans,
                             const Options& options, Progress& progress, const std::atomic<bool>& stop);

}  // namespace cli
