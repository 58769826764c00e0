#pragma once
// A picture's pixels in memory: width x height pixels, addressed
// from the top-left corner, x to the right and y downwards. Reads outside give
// CLR_INVALID, writes outside are dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/core/colorref.h"
#include "image/core/pixel_allocator.h"

namespace image {

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, COLORREF fill = kWhite);
  // Pixels left unset, for a decoder that writes every one of them before
  // anything reads the surface: it saves a pass over fresh memory.
  static Surface ForOverwrite(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  COLORREF GetPixel(int x, int y) const;
  // Writes outside, and values that are not colours, leave the surface as it is.
  void SetPixel(int x, int y, COLORREF colour);
  void Fill(COLORREF colour);
  // New size; the overlapping top-left part keeps its pixels, the rest takes `fill`.
  void Resize(int width, int height, COLORREF fill = kWhite);

  // Rows of stored pixels (0xFFRRGGBB), `Stride()` pixels apart.
  Pixel* Row(int y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  std::ptrdiff_t Stride() const { return width_; }
  Pixel* Data() { return pixels_.data(); }
  const Pixel* Data() const { return pixels_.data(); }

  bool operator==(const Surface&) const = default;

 private:
  struct Unset {};
  Surface(int width, int height, Unset);

  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel, PixelAllocator<Pixel>> pixels_;
};

}  // namespace image
