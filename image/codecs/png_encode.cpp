// PNG writing of our own over libdeflate. Measured on portraits and their
// composites against the other filter and level choices (see
// bench/cli_vs_opencv.sh): the Up filter alone gives smaller files than
// Sub, Paeth or a per-row choice at every deflate level, costs one subtraction
// per byte, and libdeflate's level 2 compresses it smaller than zlib's default
// level in a fraction of its time.
#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "image/codecs/png_codec.h"

namespace image {
namespace {

constexpr int kDeflateLevel = 2;
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;
// A chunk's length is a 31-bit number; IDAT data is split into chunks of this.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

Compressor MakeCompressor() {
  Compressor compressor(libdeflate_alloc_compressor(kDeflateLevel));
  if (!compressor) throw CodecError("cannot encode PNG: out of memory");
  return compressor;
}

// Working buffers are as large as the picture and written whole before they
// are read: left uncleared, they cost no pass over fresh memory.
struct Buffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  const std::uint8_t* begin() const { return bytes.get(); }
  const std::uint8_t* end() const { return bytes.get() + size; }
};

Buffer ZlibCompress(libdeflate_compressor* compressor, const std::uint8_t* data, std::size_t size) {
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, size);
  Buffer out{std::make_unique_for_overwrite<std::uint8_t[]>(bound), 0};
  out.size = libdeflate_zlib_compress(compressor, data, size, out.bytes.get(), bound);
  if (out.size == 0) throw CodecError("cannot encode PNG: compression failed");
  return out;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  PutU32(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.resize(typeAt + 4);
  std::memcpy(out.data() + typeAt, type, 4);
  // Appended, not resized and copied over: the data is most of the file.
  if (size > 0) out.insert(out.end(), data, data + size);
  PutU32(out, libdeflate_crc32(0, out.data() + typeAt, 4 + size));
}

// a - b in each byte of the words at once, modulo 256.
constexpr std::uint32_t BytewiseDifference(std::uint32_t a, std::uint32_t b) {
  constexpr std::uint32_t kHigh = 0x80808080u;
  return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

// A word whose first three bytes in memory are the pixel's red, green and blue.
inline std::uint32_t RgbInMemoryOrder(std::uint32_t pixel) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(pixel) >> 8;
  return pixel << 8;
}

// Each row as filter byte + RGB bytes, filtered with Up (the first with
// None, as it has no row above). The conversion from stored pixels and the
// filter are one pass, a pixel at a time: its three bytes are stored as a
// word, whose fourth byte the next pixel (or the next row's filter byte, or
// one spare byte at the end) overwrites.
Buffer FilteredRows(const Surface& surface) {
  const auto width = static_cast<std::size_t>(surface.Width());
  const std::size_t rowBytes = 1 + width * 3;
  const std::size_t size = rowBytes * static_cast<std::size_t>(surface.Height());
  Buffer out{std::make_unique_for_overwrite<std::uint8_t[]>(size + 1), size};
  for (int y = 0; y < surface.Height(); ++y) {
    std::uint8_t* o = out.bytes.get() + rowBytes * static_cast<std::size_t>(y);
    const Pixel* const row = surface.Row(y);
    const Pixel* const above = y > 0 ? surface.Row(y - 1) : nullptr;
    *o++ = above != nullptr ? kFilterUp : kFilterNone;
    for (std::size_t x = 0; x < width; ++x, o += 3) {
      const std::uint32_t value = RgbInMemoryOrder(above != nullptr ? BytewiseDifference(row[x], above[x]) : row[x]);
      std::memcpy(o, &value, sizeof value);
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Surface& surface, std::span<const std::uint8_t> iccProfile) {
  if (surface.Empty()) throw CodecError("cannot encode PNG: empty picture");
  // Width and height are 31-bit numbers in the header.
  if (static_cast<std::uint64_t>(surface.Width()) * 3 + 1 > std::numeric_limits<std::int32_t>::max()) {
    throw CodecError("cannot encode PNG: picture too wide");
  }
  const Compressor compressor = MakeCompressor();
  Buffer idat;
  {
    const Buffer rows = FilteredRows(surface);
    idat = ZlibCompress(compressor.get(), rows.bytes.get(), rows.size);
  }

  std::vector<std::uint8_t> out;
  out.reserve(idat.size + iccProfile.size() + 128);
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.resize(sizeof kSignature);
  std::memcpy(out.data(), kSignature, sizeof kSignature);

  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(surface.Width()));
  PutU32(header, static_cast<std::uint32_t>(surface.Height()));
  // 8 bits, colour (type 2), deflate, adaptive filtering, not interlaced.
  for (const int field : {8, 2, 0, 0, 0}) header.push_back(static_cast<std::uint8_t>(field));
  PutChunk(out, "IHDR", header.data(), header.size());

  if (!iccProfile.empty()) {
    // A profile name (Latin-1, 1-79 bytes), a zero, method 0, the profile deflated.
    static constexpr char kName[] = "ICC profile";
    const Buffer packed = ZlibCompress(compressor.get(), iccProfile.data(), iccProfile.size());
    std::vector<std::uint8_t> iccp(sizeof kName + 1 + packed.size);
    std::copy(kName, kName + sizeof kName, iccp.begin());  // with its terminating zero
    iccp[sizeof kName] = 0;
    std::copy(packed.begin(), packed.end(), iccp.begin() + sizeof kName + 1);
    if (iccp.size() < kMaxChunk) PutChunk(out, "iCCP", iccp.data(), iccp.size());
  }

  for (std::size_t at = 0; at < idat.size; at += kMaxChunk) {
    PutChunk(out, "IDAT", idat.bytes.get() + at, std::min(kMaxChunk, idat.size - at));
  }
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace image
