#pragma once
// Marks drawn over a picture for a person to look at (an axis, a box), not
// part of any result: plain lines of a given thickness, clipped to the surface.
#include "image/core/colorref.h"
#include "image/core/surface.h"

namespace image {

// A straight line from (x0, y0) to (x1, y1) in pixel coordinates (centres at
// whole numbers), `thickness` pixels wide. Parts outside the surface are
// dropped.
void DrawLine(Surface& surface, double x0, double y0, double x1, double y1, COLORREF colour,
              double thickness = 1);

}  // namespace image
