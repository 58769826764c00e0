#pragma once
// A rectangle cut out of a picture, in the picture's pixel coordinates (x to
// the right and y downwards from the top-left pixel). The rectangle may reach
// past the picture's edges: what lies outside comes out white, the colour the
// rest of the library treats as "no photo here".
#include "image/core/surface.h"

namespace image {

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// A width x height surface (none when either is not positive).
Surface Crop(const Surface& picture, const PixelRect& rect);

// One row of the cut, `rect.width` pixels into `out`, from the picture row it
// lies on (`pictureRow`, `pictureWidth` pixels), or white where it lies above
// or below the picture (nullptr): a picture drawn a band of rows at a time is
// cut row by row.
void CutRow(const Pixel* pictureRow, int pictureWidth, const PixelRect& rect, Pixel* out);

}  // namespace image
