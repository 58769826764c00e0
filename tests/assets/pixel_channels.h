#pragma once
// Channels of a surface's stored pixel (0xFFRRGGBB), for checks on decoded pictures.
#include <cstdint>

#include "image/core/colorref.h"

namespace assets_test {

constexpr int Alpha(image::Pixel p) { return static_cast<int>(p >> 24); }
constexpr int Red(image::Pixel p) { return static_cast<int>((p >> 16) & 0xFFu); }
constexpr int Green(image::Pixel p) { return static_cast<int>((p >> 8) & 0xFFu); }
constexpr int Blue(image::Pixel p) { return static_cast<int>(p & 0xFFu); }

}  // namespace assets_test
