#include "image/core/crop.h"

#include <algorithm>

namespace image {

Surface Crop(const Surface& picture, const PixelRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return {};
  Surface out = Surface::ForOverwrite(rect.width, rect.height);
  // The columns of the cut that the picture covers, in the cut's coordinates;
  // empty when the cut lies beside the picture.
  const auto left = static_cast<long long>(rect.left);
  const int from = static_cast<int>(std::clamp(-left, 0LL, static_cast<long long>(rect.width)));
  const int to = static_cast<int>(
      std::clamp(picture.Width() - left, static_cast<long long>(from), static_cast<long long>(rect.width)));
  for (int y = 0; y < rect.height; ++y) {
    Pixel* row = out.Row(y);
    const long long source = static_cast<long long>(rect.top) + y;
    if (source < 0 || source >= picture.Height() || from == to) {
      std::fill(row, row + rect.width, kWhitePixel);
      continue;
    }
    std::fill(row, row + from, kWhitePixel);
    // rect.left + from is the first column of the picture that the cut holds.
    const Pixel* in = picture.Row(static_cast<int>(source)) + (rect.left + from);
    std::copy(in, in + (to - from), row + from);
    std::fill(row + to, row + rect.width, kWhitePixel);
  }
  return out;
}

}  // namespace image
