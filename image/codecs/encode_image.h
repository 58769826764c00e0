#pragma once
// Writes a picture in the format its output file's extension names.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/codecs/codec_error.h"
#include "image/codecs/jpeg_encode.h"
#include "image/core/surface.h"

namespace image {

// "png" (lossless; quality unused), "jpg" or "jpeg" (quality 1 to 100),
// "webp" (lossy at quality 1 to 99, lossless at 100); lower case. The ICC
// profile, when one is given, is carried. Throws CodecError, also for an
// extension of no format written here.
std::vector<std::uint8_t> EncodeImage(std::string_view extension, const Surface& surface, int quality,
                                      std::span<const std::uint8_t> iccProfile = {});
// The same into `out`; a JPEG is written in `scratch`, and both keep their
// memory for the next picture.
void EncodeImage(std::string_view extension, const Surface& surface, int quality,
                 std::span<const std::uint8_t> iccProfile, JpegScratch& scratch, std::vector<std::uint8_t>& out);

// Whether the extension names JPEG.
bool IsJpegExtension(std::string_view extension);

}  // namespace image
