#pragma once
// Reads a JPEG or PNG picture from its bytes, whatever its file is called:
// the format is told by its signature.
#include <cstdint>
#include <span>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/core/surface.h"

namespace image {

enum class ImageFormat { Jpeg, Png, Unknown };

ImageFormat SniffFormat(std::span<const std::uint8_t> data);

// A photo as it is to be seen, and the colour profile its outputs carry on.
struct DecodedImage {
  Surface surface;
  std::vector<std::uint8_t> iccProfile;  // empty when the file has none
};

// Grey and CMYK pictures come out as colour, turned upright as their EXIF
// orientation says. Pictures of more than maxPixels pixels are refused from
// their header, before any pixel memory is reserved. Throws CodecError with a
// reason fit for a one-line message.
DecodedImage DecodePhoto(std::span<const std::uint8_t> data, std::uint64_t maxPixels);
// The same, pixels only.
Surface DecodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels);

}  // namespace image
