#include "image/analysis/overlay.h"

#include <algorithm>

#include "image/analysis/affine_view.h"
#include "image/analysis/axis_geometry.h"
#include "image/core/draw_marks.h"

namespace image {

void DrawAxis(Surface& picture, int photoWidth, int photoHeight, double angle, double shift, double scale, Rgb colour,
              int stroke) {
  const AxisGeometry geometry(photoWidth, photoHeight, angle);
  const PointF p = geometry.AxisPoint(shift);
  const PointF d = geometry.Direction();
  // Far enough either way to cross the whole photo; the line is clipped.
  const double reach = photoWidth + photoHeight;
  DrawLine(picture, scale * (p.x - reach * d.x), scale * (p.y - reach * d.y), scale * (p.x + reach * d.x),
           scale * (p.y + reach * d.y), colour, stroke);
}

namespace {

// The face's square as it stands in the photo: the upright box turned by
// the face's roll about its middle.
void DrawTurnedBox(Surface& out, const Face& face, Rgb colour, int stroke) {
  const PointF c = face.Centre();
  const Affine turn = Affine::Moving(c.x, c.y) * Affine::Turning(face.roll) * Affine::Moving(-c.x, -c.y);
  const FaceBox& b = face.box;
  const double l = b.left, t = b.top, r = b.left + b.width, d = b.top + b.height;
  const PointF corners[] = {turn({l, t}), turn({r, t}), turn({r, d}), turn({l, d})};
  for (int i = 0; i < 4; ++i) {
    const PointF from = corners[i], to = corners[(i + 1) % 4];
    DrawLine(out, from.x, from.y, to.x, to.y, colour, stroke);
  }
}

}  // namespace

Surface Overlay(const Surface& photo, std::span<const MarkedAxis> axes) {
  Surface out = photo;
  const int stroke = std::max(2, std::max(photo.Width(), photo.Height()) / 400);
  constexpr Rgb kBox{255, 200, 0}, kEye{0, 230, 255}, kPoint{80, 255, 80}, kAxis{255, 0, 80};
  for (const MarkedAxis& mark : axes) {
    DrawAxis(out, photo.Width(), photo.Height(), mark.axis.angle, mark.axis.shift, 1.0, kAxis, stroke);
    if (!mark.face) continue;
    DrawTurnedBox(out, *mark.face, kBox, stroke);
    if (!mark.face->landmarks) continue;
    const Landmarks& l = *mark.face->landmarks;
    for (const PointF& p : {l.nose, l.mouth, l.leftEar, l.rightEar}) DrawDot(out, p.x, p.y, 1.5 * stroke, kPoint);
    for (const PointF& e : {l.leftEye, l.rightEye}) DrawDot(out, e.x, e.y, 2.0 * stroke, kEye);
  }
  return out;
}

}  // namespace image
