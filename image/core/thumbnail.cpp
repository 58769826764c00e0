/*
 * Shrinks a picture by box averaging: the longer side is scaled to maxSide, each output column and
 * row takes a run of whole source columns and rows, and each output pixel is the rounded mean of
 * its block. One output row at a time, the source rows of its band are added into per-column
 * channel sums, which are then divided by the block's pixel count.
 */
#include "image/core/thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace image {

Surface Thumbnail(const Surface& picture, int maxSide) {
  const int width = picture.Width();
  const int height = picture.Height();
  if (picture.Empty() || maxSide <= 0) return {};
  if (width <= maxSide && height <= maxSide) return picture;
  const double scale = static_cast<double>(maxSide) / std::max(width, height);
  const int outWidth = std::max(1, static_cast<int>(width * scale + 0.5));
  const int outHeight = std::max(1, static_cast<int>(height * scale + 0.5));

  // Source columns [columnStart[i], columnStart[i + 1]) make output column i.
  std::vector<int> columnStart(static_cast<std::size_t>(outWidth) + 1);
  // These are floors of i * width / outWidth. Because outWidth never exceeds width, every run
  // holds at least one column: 371 columns into 79 give runs starting at 0, 4, 9.
  for (int i = 0; i <= outWidth; ++i) {
    columnStart[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<std::int64_t>(i) * width / outWidth);
  }
  Surface out = Surface::ForOverwrite(outWidth, outHeight);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(outWidth) * 3);
  for (int oy = 0; oy < outHeight; ++oy) {
    const int y0 = static_cast<int>(static_cast<std::int64_t>(oy) * height / outHeight);
    const int y1 = static_cast<int>(static_cast<std::int64_t>(oy + 1) * height / outHeight);
    std::fill(sums.begin(), sums.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const Pixel* row = picture.Row(y);
      for (int ox = 0; ox < outWidth; ++ox) {
        std::uint32_t r = 0, g = 0, b = 0;
        for (int x = columnStart[static_cast<std::size_t>(ox)]; x < columnStart[static_cast<std::size_t>(ox) + 1];
             ++x) {
          r += (row[x] >> 16) & 0xFFu;
          g += (row[x] >> 8) & 0xFFu;
          b += row[x] & 0xFFu;
        }
        std::uint32_t* sum = &sums[static_cast<std::size_t>(ox) * 3];
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
      }
    }
    Pixel* outRow = out.Row(oy);
    for (int ox = 0; ox < outWidth; ++ox) {
      const std::uint32_t count = static_cast<std::uint32_t>(
          (y1 - y0) * (columnStart[static_cast<std::size_t>(ox) + 1] - columnStart[static_cast<std::size_t>(ox)]));
      const std::uint32_t* sum = &sums[static_cast<std::size_t>(ox) * 3];
      // Rounds half up: a total of 5 over 2 pixels gives 3.
      const auto mean = [count](std::uint32_t total) { return (total + count / 2) / count; };
      // Alpha is always 0xFF, and every pixel of the row is written, as the unset pixels from
      // ForOverwrite require.
      outRow[ox] = 0xFF000000u | (mean(sum[0]) << 16) | (mean(sum[1]) << 8) | mean(sum[2]);
    }
  }
  return out;
}

}  // namespace image
