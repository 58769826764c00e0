#pragma once
// A pixel position in whole pixels: x to the right, y downwards, both signed
// 32-bit so that points far outside a surface (a turned photo's corners, the
// blit's parallelogram) are held exactly.
#include <cstdint>

namespace image {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

}  // namespace image
