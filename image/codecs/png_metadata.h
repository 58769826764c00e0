#pragma once
// A PNG's EXIF orientation (eXIf chunk) and ICC colour profile (iCCP chunk),
// read by walking its chunks; the pixels are libpng's business.
#include <cstdint>
#include <span>

#include "image/codecs/jpeg_decode.h"

namespace image {

// Never fails: a damaged, truncated or oversized chunk is left out, and what
// is wrong with the pixels is for the decoder to say.
PhotoMetadata ReadPngMetadata(std::span<const std::uint8_t> data);

}  // namespace image
