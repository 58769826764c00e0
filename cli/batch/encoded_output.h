#pragma once
// An output encoded and written aside, waiting for its name once every output
// of its input is complete.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "cli/batch/file_io.h"
#include "cli/batch/input_error.h"
#include "cli/report/record.h"

namespace cli {

struct EncodedOutput {
  PendingFile file;
  std::size_t face;  // whose record lists it: 0 for the input's own, k for the (k + 1)-th face's
};

// The bytes written to a temporary file beside `path`. Throws InputError
// naming the output.
inline EncodedOutput WriteAside(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                std::size_t face) {
  try {
    return {PendingFile(path, bytes), face};
  } catch (const FileError& e) {
    throw InputError(path.string() + ": " + e.what());
  }
}

// Names the outputs of one input, once all of them are complete, the input's
// first output last: with --resume, an input whose outputs are all there is
// whole, and with --faces all the first face's outputs stand for those of
// every further face (output_plan.h). Once the first is named, the rest
// follow, so that a stop leaves an input whole or without outputs wherever
// it can. `overwrite`: an existing file of an output's name is replaced.
// The record lists what was named; throws InputError naming the output that
// could not be.
void CommitOutputs(std::vector<EncodedOutput>& outputs, const std::atomic<bool>& stop, bool overwrite, Record& record);

}  // namespace cli
