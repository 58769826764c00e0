#pragma once
// Colours in the tests: the literal steps' copy of one pixel (what the read
// gives, written back), and colours printed as hex in failure messages.
#include <cstdio>
#include <optional>
#include <ostream>

#include "image/core/surface.h"

namespace image {

// A read outside gives no colour, and writing no colour leaves the pixel as
// it was: the copy the literal procedures make, one pixel at a time.
inline void SetPixel(Surface& s, int x, int y, std::optional<Rgb> colour) {
  if (colour) s.SetPixel(x, y, *colour);
}

// RRGGBB, so that a failing comparison names the colours it saw.
inline void PrintTo(Rgb c, std::ostream* out) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
  *out << text;
}

}  // namespace image
