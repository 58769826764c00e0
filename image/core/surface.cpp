/*
 * Owns a picture's pixels as one vector of width x height stored values, row after row with no
 * padding, with width_ and height_ kept in step with it. Every size passes through PixelCount, so
 * a negative size throws before any pixel is allocated.
 */
#include "image/core/surface.h"

#include <algorithm>
#include <stdexcept>

namespace image {
namespace {

std::size_t PixelCount(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative surface size");
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

Surface::Surface(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(PixelCount(width, height), ToPixel(fill)) {}

// The allocator default-initialises the sized vector: the pixels stay unset.
Surface::Surface(int width, int height, Unset) : width_(width), height_(height), pixels_(PixelCount(width, height)) {}

Surface Surface::ForOverwrite(int width, int height) { return Surface(width, height, Unset{}); }

std::optional<Rgb> Surface::GetPixel(int x, int y) const {
  if (!Contains(x, y)) return std::nullopt;
  return ToRgb(Row(y)[x]);
}

void Surface::SetPixel(int x, int y, Rgb colour) {
  if (!Contains(x, y)) return;
  Row(y)[x] = ToPixel(colour);
}

void Surface::Fill(Rgb colour) { std::fill(pixels_.begin(), pixels_.end(), ToPixel(colour)); }

void Surface::Resize(int width, int height, Rgb fill) {
  // The new pixels are built aside, so a size that throws or a failed allocation leaves the
  // surface as it was.
  std::vector<Pixel, PixelAllocator<Pixel>> resized(PixelCount(width, height), ToPixel(fill));
  const int keepWidth = std::min(width, width_);
  const int keepHeight = std::min(height, height_);
  // Row(y) still steps by the old width_ here, so this copy must run before width_ changes; the
  // new rows lie `width` pixels apart.
  for (int y = 0; y < keepHeight; ++y) {
    const Pixel* from = Row(y);
    std::copy(from, from + keepWidth, resized.data() + static_cast<std::ptrdiff_t>(y) * width);
  }
  pixels_ = std::move(resized);
  width_ = width;
  height_ = height;
}

}  // namespace image
