#pragma once
// JPEG decoding (baseline and progressive) into a surface, with libjpeg-turbo
// behind its own error handler: a bad file is an exception, never an abort.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "image/core/surface.h"

namespace image {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JpegInfo {
  int width = 0;
  int height = 0;
  bool progressive = false;
  int components = 0;
};

// Grey pictures decode to colour. Throws DecodeError with a readable reason.
// Pictures of more than maxPixels are refused from their header, before any
// pixel memory is reserved. The default is far beyond any picture the program
// carries and small enough that a forged header cannot make it reserve
// gigabytes before the first scan line fails.
inline constexpr std::uint64_t kDefaultMaxJpegPixels = std::uint64_t{1} << 26;
Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels = kDefaultMaxJpegPixels);
JpegInfo ReadJpegInfo(std::span<const std::uint8_t> data);

}  // namespace image
