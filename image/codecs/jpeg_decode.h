#pragma once
// JPEG decoding (baseline and progressive) into a surface, with libjpeg-turbo
// behind its own error handler: a bad file is an exception, never an abort.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/exif_orientation.h"
#include "image/codecs/photo_metadata.h"
#include "image/codecs/pixel_limit.h"
#include "image/core/surface.h"

namespace image {

struct JpegInfo {
  int width = 0;
  int height = 0;
  bool progressive = false;
  int components = 0;
};

// Grey pictures decode to colour, and so do CMYK and YCCK ones (either the
// plain or the inverted form that Adobe software writes). Throws CodecError
// with a readable reason. Pictures of more than maxPixels are refused from
// their header, before any pixel memory is reserved.
Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels = kDefaultMaxPixels);
// The same, also reading the EXIF orientation (not applied) and the ICC
// profile. A damaged tag or profile is left out, never an error.
Surface DecodeJpeg(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);
JpegInfo ReadJpegInfo(std::span<const std::uint8_t> data);

}  // namespace image
