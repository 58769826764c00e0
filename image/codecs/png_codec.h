#pragma once
// PNG in and out through libpng's simplified interface, which keeps its own
// error recovery inside the library: a bad file is a CodecError, never an
// abort. Every colour type, bit depth and interlacing decodes to opaque
// 8-bit colour; transparent pixels are laid over white, the background of
// every surface.
#include <cstdint>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/pixel_limit.h"
#include "image/core/surface.h"

namespace image {

struct PngInfo {
  int width = 0;
  int height = 0;
};

// Throws CodecError with a readable reason.
PngInfo ReadPngInfo(std::span<const std::uint8_t> data);
// Refuses pictures of more than maxPixels pixels before reserving memory.
Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels = kDefaultMaxPixels);

// Eight-bit RGB without alpha. Throws CodecError when libpng fails.
std::vector<std::uint8_t> EncodePng(const Surface& surface);

}  // namespace image
