#pragma once
// What every step of one input reads (its plan, the options, the stop flag)
// and the worker's buffers, reused from one input to the next.
#include <atomic>
#include <exception>
#include <new>
#include <span>
#include <string>

#include "cli/batch/file_io.h"
#include "cli/batch/input_error.h"
#include "cli/batch/output_plan.h"
#include "cli/batch/workspace.h"
#include "cli/command_line/options.h"
#include "cli/report/record.h"

namespace cli {

struct InputJob {
  const Plan& plan;
  const Options& options;
  const std::atomic<bool>& stop;
  Workspace& workspace;
};

// The input file's bytes, in the worker's buffer. Throws InputError.
inline std::span<const std::uint8_t> ReadInput(const std::string& path, Workspace& workspace) {
  try {
    return ReadInputFile(path, workspace.file);
  } catch (const FileError& e) {
    throw InputError(std::string("cannot read: ") + e.what());
  }
}

// Runs `step`, and puts any failure of it in the record's error instead.
template <typename Step>
void RecordFailures(Record& record, Step&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    record.error = "out of memory";
  } catch (const std::exception& e) {
    record.error = e.what();
  }
}

}  // namespace cli
