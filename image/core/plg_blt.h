#pragma once
// The parallelogram blit over surfaces.
//
// Coordinate systems: a destination pixel (dx, dy) covers the unit square with
// its centre at (dx + 0.5, dy + 0.5); a source pixel (sx, sy) covers
// [sx, sx + 1) x [sy, sy + 1) of the source rectangle [0, w) x [0, h).
//
// Sampling rule: each destination pixel's centre is mapped back through the
// inverse of the affine map (source upper-left, upper-right, lower-left ->
// points[0], points[1], points[2]) in exact rational arithmetic. The pixel is
// inside when the mapped point lies in [0, w) x [0, h) (left and top edges
// count, right and bottom edges do not) and then takes the source pixel
// containing that point, the nearest source pixel centre. Pixels outside keep
// their colour. A degenerate parallelogram (zero area) draws nothing.
#include "image/core/gdi.h"
#include "image/core/surface.h"

namespace image {

// Draws source pixels [xSrc, xSrc + width) x [ySrc, ySrc + height) of `source`
// onto `dest`. Source pixels outside `source` read as CLR_INVALID, which does
// not change the destination pixel. Returns false for a width or height that is
// not positive.
bool PlgBltSurface(Surface& dest, const POINT points[3], const Surface& source, int xSrc, int ySrc, int width,
                   int height);

}  // namespace image
