#pragma once
// WebP in and out through libwebp. Lossy, lossless and with alpha, still or
// animated (the first frame, on its canvas); the EXIF orientation and the
// ICC profile come from the container's EXIF and ICCP chunks.
#include <cstdint>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/photo_metadata.h"
#include "image/core/surface.h"

namespace image {

// The picture as stored (orientation read, not applied), transparent pixels
// laid over white. Refuses canvases of more than maxPixels from the header.
// Throws CodecError.
Surface DecodeWebp(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);

// Lossy at quality 1 to 99, lossless at 100 (every pixel reads back as
// written); the ICC profile, when one is given, goes into an ICCP chunk.
// Throws CodecError.
std::vector<std::uint8_t> EncodeWebp(const Surface& surface, int quality,
                                     std::span<const std::uint8_t> iccProfile = {});

}  // namespace image
