#pragma once
// The pictures the two windows hold as designed, in the order their loads
// take them: the main window's source photo, then the five slideshow samples.
#include <vector>

#include "assets/assets.h"

std::vector<assets::Bytes> DesignedPictures();
