#pragma once
// Runs the inputs on a pool of worker threads. Each worker takes the next
// input in turn; records come back in the order of the inputs whatever the
// order of completion.
#include <atomic>
#include <functional>
#include <vector>

#include "cli/batch/inputs.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"
#include "cli/command_line/progress.h"
#include "cli/report/record.h"

namespace cli {

// Takes each record in the order of the inputs, as soon as it and all before
// it are done; called by one thread at a time.
using RecordSink = std::function<void(Record&&)>;

// Once `stop` is set no further input is started; those left over fail with
// "interrupted" (but for those --resume skips, which need no work unless
// their records are made again). With a sink the records go to it, and only those that are
// needed to wait for an earlier input are held (the result is empty), so a
// long batch keeps nothing per input.
std::vector<Record> RunBatch(const std::vector<Input>& inputs, const std::vector<Plan>& plans, const Options& options,
                             Progress& progress, const std::atomic<bool>& stop, const RecordSink& sink = {});

}  // namespace cli
