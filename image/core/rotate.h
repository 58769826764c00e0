#pragma once
// The geometry of the rotate-and-slide drawing: where the photo's corners go
// for an angle and an offset, in the exact order of rounding the drawing uses
// (turned vectors rounded first, each corner rounded once at the end).
#include <array>
#include <cstdint>

#include "image/core/gdi.h"

namespace image {

// Entries: 0 the turned half-width vector u, 1 the turned half-height vector v,
// 2 upper-left, 3 upper-right, 4 lower-left destination corner. Entries 2..4
// are the three points of the blit.
using RotationPoints = std::array<POINT, 5>;

// halfWidth and halfHeight are single-precision values (185.5 and 234 for a
// 371 x 468 photo); angle in degrees, single precision, clockwise on screen.
// Throws OverflowError where a value leaves the 32-bit range.
RotationPoints ComputeRotationPoints(float halfWidth, float halfHeight, std::int32_t xOffset, std::int32_t yOffset,
                                     float angleDegrees);

}  // namespace image
