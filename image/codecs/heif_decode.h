#pragma once
// HEIF (HEIC, with HEVC inside, as phones write it) and AVIF (AV1 inside)
// through libheif: the primary image, also when it is a grid of tiles.
#include <cstdint>
#include <span>

#include "image/codecs/codec_error.h"
#include "image/codecs/photo_metadata.h"
#include "image/core/surface.h"

namespace image {

// The primary image with its rotation and mirror properties applied, as
// libheif does. The EXIF orientation counts only when the image has neither
// property (the two describe the same turn, which must not be made twice);
// it is read, not applied. The ICC profile is carried; a colour description
// by code points (nclx) other than sRGB's becomes one. Transparent pixels
// are laid over white. Refuses images (a grid's whole size) of more than
// maxPixels from the header. Throws CodecError.
Surface DecodeHeif(std::span<const std::uint8_t> data, std::uint64_t maxPixels, PhotoMetadata& metadata);

}  // namespace image
