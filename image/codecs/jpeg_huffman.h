#pragma once
// Huffman tables fitted to a picture, without holding the picture. libjpeg
// fits them (optimize_coding) by keeping every quantised coefficient of the
// whole picture, two bytes each, until its last row is in: 150 MB of fresh
// memory for a 50-megapixel output. Here each block's coefficients become
// their Huffman symbols and extra bits as libjpeg hands the block over, some
// three bytes per coefficient that is not zero; the tables are made from the
// symbols' counts by libjpeg's own table builder, and the symbols then coded
// with them. The file is the one libjpeg writes with optimize_coding, byte
// for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace image::jpeg_huffman {

// A table as a DHT segment holds it: how many codes of each length 1 to 16
// (counts[0] unused), then the symbols in code order.
struct Table {
  std::array<std::uint8_t, 17> counts{};
  std::array<std::uint8_t, 256> symbols{};
};

// How often each symbol (0 to 255) is coded with one table; entry 256 is left
// for the builder's reserved symbol.
using SymbolCounts = std::array<long, 257>;

// Makes the table for a set of counts (libjpeg's builder; it may change the
// counts).
using TableBuilder = std::function<Table(SymbolCounts&)>;

// Tables are numbered class * 4 + id: 0 to 3 for DC, 4 to 7 for AC.
inline constexpr int kTables = 8;

// The symbols of one scan in coding order. Its memory is kept by whoever
// owns it, so that a caller coding many pictures reuses it.
class SymbolRecord {
 public:
  // Forgets the symbols, keeping the memory, and makes room for about as
  // many as expected: growing by doubling would copy them and touch twice
  // the memory.
  void Clear(std::size_t expectedBlocks, std::size_t expectedSymbols);
  // One block of quantised coefficients in natural order (row by row), `dc`
  // and `ac` its tables; `previousDc` is the DC coefficient of the previous
  // block of the same component in the scan (0 for the first).
  void AddBlock(const std::int16_t* coefficients, int previousDc, int dc, int ac);

  // `headers`: a baseline JPEG as libjpeg writes it for this scan, with the
  // standard tables and nothing between its scan header and its end. Writes
  // to `out` the file with each table that the scan uses made by `build` from
  // the counts of its symbols, and the symbols coded with them. Throws
  // CodecError when `headers` is not of that form.
  void WriteFile(std::span<const std::uint8_t> headers, const TableBuilder& build,
                 std::vector<std::uint8_t>& out) const;

 private:
  // Grows by doubling and never clears what it holds: only the elements
  // written are ever touched.
  template <typename T>
  class Store {
   public:
    void Clear() { size_ = 0; }
    // Room for `more` elements past the end.
    T* Reserve(std::size_t more);
    void Extend(std::size_t count) { size_ += count; }
    const T* Data() const { return data_.get(); }
    std::size_t Size() const { return size_; }

   private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
  };

  Store<std::uint8_t> symbols_;
  Store<std::uint16_t> extras_;  // each symbol's extra bits
  // Per block: its tables (dc << 4 | ac) and how many symbols it has.
  Store<std::uint8_t> blockTables_;
  Store<std::uint8_t> blockSymbols_;
  std::array<SymbolCounts, kTables> counts_{};
};

// Bit k set where the coefficient of zigzag index k of a block in natural
// order is not zero: the step AddBlock starts from, in its two forms (the
// SSE2 one only where SSE2 is), apart so that tests compare them.
std::uint64_t NonZeroInZigzagOrderPlain(const std::int16_t* coefficients);
#if defined(__SSE2__)
std::uint64_t NonZeroInZigzagOrderSse2(const std::int16_t* coefficients);
#endif

}  // namespace image::jpeg_huffman
