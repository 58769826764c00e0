#pragma once
// The window's update on surfaces of the photo's own size: the same drawing,
// mirroring and fill functions, with the photo's width and height where the
// window has its 371 x 468 boxes. Nothing here knows about files or options.
#include <cstdint>

#include "image/core/mirror.h"
#include "image/core/surface.h"

namespace image {

// The modified photo: a white surface as large as `photo` with the photo
// turned by angleDegrees (clockwise on screen, about its centre) and its
// centre moved `shift` pixels to the right.
Surface DrawModifiedPhoto(const Surface& photo, float angleDegrees, std::int32_t shift);

// The final result: a white surface as large as `modified` with the half
// named by `side` mirrored onto the other, then the background fill if asked.
Surface MirrorResult(const Surface& modified, Side side, bool fill);

}  // namespace image
