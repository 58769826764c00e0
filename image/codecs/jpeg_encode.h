#pragma once
// JPEG encoding of a surface with libjpeg-turbo: JFIF, YCbCr with 4:2:0
// chroma, optimised Huffman tables.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "image/core/surface.h"

namespace image {

class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// quality 1 (smallest) to 100 (best). Throws EncodeError.
std::vector<std::uint8_t> EncodeJpeg(const Surface& surface, int quality, bool progressive = false);

}  // namespace image
