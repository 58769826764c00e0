#include "image/core/crop.h"

#include <algorithm>

namespace image {

void CutRow(const Pixel* pictureRow, int pictureWidth, const PixelRect& rect, Pixel* out) {
  // The columns of the cut that the picture covers, in the cut's coordinates;
  // empty when the cut lies beside the picture.
  const auto left = static_cast<long long>(rect.left);
  const int from = static_cast<int>(std::clamp(-left, 0LL, static_cast<long long>(rect.width)));
  const int to = static_cast<int>(
      std::clamp(pictureWidth - left, static_cast<long long>(from), static_cast<long long>(rect.width)));
  if (pictureRow == nullptr || from == to) {
    std::fill(out, out + rect.width, kWhitePixel);
    return;
  }
  std::fill(out, out + from, kWhitePixel);
  // rect.left + from is the first column of the picture that the cut holds.
  const Pixel* in = pictureRow + (rect.left + from);
  std::copy(in, in + (to - from), out + from);
  std::fill(out + to, out + rect.width, kWhitePixel);
}

Surface Crop(const Surface& picture, const PixelRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return {};
  Surface out = Surface::ForOverwrite(rect.width, rect.height);
  for (int y = 0; y < rect.height; ++y) {
    const long long source = static_cast<long long>(rect.top) + y;
    const bool inside = source >= 0 && source < picture.Height();
    CutRow(inside ? picture.Row(static_cast<int>(source)) : nullptr, picture.Width(), rect, out.Row(y));
  }
  return out;
}

}  // namespace image
