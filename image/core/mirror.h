#pragma once
// Builds the symmetric result: one half of the modified photo copied and
// reflected about the centre column (columns x and picWidth - x are partners).
#include <cstdint>

#include "image/core/surface.h"

namespace image {

enum class Side { Left, Right, None };

// `result` is expected freshly cleared to white. Rows 1..picHeight, columns
// 1..m (Left) or m..picWidth (Right), m = picWidth / 2 rounded half to even;
// each column read from `photo` is written at x and at picWidth - x in that
// order, later writes winning. Reads outside `photo` give no colour, which
// leaves the pixel as it was. Side::None leaves `result` untouched.
void MirrorHalf(const Surface& photo, Surface& result, std::int32_t picWidth, std::int32_t picHeight, Side side);

// The same work on rows firstRow to lastRow of surfaces that hold a band of
// rows of the pictures, row for row (the update in bands): MirrorHalf is
// MirrorRows over rows 1 to its last row. The rows must lie on both surfaces.
void MirrorRows(const Surface& photo, Surface& result, std::int32_t picWidth, Side side, int firstRow, int lastRow);

}  // namespace image
