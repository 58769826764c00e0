#pragma once
// TIFF in through libtiff, as scanners and raw converters write it: 8 or 16
// bits per sample; RGB, grey, palette, CMYK or YCbCr; in strips or tiles;
// any compression libtiff reads. The first page is read.
#include <cstdint>
#include <span>

#include "image/codecs/codec_error.h"
#include "image/codecs/photo_metadata.h"
#include "image/core/surface.h"

namespace image {

// The first page as stored (its Orientation tag read, not applied), with its
// ICC profile; transparent pixels laid over white, 16-bit samples rounded to
// 8. Refuses pages of more than maxPixels from their header. Throws
// CodecError.
Surface DecodeTiff(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);

}  // namespace image
