#pragma once
// Reads a picture from its bytes, whatever its file is called: the format is
// told by its signature. JPEG, PNG, HEIF/HEIC and AVIF, WebP, TIFF.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/core/surface.h"

namespace image {

enum class ImageFormat { Jpeg, Png, Heif, Webp, Tiff, Unknown };

ImageFormat SniffFormat(std::span<const std::uint8_t> data);

// A photo as it is to be seen, and the colour profile its outputs carry on.
struct DecodedImage {
  Surface surface;
  std::vector<std::uint8_t> iccProfile;  // empty when the file has none
  // How the file was read, when the user should know (the first frame of an
  // animation, the first page of several); empty otherwise.
  std::string note;
};

// Grey, palette and CMYK pictures come out as colour, 16-bit samples rounded
// to 8, transparent pixels laid over white, turned upright as the file's
// orientation says. Pictures of more than maxPixels pixels are refused from
// their header, before any pixel memory is reserved. Throws CodecError with a
// reason fit for a one-line message.
DecodedImage DecodePhoto(std::span<const std::uint8_t> data, std::uint64_t maxPixels);
// The same, pixels only.
Surface DecodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels);

}  // namespace image
