#pragma once
// trelvik-cli --corrections FILE with the batch's inputs and options: the
// faces FILE names drawn again about the axes it gives, every other output
// left as it is, and the batch's report (and with --sheet its review page)
// rewritten with those faces' new records, which say "axis_from":
// "corrected".
#include <atomic>
#include <ostream>

#include "cli/command_line/options.h"

namespace cli {

// Returns the exit status: a usage error (the corrections file or the
// report unreadable, the page not one of this program's) before any work;
// 1 when any entry was not applied (each told in one line), 0 when all were.
int RunCorrections(const Options& options, std::ostream& err, const std::atomic<bool>& stop);

}  // namespace cli
