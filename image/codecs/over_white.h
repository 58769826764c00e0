#pragma once
// Transparent pixels are laid over white: white is what the window and the
// fill treat as empty, so the axis search leaves them out. Every decoder
// hands its pixels here as 0xAARRGGBB words, with alpha either straight (as
// PNG, WebP and HEIF store it) or premultiplied (as libtiff gives it).
#include "image/core/surface.h"

namespace image {

enum class AlphaForm { Straight, Premultiplied };

// Every pixel made opaque; rounds to nearest.
void LayOverWhite(Surface& surface, AlphaForm form);

}  // namespace image
