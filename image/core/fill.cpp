#include "image/core/fill.h"

#include <algorithm>
#include <cstdint>

#include "image/core/numeric.h"

namespace image {
namespace {

// Columns are pixel coordinates of the result surface, x to the right from the
// left inner edge; positions and partner columns are held in 64 bits so that
// picWidth - k never overflows.

// Writes `colour` to columns [first, last] that lie on the row.
void FillColumns(Pixel* row, std::int64_t width, std::int64_t first, std::int64_t last, Pixel colour) {
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, width - 1);
  if (first <= last) std::fill(row + first, row + last + 1, colour);
}

// The first pixel of [from, to) that is not exactly white, or `to`. Blocks of
// eight are tested together, which the compiler turns into vector code.
const Pixel* FirstNonWhite(const Pixel* from, const Pixel* const to) {
  constexpr std::ptrdiff_t kBlock = 8;
  for (; to - from >= kBlock; from += kBlock) {
    Pixel all = kWhitePixel;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) all &= from[i];
    if (all != kWhitePixel) break;
  }
  while (from != to && *from == kWhitePixel) ++from;
  return from;
}

// The index from `from` of the last pixel of [from, to) that is not exactly
// white; -1 when there is none.
std::ptrdiff_t LastNonWhite(const Pixel* const from, const Pixel* to) {
  constexpr std::ptrdiff_t kBlock = 8;
  for (; to - from >= kBlock; to -= kBlock) {
    Pixel all = kWhitePixel;
    for (std::ptrdiff_t i = 1; i <= kBlock; ++i) all &= to[-i];
    if (all != kWhitePixel) break;
  }
  while (to != from && to[-1] == kWhitePixel) --to;
  return (to - from) - 1;
}

// A read during a scan: what the surface holds, or nothing outside it.
struct Scan {
  std::int64_t x;
  bool onSurface;  // false: the scan stopped outside, on no colour
  Pixel colour;
};

}  // namespace

// Within a row each fill writes one colour to its columns and their partners,
// so the order of the writes inside a fill does not matter; the order of the
// four steps does, and the buffer is worked in exactly that order.
void FillBackground(Surface& result, std::int32_t picWidth, std::int32_t picHeight) {
  const std::int64_t w = picWidth;
  const std::int64_t width = result.Width();
  // The edge scan reads columns 0 up to floor(w / 2) + 1 while x <= w / 2
  // still held before the step.
  const std::int64_t edgeLast = (w >= 0 ? w / 2 : -((1 - w) / 2)) + 1;
  const std::int64_t centreStart = RoundToInt32(picWidth / 2.0 + 1.0);
  const std::int64_t centreEnd = RoundToInt32(picWidth / 2.0);

  // Rows outside the surface read no colour everywhere and write nothing.
  const std::int64_t lastRow = std::min<std::int64_t>(picHeight, result.Height() - 1);
  for (std::int64_t y = 0; y <= lastRow; ++y) {
    Pixel* row = result.Row(static_cast<int>(y));

    if (edgeLast >= 0) {
      Scan edge{0, true, kWhitePixel};
      const std::int64_t scanEnd = std::min(edgeLast, width - 1);
      edge.x = FirstNonWhite(row, row + scanEnd + 1) - row;
      if (edge.x <= scanEnd) {
        edge.colour = row[edge.x];
      } else if (edgeLast >= width) {
        edge.onSurface = false;  // ran off the right edge
      } else {
        edge.x = edgeLast;  // white up to the last read
      }
      if (edge.onSurface) {
        FillColumns(row, width, 1, edge.x, edge.colour);
        FillColumns(row, width, w - edge.x, w - 1, edge.colour);
      }
    }

    if (centreStart >= 0) {
      Scan centre{centreStart - 1, true, kWhitePixel};
      if (centre.x >= width) {
        centre.onSurface = false;
      } else {
        centre.x = LastNonWhite(row, row + centre.x + 1);
        if (centre.x < 0) {
          centre.onSurface = false;  // read column -1
        } else {
          centre.colour = row[centre.x];
        }
      }
      if (centre.onSurface) {
        FillColumns(row, width, centre.x + 1, centreEnd, centre.colour);
        FillColumns(row, width, w - centreEnd, w - centre.x - 1, centre.colour);
      }
    }
  }
  // The row counter stepping past the largest 32-bit value is an overflow,
  // after rows that (outside the surface) change nothing.
  if (picHeight == INT32_MAX) throw OverflowError();
}

}  // namespace image
