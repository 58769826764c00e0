#pragma once
// A per-pixel statement of the blit's sampling rule, kept deliberately plain:
// for every destination pixel, solve for its centre's place in the unit square
// of the parallelogram as two exact fractions and look the source pixel up.
#include "image/core/plg_blt.h"
#include "image/core/surface.h"

namespace image::testing {

bool BlitParallelogramReference(Surface& dest, const Parallelogram& to, const Surface& source, int xSrc, int ySrc,
                                int width, int height);

}  // namespace image::testing
