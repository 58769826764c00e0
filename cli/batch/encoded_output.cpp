/*
 * Names one input's written-aside outputs from last to first, and lists in the record each output
 * that was named, also when a later one fails.
 */
#include "cli/batch/encoded_output.h"

namespace cli {

void CommitOutputs(std::vector<EncodedOutput>& outputs, const std::atomic<bool>& stop, bool overwrite, Record& record) {
  if (stop) throw InputError("interrupted");
  std::size_t named = 0;
  try {
    // `named` counts the commits that succeeded, so if outputs[1] of three fails, named is 1 and
    // only outputs[2] is listed.
    for (auto output = outputs.rbegin(); output != outputs.rend(); ++output, ++named) {
      try {
        output->file.Commit(overwrite);
      } catch (const FileError& e) {
        throw InputError("output " + output->file.Target().string() + " " + e.what());
      }
    }
  } catch (...) {
    // The record lists what was written, in the order of the outputs.
    for (std::size_t i = outputs.size() - named; i < outputs.size(); ++i) {
      record.OfFace(outputs[i].face).outputs.push_back(outputs[i].file.Target().string());
    }
    throw;
  }
  for (const EncodedOutput& output : outputs) {
    record.OfFace(output.face).outputs.push_back(output.file.Target().string());
  }
}

}  // namespace cli
