#pragma once
// A per-pixel statement of the blit's sampling rule, kept deliberately plain:
// for every destination pixel, solve for its centre's place in the unit square
// of the parallelogram as two exact fractions and look the source pixel up.
#include "image/core/gdi.h"
#include "image/core/surface.h"

namespace image::testing {

bool PlgBltReference(Surface& dest, const POINT points[3], const Surface& source, int xSrc, int ySrc, int width,
                     int height);

}  // namespace image::testing
