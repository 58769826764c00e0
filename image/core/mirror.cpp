#include "image/core/mirror.h"

#include <algorithm>
#include <cstdint>

#include "image/core/numeric.h"

namespace image {
namespace {

// Columns of the photo, of the result and of the mirror loop are all the same
// pixel coordinates, x to the right from the left inner edge. Ranges are closed
// intervals held in 64 bits, so picWidth - x never overflows.
struct Range {
  std::int64_t lo, hi;
  bool Empty() const { return lo > hi; }
};

Range Intersect(Range a, Range b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

std::int64_t FloorHalf(std::int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

}  // namespace

// The loop visits x in order and writes the colour read at x first to column x,
// then to column picWidth - x. A column c thus receives at most two writes:
// its own colour at step c and its partner's at step picWidth - c. Left of
// the axis the partner's step comes later, right of it earlier, so the direct
// copy of the left part, then the reflected copy, then the direct copy of the
// right part leave every column with its last write. A read outside the photo
// writes nothing, which the ranges express by leaving those columns out.
void MirrorRows(const Surface& photo, Surface& result, std::int32_t picWidth, Side side, int firstRow, int lastRow) {
  if (side == Side::None) return;
  const std::int64_t w = picWidth;
  const std::int64_t m = RoundToInt32(picWidth / 2.0);
  const Range loop = side == Side::Left ? Range{1, m} : Range{m, w};
  const Range read = Intersect(loop, {0, photo.Width() - 1});
  const Range resultColumns{0, result.Width() - 1};
  const Range direct = Intersect(read, resultColumns);
  const Range reflected = Intersect({w - read.hi, w - read.lo}, resultColumns);
  // Columns c with 2c < w lie left of the axis.
  const std::int64_t rightStart = FloorHalf(w + 1);
  const Range directLeft = Intersect(direct, {direct.lo, rightStart - 1});
  const Range directRight = Intersect(direct, {rightStart, direct.hi});

  for (int y = firstRow; y <= lastRow && !read.Empty(); ++y) {
    const Pixel* from = photo.Row(y);
    Pixel* to = result.Row(y);
    if (!directLeft.Empty()) {
      std::copy(from + directLeft.lo, from + directLeft.hi + 1, to + directLeft.lo);
    }
    if (!reflected.Empty()) {
      // Column c takes the photo's column w - c.
      const Pixel* partner = from + (w - reflected.lo);
      for (Pixel *out = to + reflected.lo, *end = to + reflected.hi + 1; out != end; ++out) {
        *out = *partner--;
      }
    }
    if (!directRight.Empty()) {
      std::copy(from + directRight.lo, from + directRight.hi + 1, to + directRight.lo);
    }
  }
}

void MirrorHalf(const Surface& photo, Surface& result, std::int32_t picWidth, std::int32_t picHeight, Side side) {
  if (side == Side::None) return;
  const std::int64_t lastRow = std::min<std::int64_t>({picHeight, photo.Height() - 1, result.Height() - 1});
  MirrorRows(photo, result, picWidth, side, 1, static_cast<int>(lastRow));
  // A counter stepping past the largest 32-bit value is an overflow; the
  // loop would have done all its (dropped) work first.
  const bool rowCounterOverflows = picHeight == INT32_MAX;
  const bool columnCounterOverflows = side == Side::Right && picWidth == INT32_MAX && picHeight >= 1;
  if (rowCounterOverflows || columnCounterOverflows) throw OverflowError();
}

}  // namespace image
