/*
 * Setters narrow each twip value through image::ToSingle and then call the subclass's Placed hook;
 * name-based accessors route to the same members, and PixelRectOf maps a rectangle to pixels.
 */
#include "ui/toolkit/twip_geometry.h"

#include <algorithm>
#include <string>

#include "image/core/numeric.h"
#include "ui/toolkit/runtime_error.h"
#include "ui/toolkit/twips.h"

namespace toolkit {

// Rounds each edge on its own, so left 10 and width 15 give x0 = floor(10/15 + 0.5) = 1 and x1 =
// floor(25/15 + 0.5) = 2, one pixel wide.
QRect PixelRectOf(const TwipRect& rect, QPoint origin) {
  const int x0 = TwipsToPixelEdge(rect.left);
  const int y0 = TwipsToPixelEdge(rect.top);
  // Adds in double so the far edge is not rounded to float first.
  const int x1 = TwipsToPixelEdge(static_cast<double>(rect.left) + rect.width);
  const int y1 = TwipsToPixelEdge(static_cast<double>(rect.top) + rect.height);
  // Negative twip sizes give an empty rectangle rather than a negative width.
  return QRect(origin.x() + x0, origin.y() + y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void TwipGeometry::SetLeft(double twips) {
  rect_.left = image::ToSingle(twips);
  Placed(false);
}
void TwipGeometry::SetTop(double twips) {
  rect_.top = image::ToSingle(twips);
  Placed(false);
}
void TwipGeometry::SetWidth(double twips) {
  rect_.width = image::ToSingle(twips);
  Placed(true);
}
void TwipGeometry::SetHeight(double twips) {
  rect_.height = image::ToSingle(twips);
  Placed(true);
}

void TwipGeometry::SetProperty(std::string_view name, double value) {
  if (name == "Left") return SetLeft(value);
  if (name == "Top") return SetTop(value);
  if (name == "Width") return SetWidth(value);
  if (name == "Height") return SetHeight(value);
  throw RuntimeError(438, "Object doesn't support this property or method: " + std::string(name));
}

float TwipGeometry::GetProperty(std::string_view name) const {
  if (name == "Left") return Left();
  if (name == "Top") return Top();
  if (name == "Width") return Width();
  if (name == "Height") return Height();
  throw RuntimeError(438, "Object doesn't support this property or method: " + std::string(name));
}

}  // namespace toolkit
