#include "image/analysis/overlay.h"

#include <algorithm>

#include "image/analysis/axis_geometry.h"
#include "image/core/draw_marks.h"

namespace image {

void DrawAxis(Surface& picture, int photoWidth, int photoHeight, double angle, double shift, double scale,
              COLORREF colour, int stroke) {
  const AxisGeometry geometry(photoWidth, photoHeight, angle);
  const PointF p = geometry.AxisPoint(shift);
  const PointF d = geometry.Direction();
  // Far enough either way to cross the whole photo; the line is clipped.
  const double reach = photoWidth + photoHeight;
  DrawLine(picture, scale * (p.x - reach * d.x), scale * (p.y - reach * d.y), scale * (p.x + reach * d.x),
           scale * (p.y + reach * d.y), colour, stroke);
}

Surface Overlay(const Surface& photo, std::span<const MarkedAxis> axes) {
  Surface out = photo;
  const int stroke = std::max(2, std::max(photo.Width(), photo.Height()) / 400);
  constexpr COLORREF kBox = RGB(255, 200, 0), kEye = RGB(0, 230, 255), kAxis = RGB(255, 0, 80);
  for (const MarkedAxis& axis : axes) {
    DrawAxis(out, photo.Width(), photo.Height(), axis.angle, axis.shift, 1.0, kAxis, stroke);
    if (!axis.face) continue;
    const FaceBox& b = axis.face->box;
    DrawRect(out, b.left, b.top, b.left + b.width, b.top + b.height, kBox, stroke);
    const std::optional<Eyes> eyes = axis.face->EyePair();
    if (!eyes) continue;
    for (const PointF& e : {eyes->left, eyes->right}) DrawDot(out, e.x, e.y, 2.0 * stroke, kEye);
  }
  return out;
}

}  // namespace image
