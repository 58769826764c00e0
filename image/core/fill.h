#pragma once
// Background fill: per row, paints the white run from the left edge and the
// white run leftwards from the centre with the colour that bounds each run,
// writing every pixel together with its partner column so the row stays
// symmetric. Only exact white (255, 255, 255) is background; a read outside
// the surface (no colour) counts as content, and writing that no-colour
// changes nothing.
#include <cstdint>

#include "image/core/surface.h"

namespace image {

// Rows 0..picHeight of `result`, each read seeing every write before it.
void FillBackground(Surface& result, std::int32_t picWidth, std::int32_t picHeight);

}  // namespace image
