#pragma once
// Background fill: per row, paints the white run from the left edge and the
// white run leftwards from the centre with the colour that bounds each run,
// writing every pixel together with its partner column so the row stays
// symmetric. Only exact white (0x00FFFFFF) is background; reads outside the
// surface (CLR_INVALID) count as content, and writing CLR_INVALID changes
// nothing.
#include <cstdint>

#include "image/core/surface.h"

namespace image {

// Rows 0..picHeight of `result`, each read seeing every write before it.
void FillBackground(Surface& result, std::int32_t picWidth, std::int32_t picHeight);

}  // namespace image
