/*
 * Paints opaque marks onto a surface: strokes, box outlines, filled dots and boxed numbers.
 * Strokes, outlines and number cells are all broken into axis-aligned blocks painted by
 * PaintBlock, which clips each block to the surface. DrawDot instead clamps its own bounding box
 * and tests every pixel centre in it. DrawLine trims its segment with Clip first, so its stepping
 * loop covers only the visible part. DrawNumber paints the backing before the digit cells, and its
 * layout matches NumberWidth and NumberHeight.
 */
#include "image/core/draw_marks.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace image {
namespace {

// Paints the pixels of rows [top, bottom) and columns [left, right), clipped.
void PaintBlock(Surface& surface, int left, int top, int right, int bottom, Pixel pixel) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, surface.Width());
  bottom = std::min(bottom, surface.Height());
  for (int y = top; y < bottom; ++y) {
    Pixel* row = surface.Row(y);
    // After clipping, left can exceed right, as with left 120 and right 100 on a 100-wide surface;
    // the max keeps the fill range empty instead of reversed.
    std::fill(row + left, row + std::max(left, right), pixel);
  }
}

// Liang-Barsky: trims the segment to the box, false when nothing is left.
bool Clip(double& x0, double& y0, double& x1, double& y1, double low, double highX, double highY) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  // q holds the distances inside each of the four edges; a zero p means the segment runs parallel
  // to that edge, so it is dropped only when it lies outside it (q below 0).
  const double q[4] = {x0 - low, highX - x0, y0 - low, highY - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    // The latest entry lies past the earliest exit, so no part of the segment is inside the box.
    if (t0 > t1) return false;
  }
  // The start point is saved because x0 and y0 are overwritten before the end point is computed
  // from it.
  const double sx = x0, sy = y0;
  x0 = sx + t0 * dx;
  y0 = sy + t0 * dy;
  x1 = sx + t1 * dx;
  y1 = sy + t1 * dy;
  return true;
}

// Digits 0 to 9, three font pixels wide and five high: row r of a digit is
// bits 2 (left) to 0 (right) of its r-th entry.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

std::string DecimalOf(unsigned number) { return std::to_string(number); }

}  // namespace

void DrawLine(Surface& surface, double x0, double y0, double x1, double y1, Rgb colour, int thickness) {
  if (surface.Empty()) return;
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
  thickness = std::max(thickness, 1);
  // Clipped to the surface widened by the brush, so that strokes whose centre
  // line runs just outside still show their inner edge.
  const double margin = thickness;
  if (!Clip(x0, y0, x1, y1, -margin, surface.Width() + margin, surface.Height() + margin)) return;
  const Pixel pixel = ToPixel(colour);
  const double dx = x1 - x0, dy = y1 - y0;
  // The step count is the longer extent rounded up, so successive centres move at most one pixel
  // on each axis: dx 3.2 and dy 1 give 4 steps. It is at least 1, so a zero-length line still
  // paints one square.
  const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)))));
  // Thickness 3 gives columns cx-1 to cx+1; thickness 4 gives cx-2 to cx+1.
  const int before = thickness / 2;  // brush pixels before the centre pixel
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int cx = static_cast<int>(std::floor(x0 + t * dx));
    const int cy = static_cast<int>(std::floor(y0 + t * dy));
    PaintBlock(surface, cx - before, cy - before, cx - before + thickness, cy - before + thickness, pixel);
  }
}

void DrawRect(Surface& surface, int left, int top, int right, int bottom, Rgb colour, int thickness) {
  if (right <= left || bottom <= top) return;
  const Pixel pixel = ToPixel(colour);
  const int t = std::max(thickness, 1);
  // The edge width is clamped to the box size, so a box narrower than the brush is filled and
  // nothing is painted outside it.
  const int tx = std::min(t, right - left), ty = std::min(t, bottom - top);
  PaintBlock(surface, left, top, right, top + ty, pixel);        // top edge
  PaintBlock(surface, left, bottom - ty, right, bottom, pixel);  // bottom edge
  PaintBlock(surface, left, top, left + tx, bottom, pixel);      // left edge
  PaintBlock(surface, right - tx, top, right, bottom, pixel);    // right edge
}

void DrawDot(Surface& surface, double x, double y, double radius, Rgb colour) {
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(radius))) return;
  const Pixel pixel = ToPixel(colour);
  const double r = std::max(radius, 0.0);
  // The bounds cover every pixel whose centre could lie within r, clamped to the surface; a dot
  // wholly off the surface leaves an empty range.
  const int top = std::max(0, static_cast<int>(std::floor(y - r - 0.5)));
  const int bottom = std::min(surface.Height() - 1, static_cast<int>(std::ceil(y + r - 0.5)));
  const int left = std::max(0, static_cast<int>(std::floor(x - r - 0.5)));
  const int right = std::min(surface.Width() - 1, static_cast<int>(std::ceil(x + r - 0.5)));
  const int centreX = static_cast<int>(std::floor(x)), centreY = static_cast<int>(std::floor(y));
  for (int py = top; py <= bottom; ++py) {
    Pixel* row = surface.Row(py);
    for (int px = left; px <= right; ++px) {
      const double ex = px + 0.5 - x, ey = py + 0.5 - y;
      // The second test paints the pixel under (x, y) when r is too small to cover any centre.
      if (ex * ex + ey * ey <= r * r || (px == centreX && py == centreY)) row[px] = pixel;
    }
  }
}

int NumberWidth(unsigned number, int cell) {
  const auto digits = static_cast<int>(DecimalOf(number).size());
  // Each digit takes 3 font pixels plus a one-pixel gap, and the backing adds one more on the
  // right: the number 42 with cell 2 is 9 × 2 = 18 wide.
  return (4 * digits + 1) * std::max(cell, 1);
}

int NumberHeight(int cell) { return 7 * std::max(cell, 1); }

void DrawNumber(Surface& surface, int left, int top, unsigned number, int cell, Rgb colour, Rgb backing) {
  cell = std::max(cell, 1);
  PaintBlock(surface, left, top, left + NumberWidth(number, cell), top + NumberHeight(cell), ToPixel(backing));
  const Pixel ink = ToPixel(colour);
  int x = left + cell;
  for (const char digit : DecimalOf(number)) {
    const unsigned char* rows = kDigits[digit - '0'];
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 3; ++c) {
        // Bit 2 - c holds column c, so a row of 5 (binary 101) paints columns 0 and 2.
        if ((rows[r] >> (2 - c) & 1) == 0) continue;
        // The r + 1 leaves the backing's top font pixel clear.
        const int px = x + c * cell, py = top + (r + 1) * cell;
        PaintBlock(surface, px, py, px + cell, py + cell, ink);
      }
    }
    x += 4 * cell;
  }
}

}  // namespace image
