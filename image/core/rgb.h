#pragma once
// Colours as the drawing operations take them, and as the surfaces keep them.
//
// An Rgb is three 8-bit channels. Surfaces store pixels as 0xFFRRGGBB, the
// layout the screen takes without conversion (and libjpeg writes directly), so
// white is all ones in memory. The two meet only at GetPixel/SetPixel and
// where a drawing step takes its colour.
#include <cstdint>

namespace image {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend constexpr bool operator==(Rgb, Rgb) = default;
};

using Pixel = std::uint32_t;  // a surface's stored value, 0xFFRRGGBB

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Pixel kWhitePixel = 0xFFFFFFFF;

constexpr Pixel ToPixel(Rgb c) { return 0xFF000000u | (Pixel{c.r} << 16) | (Pixel{c.g} << 8) | Pixel{c.b}; }
constexpr Rgb ToRgb(Pixel p) {
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

}  // namespace image
