#include "image/codecs/over_white.h"

#include <algorithm>

namespace image {
namespace {

// c * a + 255 * (255 - a), over 255.
Pixel StraightOverWhite(Pixel p) {
  const std::uint32_t alpha = p >> 24;
  if (alpha == 0xFF) return p;
  const auto blend = [alpha](std::uint32_t channel) { return (channel * alpha + 0xFF * (0xFF - alpha) + 127) / 0xFF; };
  return 0xFF000000u | blend((p >> 16) & 0xFF) << 16 | blend((p >> 8) & 0xFF) << 8 | blend(p & 0xFF);
}

// The colour already carries its share, so white adds the rest. A damaged
// file may hold a channel above its alpha; the sum is capped.
Pixel PremultipliedOverWhite(Pixel p) {
  const std::uint32_t alpha = p >> 24;
  if (alpha == 0xFF) return p;
  const auto blend = [alpha](std::uint32_t channel) { return std::min<std::uint32_t>(channel + (0xFF - alpha), 0xFF); };
  return 0xFF000000u | blend((p >> 16) & 0xFF) << 16 | blend((p >> 8) & 0xFF) << 8 | blend(p & 0xFF);
}

}  // namespace

void LayOverWhite(Surface& surface, AlphaForm form) {
  for (int y = 0; y < surface.Height(); ++y) {
    Pixel* const row = surface.Row(y);
    if (form == AlphaForm::Straight) {
      for (int x = 0; x < surface.Width(); ++x) row[x] = StraightOverWhite(row[x]);
    } else {
      for (int x = 0; x < surface.Width(); ++x) row[x] = PremultipliedOverWhite(row[x]);
    }
  }
}

}  // namespace image
