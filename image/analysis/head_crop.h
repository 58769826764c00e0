#pragma once
// The head-and-shoulders frame of a drawn picture: centred on the axis, so
// that the mirrored halves stay whole, from about a face width above the
// eyes to two below.
#include "image/analysis/faces.h"
#include "image/core/crop.h"

namespace image {

// In the pixels of the picture drawn from a width x height photo turned by
// `angle` (the shift moves nothing up or down). Always inside the picture
// and at least one pixel each way.
PixelRect HeadAndShoulders(int width, int height, const Face& face, double angle);

}  // namespace image
