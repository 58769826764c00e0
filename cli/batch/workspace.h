#pragma once
// What one worker of a batch keeps from one input to the next, so that its
// memory is faulted in once rather than for every photo: the file's bytes,
// the JPEG writers' scratch and the encoded output. Its buffers grow to the
// largest input's needs and stay. (Surfaces need nothing here: the
// program's allocator reuses their freed memory; see image/memory/.)
#include <array>
#include <cstdint>
#include <vector>

#include "image/codecs/jpeg_encode.h"

namespace cli {

struct Workspace {
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> encoded;
  // One per output written at once: the left and right results and the
  // modified photo.
  std::array<image::JpegScratch, 3> jpeg;
};

}  // namespace cli
