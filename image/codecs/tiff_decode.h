#pragma once
// TIFF in through libtiff, as scanners, raw converters and scientific tools
// write it: integer samples of 1, 2, 4, 8 or 16 bits (RGB, grey, palette,
// CMYK or YCbCr), 12-bit and 32-bit floating-point grey or RGB, CIELab; in strips
// or tiles; any compression libtiff reads. The first page is read; pages of
// other samples are refused with a message naming them.
#include <cstdint>
#include <span>

#include "image/codecs/codec_error.h"
#include "image/codecs/photo_metadata.h"
#include "image/core/surface.h"

namespace image {

// The first page as stored (its Orientation tag read, not applied), with its
// ICC profile; transparent pixels laid over white, deeper samples rounded to
// 8 bits, floating-point ones from 0..1 (clamped), CIELab converted to sRGB. Refuses pages of more than maxPixels from
// their header. Throws CodecError.
Surface DecodeTiff(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);

}  // namespace image
