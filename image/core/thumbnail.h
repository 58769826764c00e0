#pragma once
// A small copy of a picture for an overview: each pixel the mean of the block
// of source pixels it covers, so that fine detail averages out instead of
// flickering as it would with picked pixels.
#include "image/core/surface.h"

namespace image {

// Fits within maxSide x maxSide, keeping the proportions (at least one pixel
// each way). A picture that already fits is copied as it is.
Surface Thumbnail(const Surface& picture, int maxSide);

}  // namespace image
