#include "image/codecs/jpeg_huffman.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/codecs/codec_error.h"

namespace image::jpeg_huffman {
namespace {

constexpr std::uint8_t kDht = 0xC4, kSos = 0xDA, kEoi = 0xD9;

// Coefficient positions in natural order, by zigzag index.
constexpr std::array<std::uint8_t, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int kEndOfBlock = 0x00;
constexpr int kSixteenZeros = 0xF0;

[[noreturn]] void Fail(const std::string& why) { throw CodecError("cannot encode JPEG: " + why); }

std::size_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::size_t{bytes[at]} << 8 | bytes[at + 1];
}

// A value's size class and extra bits: the bits of |v|, and for a negative v
// those of v - 1 (the standard's F.1.2.1).
struct Magnitude {
  int size;
  std::uint16_t extra;
};

Magnitude MagnitudeOf(int value) {
  const unsigned absolute = static_cast<unsigned>(value < 0 ? -value : value);
  const int size = std::bit_width(absolute);
  const unsigned bits = static_cast<unsigned>(value < 0 ? value - 1 : value);
  return {size, static_cast<std::uint16_t>(bits & ((1u << size) - 1))};
}

// A segment of the file, from its marker's 0xFF to past its data.
struct Segment {
  std::size_t begin = 0, end = 0;
  std::uint8_t marker = 0;
};

// The segments of `headers` after the start-of-image marker, up to and with
// the scan header, which must be followed by the end of the file.
std::vector<Segment> SegmentsOf(std::span<const std::uint8_t> headers) {
  if (headers.size() < 4 || headers[0] != 0xFF || headers[1] != 0xD8) Fail("not a JPEG");
  std::vector<Segment> segments;
  for (std::size_t at = 2;;) {
    if (headers.size() - at < 4 || headers[at] != 0xFF) Fail("bad marker");
    const std::uint8_t marker = headers[at + 1];
    const std::size_t length = Read16(headers, at + 2);
    if (length < 2 || headers.size() - at - 2 < length) Fail("segment runs past the end");
    segments.push_back({at, at + 2 + length, marker});
    at += 2 + length;
    if (marker == kSos) {
      if (headers.size() != at + 2 || headers[at] != 0xFF || headers[at + 1] != kEoi) Fail("data after the scan");
      return segments;
    }
  }
}

// The DHT segment `body` with each table that was fitted replaced.
void WriteTables(std::span<const std::uint8_t> body, const std::array<std::optional<Table>, kTables>& fitted,
                 std::vector<std::uint8_t>& out) {
  const std::size_t lengthAt = out.size() + 2;
  out.insert(out.end(), {0xFF, kDht, 0, 0});
  for (std::size_t at = 0; at < body.size();) {
    if (body.size() - at < 17 || (body[at] >> 4) > 1 || (body[at] & 15) > 3) Fail("bad Huffman table");
    const std::uint8_t which = body[at];
    std::size_t total = 0;
    for (int length = 1; length <= 16; ++length) total += body[at + length];
    if (body.size() - at - 17 < total) Fail("bad Huffman table");
    if (const std::optional<Table>& table = fitted[(which >> 4) * 4 + (which & 15)]) {
      std::size_t count = 0;
      out.push_back(which);
      for (int length = 1; length <= 16; ++length) {
        out.push_back(table->counts[length]);
        count += table->counts[length];
      }
      out.insert(out.end(), table->symbols.begin(), table->symbols.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
      out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                 body.begin() + static_cast<std::ptrdiff_t>(at + 17 + total));
    }
    at += 17 + total;
  }
  const std::size_t length = out.size() - lengthAt;
  out[lengthAt] = static_cast<std::uint8_t>(length >> 8);
  out[lengthAt + 1] = static_cast<std::uint8_t>(length);
}

// Canonical codes of a table by symbol (the standard's C.2), with the length
// in the top byte: code | length << 24.
std::array<std::uint32_t, 256> CodesOf(const Table& table) {
  std::array<std::uint32_t, 256> codes{};
  std::uint32_t next = 0;
  std::size_t k = 0;
  for (std::uint32_t bits = 1; bits <= 16; ++bits) {
    for (int i = 0; i < table.counts[bits]; ++i, ++k, ++next) codes[table.symbols[k]] = next | bits << 24;
    next <<= 1;
  }
  return codes;
}

// Writes bits into a buffer sized beforehand, stuffing a zero byte after each
// 0xFF. Bits gather in a 64-bit word that goes out eight bytes at a time.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : at_(out) {}

  std::uint8_t* Position() const { return at_; }
  void MoveTo(std::uint8_t* at) { at_ = at; }

  // count <= 32; the bits of `value` above `count` must be zero.
  void Put(std::uint32_t value, int count) {
    if (count < free_) {
      buffer_ = buffer_ << count | value;
      free_ -= count;
      return;
    }
    const int left = count - free_;
    Emit(buffer_ << free_ | value >> left);
    // Bits above the `left` that count already went out; shifted in front
    // of later ones, they leave the word before it is emitted.
    buffer_ = value;
    free_ = 64 - left;
  }
  // The last byte filled up with ones.
  void Finish() {
    const int pad = (64 - free_) % 8 == 0 ? 0 : 8 - (64 - free_) % 8;
    Put((std::uint32_t{1} << pad) - 1, pad);
    for (int bits = 64 - free_; bits > 0; bits -= 8) Stuffed(static_cast<std::uint8_t>(buffer_ >> (bits - 8)));
    free_ = 64;
  }

 private:
  void Emit(std::uint64_t word) {
    // No byte of the word is 0xFF: all eight go out as they are.
    const std::uint64_t inverted = ~word;
    if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
      std::uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (56 - 8 * i));
      std::memcpy(at_, bytes, 8);
      at_ += 8;
      return;
    }
    for (int i = 0; i < 8; ++i) Stuffed(static_cast<std::uint8_t>(word >> (56 - 8 * i)));
  }
  void Stuffed(std::uint8_t byte) {
    *at_++ = byte;
    if (byte == 0xFF) *at_++ = 0;
  }

  std::uint8_t* at_;
  std::uint64_t buffer_ = 0;
  int free_ = 64;  // bits of the word still free
};

// Bit k of entry [row][bits] is set when zigzag index k lies in that row of
// the block and its column's bit is set in `bits`: eight lookups turn a mask
// of the coefficients in natural order into one in zigzag order.
struct ZigzagMasks {
  std::array<std::array<std::uint64_t, 256>, 8> byRow{};
  constexpr ZigzagMasks() {
    for (int k = 0; k < 64; ++k) {
      const int row = kZigzag[k] / 8, column = kZigzag[k] % 8;
      for (int bits = 0; bits < 256; ++bits) {
        if ((bits >> column) & 1) byRow[row][bits] |= std::uint64_t{1} << k;
      }
    }
  }
};
constexpr ZigzagMasks kZigzagMasks;

}  // namespace

// Nothing here needs x86 but this step: the project is built as Debian
// builds it, for amd64 (whose baseline has SSE2) and for arm64, which takes
// the plain form. Both are compiled wherever SSE2 is, and the tests hold
// them equal.
std::uint64_t NonZeroInZigzagOrderPlain(const std::int16_t* coefficients) {
  std::uint64_t zigzag = 0;
  for (int row = 0; row < 8; ++row) {
    unsigned bits = 0;
    for (int column = 0; column < 8; ++column) bits |= unsigned{coefficients[8 * row + column] != 0} << column;
    zigzag |= kZigzagMasks.byRow[row][bits];
  }
  return zigzag;
}

#if defined(__SSE2__)
std::uint64_t NonZeroInZigzagOrderSse2(const std::int16_t* coefficients) {
  std::uint64_t zigzag = 0;
  const __m128i nothing = _mm_setzero_si128();
  for (int row = 0; row < 8; row += 2) {
    const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * row));
    const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * row + 8));
    const __m128i zero = _mm_packs_epi16(_mm_cmpeq_epi16(upper, nothing), _mm_cmpeq_epi16(lower, nothing));
    const unsigned nonZero = ~static_cast<unsigned>(_mm_movemask_epi8(zero));
    zigzag |= kZigzagMasks.byRow[row][nonZero & 0xFF] | kZigzagMasks.byRow[row + 1][(nonZero >> 8) & 0xFF];
  }
  return zigzag;
}
#endif

namespace {

// Bit k set where the coefficient of zigzag index k is not zero.
std::uint64_t NonZeroInZigzagOrder(const std::int16_t* coefficients) {
#if defined(__SSE2__)
  return NonZeroInZigzagOrderSse2(coefficients);
#else
  return NonZeroInZigzagOrderPlain(coefficients);
#endif
}

}  // namespace

template <typename T>
T* SymbolRecord::Store<T>::Reserve(std::size_t more) {
  if (capacity_ - size_ < more) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + more, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<T[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(data);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

void SymbolRecord::Clear(std::size_t expectedBlocks, std::size_t expectedSymbols) {
  symbols_.Clear();
  extras_.Clear();
  blockTables_.Clear();
  blockSymbols_.Clear();
  counts_ = {};
  symbols_.Reserve(expectedSymbols);
  extras_.Reserve(expectedSymbols);
  blockTables_.Reserve(expectedBlocks);
  blockSymbols_.Reserve(expectedBlocks);
}

// The symbols libjpeg's coder emits for the block: the DC difference's size,
// then per coefficient that is not zero its run of zeros (sixteen at a time
// while longer) and size, then an end of block when zeros close it.
void SymbolRecord::AddBlock(const std::int16_t* coefficients, int previousDc, int dc, int ac) {
  std::uint8_t* const firstSymbol = symbols_.Reserve(64);
  std::uint8_t* symbol = firstSymbol;
  std::uint16_t* extra = extras_.Reserve(64);
  SymbolCounts& dcCounts = counts_[dc];
  SymbolCounts& acCounts = counts_[4 + ac];

  const Magnitude dcDifference = MagnitudeOf(coefficients[0] - previousDc);
  if (dcDifference.size > 11) Fail("coefficient out of range");
  *symbol++ = static_cast<std::uint8_t>(dcDifference.size);
  *extra++ = dcDifference.extra;
  ++dcCounts[dcDifference.size];

  // The coefficients that are not zero, by zigzag index, DC left out.
  std::uint64_t rest = NonZeroInZigzagOrder(coefficients) & ~std::uint64_t{1};
  int last = 0;  // zigzag index of the last coefficient coded
  while (rest != 0) {
    const int k = std::countr_zero(rest);
    rest &= rest - 1;
    int run = k - last - 1;
    for (; run > 15; run -= 16) {
      *symbol++ = kSixteenZeros;
      *extra++ = 0;
      ++acCounts[kSixteenZeros];
    }
    const Magnitude m = MagnitudeOf(coefficients[kZigzag[k]]);
    if (m.size > 10) Fail("coefficient out of range");
    const int code = run << 4 | m.size;
    *symbol++ = static_cast<std::uint8_t>(code);
    *extra++ = m.extra;
    ++acCounts[code];
    last = k;
  }
  if (last < 63) {
    *symbol++ = kEndOfBlock;
    *extra++ = 0;
    ++acCounts[kEndOfBlock];
  }
  const auto count = static_cast<std::size_t>(symbol - firstSymbol);
  symbols_.Extend(count);
  extras_.Extend(count);
  *blockTables_.Reserve(1) = static_cast<std::uint8_t>(dc << 4 | ac);
  blockTables_.Extend(1);
  *blockSymbols_.Reserve(1) = static_cast<std::uint8_t>(count);
  blockSymbols_.Extend(1);
}

void SymbolRecord::WriteFile(std::span<const std::uint8_t> headers, const TableBuilder& build,
                             std::vector<std::uint8_t>& out) const {
  const std::vector<Segment> segments = SegmentsOf(headers);
  std::array<std::optional<Table>, kTables> fitted;
  std::array<std::array<std::uint32_t, 256>, kTables> codes{};
  std::uint64_t bits = 0;
  for (int t = 0; t < kTables; ++t) {
    SymbolCounts counts = counts_[t];
    if (std::all_of(counts.begin(), counts.end(), [](long n) { return n == 0; })) continue;
    fitted[t] = build(counts);
    codes[t] = CodesOf(*fitted[t]);
    for (int symbol = 0; symbol < 256; ++symbol) {
      bits += static_cast<std::uint64_t>(counts_[t][symbol]) * ((codes[t][symbol] >> 24) + (symbol & 15));
    }
  }

  out.assign({0xFF, 0xD8});
  for (const Segment& s : segments) {
    if (s.marker == kDht) {
      WriteTables(headers.subspan(s.begin + 4, s.end - s.begin - 4), fitted, out);
    } else {
      out.insert(out.end(), headers.begin() + static_cast<std::ptrdiff_t>(s.begin),
                 headers.begin() + static_cast<std::ptrdiff_t>(s.end));
    }
  }
  // The data's size is known but for the stuffed bytes, about one in 256;
  // the room left is checked once a block, for the most a block can take.
  constexpr std::size_t kMostPerBlock = 2 * (64 * 27 / 8 + 1) + 16;
  const std::size_t dataAt = out.size();
  out.resize(dataAt + bits / 8 + bits / 1024 + kMostPerBlock + 16);
  BitWriter writer(out.data() + dataAt);
  const std::uint8_t* symbol = symbols_.Data();
  const std::uint16_t* extra = extras_.Data();
  for (std::size_t block = 0; block < blockTables_.Size(); ++block) {
    if (static_cast<std::size_t>(out.data() + out.size() - writer.Position()) < kMostPerBlock) {
      const std::size_t written = static_cast<std::size_t>(writer.Position() - out.data());
      out.resize(out.size() * 2);
      writer.MoveTo(out.data() + written);
    }
    const std::uint8_t tables = blockTables_.Data()[block];
    const std::array<std::uint32_t, 256>* table = &codes[tables >> 4];
    const std::array<std::uint32_t, 256>& acCodes = codes[4 + (tables & 15)];
    for (const std::uint8_t* const end = symbol + blockSymbols_.Data()[block]; symbol != end; ++symbol, ++extra) {
      const std::uint32_t code = (*table)[*symbol];
      const int extraBits = *symbol & 15;
      writer.Put((code & 0xFFFF) << extraBits | *extra, static_cast<int>(code >> 24) + extraBits);
      table = &acCodes;
    }
  }
  writer.Finish();
  out.resize(static_cast<std::size_t>(writer.Position() - out.data()));
  out.insert(out.end(), {0xFF, kEoi});
}

}  // namespace image::jpeg_huffman
