#pragma once
// What was found in a photo, drawn on it for a person to check at a glance:
// the axis carried back into the photo (axis_geometry.h), the face's box as
// it stands (turned by the face's roll) and its key points. Opaque marks
// (draw_marks.h), thick enough to see on any photo.
#include <optional>
#include <span>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/faces.h"
#include "image/core/rgb.h"
#include "image/core/surface.h"

namespace image {

// One axis and the face it was found from, if any.
struct MarkedAxis {
  Axis axis;
  std::optional<Face> face;
};

// The axis of (angle, shift) of a photoWidth x photoHeight photo across
// `picture`, a copy of that photo scaled by `scale`, `stroke` pixels wide.
void DrawAxis(Surface& picture, int photoWidth, int photoHeight, double angle, double shift, double scale, Rgb colour,
              int stroke);

// A copy of the photo with every axis (red), face box (yellow), eye (cyan)
// and the other key points (nose tip, mouth, ears: green). A face's axis is
// a stretch three face heights long centred on the face; an axis without a
// face crosses the whole photo. With several axes, each face's number (its
// place in `axes`, from 1) stands beside its box.
Surface Overlay(const Surface& photo, std::span<const MarkedAxis> axes);

}  // namespace image
