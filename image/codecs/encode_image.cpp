/*
 * Writes a picture in the format named by a lower-case extension: png, jpg or jpeg, or webp. Any
 * other extension, including an upper-case one, throws CodecError. The overload that takes scratch
 * and out reuses both buffers only for JPEG.
 */
#include "image/codecs/encode_image.h"

#include <string>

#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "image/codecs/webp_codec.h"

namespace image {

std::vector<std::uint8_t> EncodeImage(std::string_view extension, const Surface& surface, int quality,
                                      std::span<const std::uint8_t> iccProfile) {
  if (extension == "png") return EncodePng(surface, iccProfile);
  if (IsJpegExtension(extension)) return EncodeJpeg(surface, quality, iccProfile);
  if (extension == "webp") return EncodeWebp(surface, quality, iccProfile);
  // For example, "tif" gives the message "...extension .tif".
  throw CodecError("no format is written for the extension ." + std::string(extension));
}

void EncodeImage(std::string_view extension, const Surface& surface, int quality,
                 std::span<const std::uint8_t> iccProfile, JpegScratch& scratch, std::vector<std::uint8_t>& out) {
  if (IsJpegExtension(extension)) {
    EncodeJpeg(surface, quality, iccProfile, scratch, out);
  } else {
    // Here out takes over a newly built vector, so the memory it held before is not reused.
    out = EncodeImage(extension, surface, quality, iccProfile);
  }
}

// The match is exact and case-sensitive, so "JPG" is not JPEG here.
bool IsJpegExtension(std::string_view extension) { return extension == "jpg" || extension == "jpeg"; }

}  // namespace image
