#pragma once
// An output encoded and written aside, waiting for its name once every output
// of its input is complete.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "cli/file_io.h"
#include "cli/input_error.h"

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

}  // namespace cli
