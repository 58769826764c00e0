/*
 * Finds a picture's format from its leading bytes and decodes it upright. SniffFormat tries the
 * signatures in a fixed order (JPEG, PNG, WebP, TIFF, then HEIF) and returns the first match.
 * DecodePhoto sends the bytes to that format's decoder. JPEG comes back already turned. Each other
 * format goes through Upright, which applies the orientation its decoder reports. Unknown or empty
 * input throws CodecError, and DecodeImage keeps only the pixels.
 */
#include "image/codecs/decode_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "image/codecs/heif_decode.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/png_codec.h"
#include "image/codecs/tiff_decode.h"
#include "image/codecs/webp_codec.h"

namespace image {
namespace {

constexpr std::array<std::uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> data, const std::array<std::uint8_t, N>& signature) {
  // The length test runs first, so std::equal never reads past the end; input shorter than the
  // signature is no match.
  return data.size() >= N && std::equal(signature.begin(), signature.end(), data.begin());
}

bool Holds(std::span<const std::uint8_t> data, std::size_t at, std::string_view text) {
  // Comparing bytes at an offset is only done once the data is known to reach that far.
  return data.size() >= at + text.size() && std::memcmp(data.data() + at, text.data(), text.size()) == 0;
}

// Classic and big TIFF, either byte order.
bool IsTiff(std::span<const std::uint8_t> data) {
  return data.size() >= 4 && ((Holds(data, 0, "II") && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
                              (Holds(data, 0, "MM") && data[2] == 0 && (data[3] == 42 || data[3] == 43)));
}

// An ISO base media file whose 'ftyp' box names a HEIF or AVIF brand among
// its major and compatible brands (a video's does not).
bool IsHeif(std::span<const std::uint8_t> data) {
  // The 16 bytes guarantee the box's size, type, major brand and minor version are present.
  if (!Holds(data, 4, "ftyp") || data.size() < 16) return false;
  // The box's declared size is read big-endian from the first four bytes and clamped to the data,
  // so the brand scan stays inside both; a declared size under 12 scans no brand at all.
  const std::size_t size = std::min<std::size_t>(
      data.size(), std::size_t{data[0]} << 24 | std::size_t{data[1]} << 16 | std::size_t{data[2]} << 8 | data[3]);
  static constexpr std::string_view kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                                                 "mif1", "mif2", "msf1", "miaf", "avif", "avis", "avio"};
  // The major brand at 8, the minor version at 12, compatible brands from 16.
  for (std::size_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {
    for (const std::string_view brand : kBrands) {
      if (Holds(data, at, brand)) return true;
    }
  }
  return false;
}

// Formats other than JPEG hand over the stored picture and what to do with it.
template <typename Decode>
DecodedImage Upright(std::span<const std::uint8_t> data, std::uint64_t maxPixels, const Decode& decode) {
  PhotoMetadata metadata;
  // The decoder fills metadata as it reads, so its orientation, profile and note are only known
  // after this call.
  Surface stored = decode(data, maxPixels, metadata);
  // Only formats routed here are turned, so each picture is turned exactly once.
  return {ApplyOrientation(std::move(stored), metadata.orientation), std::move(metadata.iccProfile),
          std::move(metadata.note)};
}

}  // namespace

ImageFormat SniffFormat(std::span<const std::uint8_t> data) {
  if (StartsWith(data, kJpegSignature)) return ImageFormat::Jpeg;
  if (StartsWith(data, kPngSignature)) return ImageFormat::Png;
  if (Holds(data, 0, "RIFF") && Holds(data, 8, "WEBP")) return ImageFormat::Webp;
  if (IsTiff(data)) return ImageFormat::Tiff;
  if (IsHeif(data)) return ImageFormat::Heif;
  return ImageFormat::Unknown;
}

DecodedImage DecodePhoto(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  using Decoder = Surface (*)(std::span<const std::uint8_t>, std::uint64_t, PhotoMetadata&);
  switch (SniffFormat(data)) {
    case ImageFormat::Jpeg: {
      // Turned while it decodes.
      PhotoMetadata metadata;
      // This decoder already applies the orientation itself; passing it through Upright would turn
      // the picture a second time.
      Surface upright = DecodeJpeg(data, maxPixels, metadata);
      return {std::move(upright), std::move(metadata.iccProfile), std::move(metadata.note)};
    }
    // The cast fixes Upright's Decode parameter as this exact function pointer type.
    case ImageFormat::Png: return Upright(data, maxPixels, static_cast<Decoder>(DecodePng));
    case ImageFormat::Heif: return Upright(data, maxPixels, DecodeHeif);
    case ImageFormat::Webp: return Upright(data, maxPixels, DecodeWebp);
    case ImageFormat::Tiff: return Upright(data, maxPixels, DecodeTiff);
    case ImageFormat::Unknown: break;
  }
  // Empty input gets its own message, so the report can tell a zero-length file from an
  // unrecognised one.
  throw CodecError(data.empty() ? "empty file"
                                : "not a picture in a format read here (JPEG, PNG, HEIC/HEIF, AVIF, WebP, TIFF)");
}

Surface DecodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  // The colour profile and note are discarded here.
  return DecodePhoto(data, maxPixels).surface;
}

}  // namespace image
