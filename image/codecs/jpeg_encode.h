#pragma once
// JPEG encoding of a surface with libjpeg-turbo: JFIF, YCbCr with 4:2:0
// chroma, optimised Huffman tables.
#include <cstdint>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/core/surface.h"

namespace image {

// quality 1 (smallest) to 100 (best). Throws CodecError.
std::vector<std::uint8_t> EncodeJpeg(const Surface& surface, int quality);

}  // namespace image
