#include "image/codecs/pixel_limit.h"

#include <cstdio>
#include <limits>
#include <string>

#include "image/codecs/codec_error.h"

namespace image {
namespace {

// Three digits for small pictures, so that a picture just over a small
// limit does not read as the limit itself.
std::string Megapixels(std::uint64_t pixels) {
  char text[32];
  const double megapixels = static_cast<double>(pixels) / 1e6;
  std::snprintf(text, sizeof text, megapixels < 10 ? "%.3g" : "%.1f", megapixels);
  return text;
}

}  // namespace

void CheckPixelLimit(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) throw CodecError("picture of " + size + " has no pixels");
  constexpr auto kLongestSide = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  // Both sides fit 32 bits in every format read, so the product cannot wrap.
  const std::uint64_t pixels = width * height;
  if (pixels > maxPixels || width > kLongestSide || height > kLongestSide) {
    throw CodecError("picture of " + size + " (" + Megapixels(pixels) + " megapixels) is over the limit of " +
                     Megapixels(maxPixels) + " megapixels");
  }
}

}  // namespace image
