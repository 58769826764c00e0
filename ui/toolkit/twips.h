#pragma once
// Layout units. Positions and sizes are kept in twips, as single-precision
// values that read back exactly as set; the screen shows them at 15 twips per
// logical pixel.
//
// Whole pixels: an edge at t twips lands on pixel floor(t / 15 + 0.5), so a
// half pixel goes right/down. Left and right edges are rounded separately,
// which keeps neighbouring controls flush and makes a width of 15·n twips
// exactly n pixels wherever the control stands.
#include <algorithm>
#include <cmath>

#include "image/core/units.h"

namespace toolkit {

using image::kTwipsPerPixel;

// Positions far off any screen are held at a billion pixels; the twip value
// itself is kept as set.
inline int TwipsToPixelEdge(double twips) {
  const double pixels = std::floor(twips / kTwipsPerPixel + 0.5);
  return static_cast<int>(std::clamp(pixels, -1.0e9, 1.0e9));
}

// Scale modes of picture boxes and windows, with their classic numbers.
enum class ScaleMode { Twips = 1, Pixels = 3, HiMetric = 8 };

}  // namespace toolkit
