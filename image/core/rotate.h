#pragma once
// The geometry of the rotate-and-slide drawing: where the photo's corners go
// for an angle and an offset, in the exact order of rounding the drawing uses
// (turned vectors rounded first, each corner rounded once at the end).
#include <cstdint>

#include "image/core/plg_blt.h"
#include "image/core/point.h"

namespace image {

// u: the half-width vector turned, from the photo's centre to the middle of
// its right edge; v: the half-height vector turned, from the centre to the
// middle of the bottom edge; corners: where the photo's corners land, the
// blit's parallelogram.
struct RotationPoints {
  Point u;
  Point v;
  Parallelogram corners;
  bool operator==(const RotationPoints&) const = default;
};

// halfWidth and halfHeight are single-precision values (185.5 and 234 for a
// 371 x 468 photo); angle in degrees, single precision, clockwise on screen.
// Throws OverflowError where a value leaves the 32-bit range.
RotationPoints ComputeRotationPoints(float halfWidth, float halfHeight, std::int32_t xOffset, std::int32_t yOffset,
                                     float angleDegrees);

}  // namespace image
