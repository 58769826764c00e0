#pragma once
// Reads a JPEG or PNG picture from its bytes, whatever its file is called:
// the format is told by its signature.
#include <cstdint>
#include <span>

#include "image/codecs/codec_error.h"
#include "image/core/surface.h"

namespace image {

enum class ImageFormat { Jpeg, Png, Unknown };

ImageFormat SniffFormat(std::span<const std::uint8_t> data);

// Grey pictures come out as colour. Pictures of more than maxPixels pixels are
// refused from their header, before any pixel memory is reserved. Throws
// CodecError with a reason fit for a one-line message.
Surface DecodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels);

}  // namespace image
