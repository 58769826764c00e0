#pragma once
// Comparing surfaces for tests: where they first differ, told with the
// neighbourhood of that pixel in both, so a failure can be read without a
// debugger. Coordinates are surface pixels, x right, y down.
#include <optional>
#include <string>

#include "image/core/surface.h"

namespace image::testing {

struct PixelPosition {
  int x = 0;
  int y = 0;
};

// The first differing pixel in row order, or nothing when equal. Surfaces of
// different sizes differ at (-1, -1).
std::optional<PixelPosition> FirstMismatch(const Surface& expected, const Surface& actual);

// Empty when equal; otherwise the sizes, the first mismatching pixel and the
// 3 x 3 neighbourhoods (RRGGBB) of both surfaces around it.
std::string DescribeMismatch(const Surface& expected, const Surface& actual);

// How far two surfaces of the same size lie apart over their red, green and
// blue channels, for pictures that went through a lossy coding.
struct ChannelDifference {
  double mean = 0;
  int largest = 0;
};
ChannelDifference DifferenceOf(const Surface& a, const Surface& b);

}  // namespace image::testing
