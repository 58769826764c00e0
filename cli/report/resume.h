#pragma once
// --resume: what a run takes over from the stopped run it goes on with,
// besides the outputs that are there (cli/batch/output_plan.h): the right to replace
// that run's report and review page, and the records of the inputs it skips.
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/batch/inputs.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"

namespace cli {

// Whether the file at `path` begins as `head` (the first bytes of a report
// or review page this program writes), whole or cut short (also empty):
// --resume replaces only such a file, so that a name given by mistake
// costs no other file.
bool BeginsAs(const std::filesystem::path& path, std::string_view head);

// The report being replaced (--report) gives each skipped input its record
// when it holds one of that input, done, with the same outputs; the input's
// plan takes it. A report that cannot be read gives none, with a note to
// `err`: the records are then made again.
void TakeEarlierRecords(const Options& options, const std::vector<Input>& inputs, std::vector<Plan>& plans,
                        std::ostream& err);

}  // namespace cli
