#pragma once
// Channels of a surface's stored pixel (0xFFRRGGBB), for checks on decoded pictures.
#include "image/core/rgb.h"

namespace image::testing {

constexpr int Alpha(Pixel p) { return static_cast<int>(p >> 24); }
constexpr int Red(Pixel p) { return static_cast<int>((p >> 16) & 0xFFu); }
constexpr int Green(Pixel p) { return static_cast<int>((p >> 8) & 0xFFu); }
constexpr int Blue(Pixel p) { return static_cast<int>(p & 0xFFu); }

}  // namespace image::testing
