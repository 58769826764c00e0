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

// Where the stored pixel shown at (x, y) of the upright picture lies, for a
// stored picture of `width` x `height`.
std::pair<int, int> StoredPosition(Orientation orientation, int x, int y, int width, int height) {
  switch (orientation) {
    case Orientation::Upright: return {x, y};
    case Orientation::MirroredLeftRight: return {width - 1 - x, y};
    case Orientation::Turned180: return {width - 1 - x, height - 1 - y};
    case Orientation::MirroredTopBottom: return {x, height - 1 - y};
    case Orientation::Transposed: return {y, x};
    case Orientation::TurnedRight: return {y, height - 1 - x};
    case Orientation::Transversed: return {width - 1 - y, height - 1 - x};
    case Orientation::TurnedLeft: return {width - 1 - y, x};
  }
  return {x, y};
}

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

Surface ApplyOrientation(Surface stored, Orientation orientation) {
  if (orientation == Orientation::Upright || stored.Empty()) return stored;
  const int width = stored.Width();
  const int height = stored.Height();
  Surface upright =
      SwapsSides(orientation) ? Surface::ForOverwrite(height, width) : Surface::ForOverwrite(width, height);
  // In square tiles, so that the column-wise side of a turn stays in cache.
  constexpr int kTile = 64;
  const Pixel* const source = stored.Data();
  const std::ptrdiff_t stride = stored.Stride();
  for (int top = 0; top < upright.Height(); top += kTile) {
    const int bottom = std::min(top + kTile, upright.Height());
    for (int left = 0; left < upright.Width(); left += kTile) {
      const int right = std::min(left + kTile, upright.Width());
      for (int y = top; y < bottom; ++y) {
        Pixel* const row = upright.Row(y);
        // The stored position moves by a fixed step along an upright row.
        const auto [x0, y0] = StoredPosition(orientation, left, y, width, height);
        const auto [x1, y1] = StoredPosition(orientation, left + 1, y, width, height);
        const std::ptrdiff_t step = (x1 - x0) + (y1 - y0) * stride;
        std::ptrdiff_t at = x0 + y0 * stride;
        for (int x = left; x < right; ++x, at += step) row[x] = source[at];
      }
    }
  }
  return upright;
}

}  // namespace image
