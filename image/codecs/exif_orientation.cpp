#include "image/codecs/exif_orientation.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace image {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::size_t kEntrySize = 12;

// Reads numbers of the structure's byte order; every read is checked against
// the end, and a failed one leaves `ok` false.
class TiffReader {
 public:
  explicit TiffReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Start() {
    if (bytes_.size() < 8) return false;
    if (bytes_[0] == 'I' && bytes_[1] == 'I') {
      little_ = true;
    } else if (bytes_[0] == 'M' && bytes_[1] == 'M') {
      little_ = false;
    } else {
      return false;
    }
    return U16(2) == 42;
  }

  bool Has(std::size_t offset, std::size_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  std::uint16_t U16(std::size_t offset) const {
    if (!Has(offset, 2)) return 0;
    const unsigned a = bytes_[offset], b = bytes_[offset + 1];
    return static_cast<std::uint16_t>(little_ ? (b << 8 | a) : (a << 8 | b));
  }

  std::uint32_t U32(std::size_t offset) const {
    if (!Has(offset, 4)) return 0;
    const std::uint32_t high = U16(little_ ? offset + 2 : offset);
    const std::uint32_t low = U16(little_ ? offset : offset + 2);
    return high << 16 | low;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_ = true;
};

bool SwapsSides(Orientation orientation) { return static_cast<int>(orientation) >= 5; }

}  // namespace

Orientation ReadExifOrientation(std::span<const std::uint8_t> tiff) {
  TiffReader reader(tiff);
  if (!reader.Start()) return Orientation::Upright;
  const std::size_t directory = reader.U32(4);
  if (!reader.Has(directory, 2)) return Orientation::Upright;
  const std::size_t entries = reader.U16(directory);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = directory + 2 + i * kEntrySize;
    if (!reader.Has(entry, kEntrySize)) break;
    if (reader.U16(entry) != kOrientationTag) continue;
    // One SHORT, held in the first two bytes of the value field.
    if (reader.U16(entry + 2) != kTypeShort || reader.U32(entry + 4) != 1) break;
    const std::uint16_t value = reader.U16(entry + 8);
    if (value >= 1 && value <= 8) return static_cast<Orientation>(value);
    break;
  }
  return Orientation::Upright;
}

Surface UprightSurfaceFor(int storedWidth, int storedHeight, Orientation orientation) {
  return SwapsSides(orientation) ? Surface::ForOverwrite(storedHeight, storedWidth)
                                 : Surface::ForOverwrite(storedWidth, storedHeight);
}

void PlaceStoredRows(const Surface& band, int rows, int firstRow, int storedHeight, Orientation orientation,
                     Surface& upright) {
  const int width = band.Width();
  if (!SwapsSides(orientation)) {
    // A stored row stays a row, perhaps mirrored, perhaps moved.
    const bool mirrored = orientation == Orientation::MirroredLeftRight || orientation == Orientation::Turned180;
    const bool flipped = orientation == Orientation::Turned180 || orientation == Orientation::MirroredTopBottom;
    for (int i = 0; i < rows; ++i) {
      const Pixel* const in = band.Row(i);
      const int y = firstRow + i;
      Pixel* const out = upright.Row(flipped ? storedHeight - 1 - y : y);
      if (mirrored) {
        std::reverse_copy(in, in + width, out);
      } else {
        std::copy(in, in + width, out);
      }
    }
    return;
  }
  // A few rows at a time: a turn writes each stored row down an upright
  // column, and the next stored column's pixels of these rows, read for the
  // next upright row, are then still in cache.
  constexpr int kRowsAtOnce = 64;
  for (int from = 0; from < rows; from += kRowsAtOnce) {
    const int count = std::min(kRowsAtOnce, rows - from);
    const int storedTop = firstRow + from;
    // Stored row y becomes upright column y (Transposed, TurnedLeft) or
    // storedHeight - 1 - y (TurnedRight, Transversed); stored column x
    // becomes upright row x, or width - 1 - x where the turn runs the
    // other way (Transversed, TurnedLeft).
    const bool columnsReversed = orientation == Orientation::TurnedRight || orientation == Orientation::Transversed;
    const bool rowsReversed = orientation == Orientation::Transversed || orientation == Orientation::TurnedLeft;
    const std::ptrdiff_t stride = band.Stride();
    const Pixel* const top = band.Row(from);
    for (int x = 0; x < width; ++x) {
      Pixel* out = upright.Row(rowsReversed ? width - 1 - x : x);
      const Pixel* in = top + x;
      if (columnsReversed) {
        out += storedHeight - 1 - storedTop;
        for (int i = 0; i < count; ++i, in += stride) *out-- = *in;
      } else {
        out += storedTop;
        for (int i = 0; i < count; ++i, in += stride) *out++ = *in;
      }
    }
  }
}

Surface ApplyOrientation(Surface stored, Orientation orientation) {
  if (orientation == Orientation::Upright || stored.Empty()) return stored;
  Surface upright = UprightSurfaceFor(stored.Width(), stored.Height(), orientation);
  PlaceStoredRows(stored, stored.Height(), 0, stored.Height(), orientation, upright);
  return upright;
}

}  // namespace image
