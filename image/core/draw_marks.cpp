#include "image/core/draw_marks.h"

#include <algorithm>
#include <cmath>

namespace image {

void DrawLine(Surface& surface, double x0, double y0, double x1, double y1, COLORREF colour, double thickness) {
  if (surface.Empty() || !IsColour(colour)) return;
  const double half = std::max(thickness, 1.0) / 2;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double lengthSquared = dx * dx + dy * dy;
  // Only the pixels of the line's bounding box, widened by its half width,
  // are looked at; each is set when its centre lies within half the
  // thickness of the segment.
  const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - half)));
  const int right = std::min(surface.Width() - 1, static_cast<int>(std::ceil(std::max(x0, x1) + half)));
  const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - half)));
  const int bottom = std::min(surface.Height() - 1, static_cast<int>(std::ceil(std::max(y0, y1) + half)));
  const Pixel pixel = ToPixel(colour);
  for (int y = top; y <= bottom; ++y) {
    Pixel* row = surface.Row(y);
    for (int x = left; x <= right; ++x) {
      double t = lengthSquared > 0 ? ((x - x0) * dx + (y - y0) * dy) / lengthSquared : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x0 + t * dx - x;
      const double ey = y0 + t * dy - y;
      if (ex * ex + ey * ey <= half * half) row[x] = pixel;
    }
  }
}

}  // namespace image
