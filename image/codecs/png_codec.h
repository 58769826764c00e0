#pragma once
// PNG in through libpng behind its own error handler (png_decode.cpp): a bad
// file is a CodecError, never an abort; out through a writer of our own over
// libdeflate (png_encode.cpp). Every colour type, bit depth (16-bit samples
// rounded to 8) and interlacing decodes to opaque 8-bit colour; transparent
// pixels, also those of a palette's or a grey picture's tRNS, are laid over
// white, the background of every surface.
#include <cstdint>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/photo_metadata.h"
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
// The same, also reading the ICC profile (iCCP) and the EXIF orientation
// (eXIf, before or after the pixels; not applied). A damaged chunk is left
// out, never an error.
Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);

// Eight-bit RGB without alpha, with the ICC colour profile when one is given.
// Throws CodecError.
std::vector<std::uint8_t> EncodePng(const Surface& surface, std::span<const std::uint8_t> iccProfile = {});

}  // namespace image
