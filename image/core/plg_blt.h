#pragma once
// The parallelogram blit over surfaces.
//
// Coordinate systems: a destination pixel (dx, dy) covers the unit square with
// its centre at (dx + 0.5, dy + 0.5); a source pixel (sx, sy) covers
// [sx, sx + 1) x [sy, sy + 1) of the source rectangle [0, w) x [0, h).
//
// Sampling rule: each destination pixel's centre is mapped back through the
// inverse of the affine map (source upper-left, upper-right, lower-left ->
// the parallelogram's upperLeft, upperRight, lowerLeft) in exact rational
// arithmetic. The pixel is inside when the mapped point lies in [0, w) x [0, h)
// (left and top edges count, right and bottom edges do not) and then takes the
// source pixel containing that point, the nearest source pixel centre. Pixels
// outside keep their colour. A degenerate parallelogram (zero area) draws
// nothing.
#include "image/core/point.h"
#include "image/core/surface.h"

namespace image {

// Where the source rectangle's upper-left, upper-right and lower-left corners
// land; the lower-right corner goes to upperRight + lowerLeft - upperLeft.
struct Parallelogram {
  Point upperLeft;
  Point upperRight;
  Point lowerLeft;
  bool operator==(const Parallelogram&) const = default;
};

// Draws source pixels [xSrc, xSrc + width) x [ySrc, ySrc + height) of `source`
// onto the parallelogram `to` of `dest`. Source pixels outside `source` read as
// no colour, which does not change the destination pixel. Returns false for
// a width or height that is not positive.
bool BlitParallelogram(Surface& dest, const Parallelogram& to, const Surface& source, int xSrc, int ySrc, int width,
                       int height);

}  // namespace image
