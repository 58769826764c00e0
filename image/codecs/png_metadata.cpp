/*
 * Walks a PNG's chunks after its 8-byte signature and fills a PhotoMetadata from the first eXIf
 * chunk (the orientation, through ReadExifOrientation) and from the first iCCP chunk (its deflated
 * profile, inflated and kept only if LooksLikeIccProfile accepts it). The walk ends at IEND, at a
 * chunk whose declared length runs past the data, or when fewer than 12 bytes remain, and returns
 * whatever it found by then.
 */
#include "image/codecs/png_metadata.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "image/codecs/icc_profile.h"

namespace image {
namespace {

constexpr std::size_t kSignatureSize = 8;
// Profiles are kilobytes; a deflated chunk that claims more is not one.
constexpr std::size_t kMaxProfile = std::size_t{16} << 20;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> packed) {
  const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return {};
  // Grows until the whole stream fits, up to the limit.
  for (std::size_t capacity = std::max<std::size_t>(packed.size() * 4, 4096); capacity <= kMaxProfile; capacity *= 2) {
    std::vector<std::uint8_t> out(capacity);
    std::size_t size = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), packed.data(), packed.size(), out.data(), out.size(), &size);
    if (result == LIBDEFLATE_SUCCESS) {
      out.resize(size);
      return out;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return {};
  }
  return {};
}

// A name of 1 to 79 bytes ended by a zero, compression method 0, then a zlib stream.
std::vector<std::uint8_t> ReadIccp(std::span<const std::uint8_t> chunk) {
  const std::size_t scan = std::min<std::size_t>(chunk.size(), 80);
  const auto end = std::find(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(scan), 0);
  const auto nameLength = static_cast<std::size_t>(end - chunk.begin());
  // The name must end in a zero within the first 80 bytes, so it is 1 to 79 bytes, and a method
  // byte of 0 must follow. With the 11-byte name "ICC profile", the zero is at 11, the method at
  // 12 and the stream starts at 13.
  if (nameLength == 0 || nameLength == scan || nameLength + 2 > chunk.size() || chunk[nameLength + 1] != 0) {
    return {};
  }
  std::vector<std::uint8_t> profile = Inflate(chunk.subspan(nameLength + 2));
  if (!LooksLikeIccProfile(profile)) return {};
  return profile;
}

}  // namespace

PhotoMetadata ReadPngMetadata(std::span<const std::uint8_t> data) {
  PhotoMetadata metadata;
  if (data.size() < kSignatureSize) return metadata;
  bool sawExif = false;
  bool sawIcc = false;
  std::size_t at = kSignatureSize;
  // Length, type, data, CRC: 12 bytes besides the data.
  while (data.size() - at >= 12) {
    const std::size_t length = BigEndian32(data.data() + at);
    if (length > data.size() - at - 12) break;
    const std::uint8_t* const type = data.data() + at + 4;
    const std::span<const std::uint8_t> chunk = data.subspan(at + 8, length);
    if (std::memcmp(type, "IEND", 4) == 0) break;
    // Later chunks of the same kind are skipped, so the first of each kind wins.
    if (std::memcmp(type, "eXIf", 4) == 0 && !sawExif) {
      sawExif = true;
      metadata.orientation = ReadExifOrientation(chunk);
    } else if (std::memcmp(type, "iCCP", 4) == 0 && !sawIcc) {
      sawIcc = true;
      metadata.iccProfile = ReadIccp(chunk);
    }
    at += length + 12;
  }
  return metadata;
}

}  // namespace image
