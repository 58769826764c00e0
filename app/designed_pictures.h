#pragma once
// The pictures the two windows hold as designed, in the order they are best
// decoded ahead: the main window's source photo first, since its load comes
// first; then the slideshow samples, the slowest first, so that what is left
// when the demo window loads is quick to decode there.
#include <vector>

#include "assets/assets.h"

std::vector<assets::Bytes> DesignedPictures();
