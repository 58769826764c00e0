#pragma once
// One call of trelvik-cli after its options are parsed: expand the inputs,
// plan the outputs, run the batch, write the report, sum up.
#include <atomic>
#include <ostream>

#include "cli/command_line/options.h"

namespace cli {

inline constexpr int kExitAllDone = 0;
inline constexpr int kExitSomeFailed = 1;

// `err` takes the progress, the error lines and the summary; `terminal` says
// whether it is one. Returns the exit status; a run ended by `stop` counts
// the inputs it did not start as failed, and the caller, who knows the
// signal, reports it instead.
int RunCommand(const Options& options, std::ostream& err, bool terminal, const std::atomic<bool>& stop);

}  // namespace cli
