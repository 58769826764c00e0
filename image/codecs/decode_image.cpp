#include "image/codecs/decode_image.h"

#include <algorithm>
#include <array>
#include <utility>

#include "image/codecs/jpeg_decode.h"
#include "image/codecs/png_codec.h"
#include "image/codecs/png_metadata.h"

namespace image {
namespace {

constexpr std::array<std::uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> data, const std::array<std::uint8_t, N>& signature) {
  return data.size() >= N && std::equal(signature.begin(), signature.end(), data.begin());
}

}  // namespace

ImageFormat SniffFormat(std::span<const std::uint8_t> data) {
  if (StartsWith(data, kJpegSignature)) return ImageFormat::Jpeg;
  if (StartsWith(data, kPngSignature)) return ImageFormat::Png;
  return ImageFormat::Unknown;
}

DecodedImage DecodePhoto(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  PhotoMetadata metadata;
  Surface stored;
  switch (SniffFormat(data)) {
    case ImageFormat::Jpeg:
      stored = DecodeJpeg(data, maxPixels, metadata);
      return {ApplyOrientation(std::move(stored), metadata.orientation), std::move(metadata.iccProfile)};
    case ImageFormat::Png:
      stored = DecodePng(data, maxPixels);
      metadata = ReadPngMetadata(data);
      return {ApplyOrientation(std::move(stored), metadata.orientation), std::move(metadata.iccProfile)};
    case ImageFormat::Unknown: break;
  }
  throw CodecError(data.empty() ? "empty file" : "not a JPEG or PNG picture");
}

Surface DecodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  return DecodePhoto(data, maxPixels).surface;
}

}  // namespace image
