#pragma once
// JPEG encoding of a surface with libjpeg-turbo: JFIF, YCbCr with 4:2:0
// chroma, optimised Huffman tables.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "image/core/surface.h"

namespace image {

class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// quality 1 (smallest) to 100 (best); the ICC colour profile, when one is
// given, goes into APP2 segments. Throws EncodeError.
std::vector<std::uint8_t> EncodeJpeg(const Surface& surface, int quality, bool progressive = false,
                                     std::span<const std::uint8_t> iccProfile = {});

}  // namespace image
