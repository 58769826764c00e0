#include "image/core/surface.h"

#include <algorithm>
#include <stdexcept>

namespace image {
namespace {

std::size_t PixelCount(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative surface size");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// A fill value that is not a colour gives white, the background of every box.
Pixel FillPixel(COLORREF fill) { return IsColour(fill) ? ToPixel(fill) : kWhitePixel; }

}  // namespace

Surface::Surface(int width, int height, COLORREF fill)
    : width_(width), height_(height), pixels_(PixelCount(width, height), FillPixel(fill)) {}

// The allocator default-initialises the sized vector: the pixels stay unset.
Surface::Surface(int width, int height, Unset) : width_(width), height_(height), pixels_(PixelCount(width, height)) {}

Surface Surface::ForOverwrite(int width, int height) { return Surface(width, height, Unset{}); }

COLORREF Surface::GetPixel(int x, int y) const {
  if (!Contains(x, y)) return CLR_INVALID;
  return ToColorref(Row(y)[x]);
}

void Surface::SetPixel(int x, int y, COLORREF colour) {
  if (!Contains(x, y) || !IsColour(colour)) return;
  Row(y)[x] = ToPixel(colour);
}

void Surface::Fill(COLORREF colour) {
  if (!IsColour(colour)) return;
  std::fill(pixels_.begin(), pixels_.end(), ToPixel(colour));
}

void Surface::Resize(int width, int height, COLORREF fill) {
  std::vector<Pixel, PixelAllocator<Pixel>> resized(PixelCount(width, height), FillPixel(fill));
  const int keepWidth = std::min(width, width_);
  const int keepHeight = std::min(height, height_);
  for (int y = 0; y < keepHeight; ++y) {
    const Pixel* from = Row(y);
    std::copy(from, from + keepWidth, resized.data() + static_cast<std::ptrdiff_t>(y) * width);
  }
  pixels_ = std::move(resized);
  width_ = width;
  height_ = height;
}

}  // namespace image
