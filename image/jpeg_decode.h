#pragma once
// JPEG decoding (baseline and progressive) into a surface, with libjpeg-turbo
// behind its own error handler: a bad file is an exception, never an abort.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "image/surface.h"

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
Surface DecodeJpeg(std::span<const std::uint8_t> data);
JpegInfo ReadJpegInfo(std::span<const std::uint8_t> data);

}  // namespace image
