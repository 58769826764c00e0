#include "image/analysis/overlay.h"

#include <algorithm>

#include "image/analysis/affine_view.h"
#include "image/analysis/axis_geometry.h"
#include "image/core/draw_marks.h"

namespace image {
namespace {

// A face's axis is drawn this many face heights long.
constexpr double kFaceAxisHeights = 3;

}  // namespace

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

// The face's own stretch of its axis: three face heights long, centred
// where the axis passes the face's middle, so that in a group each line
// stays with its face.
void DrawFaceAxis(Surface& out, const Axis& axis, const Face& face, Rgb colour, int stroke) {
  const AxisGeometry geometry(out.Width(), out.Height(), axis.angle);
  const PointF p = geometry.AxisPoint(axis.shift);
  const PointF d = geometry.Direction();
  const PointF c = face.Centre();
  const double along = (c.x - p.x) * d.x + (c.y - p.y) * d.y;
  const PointF mid{p.x + along * d.x, p.y + along * d.y};
  const double half = kFaceAxisHeights / 2 * face.box.height;
  DrawLine(out, mid.x - half * d.x, mid.y - half * d.y, mid.x + half * d.x, mid.y + half * d.y, colour, stroke);
}

// The face's number, upright, just outside the top-left corner of its box
// as it stands (moved inside the photo where that corner is near an edge).
void DrawFaceNumber(Surface& out, const Face& face, unsigned number, Rgb colour, int stroke) {
  const PointF c = face.Centre();
  const Affine turn = Affine::Moving(c.x, c.y) * Affine::Turning(face.roll) * Affine::Moving(-c.x, -c.y);
  const PointF corner = turn({static_cast<double>(face.box.left), static_cast<double>(face.box.top)});
  const int cell = std::max(stroke, face.box.height / 28);
  const int width = NumberWidth(number, cell), height = NumberHeight(cell);
  const int left = std::clamp(static_cast<int>(corner.x) - width - stroke, 0, std::max(0, out.Width() - width));
  const int top = std::clamp(static_cast<int>(corner.y) - height / 2, 0, std::max(0, out.Height() - height));
  DrawNumber(out, left, top, number, cell, colour, Rgb{0, 0, 0});
}

}  // namespace

Surface Overlay(const Surface& photo, std::span<const MarkedAxis> axes) {
  Surface out = photo;
  const int stroke = std::max(2, std::max(photo.Width(), photo.Height()) / 400);
  constexpr Rgb kBox{255, 200, 0}, kEye{0, 230, 255}, kPoint{80, 255, 80}, kAxis{255, 0, 80};
  // Numbered as the outputs and the records are, where there are several.
  const bool numbered = axes.size() > 1;
  unsigned number = 0;
  for (const MarkedAxis& mark : axes) {
    ++number;
    if (!mark.face) {
      DrawAxis(out, photo.Width(), photo.Height(), mark.axis.angle, mark.axis.shift, 1.0, kAxis, stroke);
      continue;
    }
    DrawFaceAxis(out, mark.axis, *mark.face, kAxis, stroke);
    DrawTurnedBox(out, *mark.face, kBox, stroke);
    if (numbered) DrawFaceNumber(out, *mark.face, number, kBox, stroke);
    if (!mark.face->landmarks) continue;
    const Landmarks& l = *mark.face->landmarks;
    for (const PointF& p : {l.nose, l.mouth, l.leftEar, l.rightEar}) DrawDot(out, p.x, p.y, 1.5 * stroke, kPoint);
    for (const PointF& e : {l.leftEye, l.rightEye}) DrawDot(out, e.x, e.y, 2.0 * stroke, kEye);
  }
  return out;
}

}  // namespace image
