#include "image/codecs/decode_image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "image/codecs/exif_orientation.h"
#include "image/codecs/png_metadata.h"
#include "image/codecs/png_codec.h"

namespace image {
namespace {

constexpr std::array<std::uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> data, const std::array<std::uint8_t, N>& signature) {
  return data.size() >= N && std::equal(signature.begin(), signature.end(), data.begin());
}

std::string Megapixels(std::uint64_t pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(pixels) / 1e6);
  return text;
}

void CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
  const std::uint64_t pixels = width * height;
  if (pixels > maxPixels) {
    throw DecodeError("picture of " + std::to_string(width) + " x " + std::to_string(height) + " (" +
                      Megapixels(pixels) + " megapixels) is over the limit of " +
                      Megapixels(maxPixels) + " megapixels");
  }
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
    case ImageFormat::Jpeg: {
      const JpegInfo info = ReadJpegInfo(data);
      CheckSize(static_cast<std::uint64_t>(info.width), static_cast<std::uint64_t>(info.height), maxPixels);
      stored = DecodeJpeg(data, maxPixels, metadata);
      return {ApplyOrientation(std::move(stored), metadata.orientation), std::move(metadata.iccProfile)};
    }
    case ImageFormat::Png: {
      const PngInfo info = ReadPngInfo(data);
      CheckSize(static_cast<std::uint64_t>(info.width), static_cast<std::uint64_t>(info.height), maxPixels);
      stored = DecodePng(data, maxPixels);
      metadata = ReadPngMetadata(data);
      return {ApplyOrientation(std::move(stored), metadata.orientation), std::move(metadata.iccProfile)};
    }
    case ImageFormat::Unknown:
      break;
  }
  throw DecodeError(data.empty() ? "empty file" : "not a JPEG or PNG picture");
}

Surface DecodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  return DecodePhoto(data, maxPixels).surface;
}

}  // namespace image
