#pragma once
// A picture's pixels in memory: width x height pixels, addressed
// from the top-left corner, x to the right and y downwards. Reads outside give
// no colour, writes outside are dropped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/core/pixel_allocator.h"
#include "image/core/rgb.h"

namespace image {

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, Rgb fill = kWhite);
  // Pixels left unset, for a decoder that writes every one of them before
  // anything reads the surface: it saves a pass over fresh memory.
  static Surface ForOverwrite(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  std::optional<Rgb> GetPixel(int x, int y) const;
  // Writes outside leave the surface as it is.
  void SetPixel(int x, int y, Rgb colour);
  void Fill(Rgb colour);
  // New size; the overlapping top-left part keeps its pixels, the rest takes `fill`.
  void Resize(int width, int height, Rgb fill = kWhite);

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
