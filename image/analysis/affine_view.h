#pragma once
// Pictures that an affine map makes of a photo: the face finder's views
// (turned, scaled, cut into tiles) and the face's upright frame that the
// axis search scores.
//
// Coordinates: continuous, as in axis_geometry.h: photo pixel (x, y) covers
// [x, x + 1) x [y, y + 1), x to the right and y downwards; a view's pixels
// likewise. A map takes a photo point to the view point that shows it.
#include "image/analysis/axis_geometry.h"
#include "image/core/surface.h"

namespace image {

// q = (xx x + xy y + x0, yx x + yy y + y0).
struct Affine {
  double xx = 1, xy = 0, x0 = 0;
  double yx = 0, yy = 1, y0 = 0;

  static Affine Scaling(double factor);
  static Affine Moving(double dx, double dy);
  // Turned by `degrees` about the origin, clockwise as seen (y down), as
  // the drawing turns.
  static Affine Turning(double degrees);

  PointF operator()(PointF p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
  // The linear part only: where a step between two points goes.
  PointF Step(PointF d) const { return {xx * d.x + xy * d.y, yx * d.x + yy * d.y}; }
  Affine Inverse() const;
  // How much longer a length comes out (the root of the area's factor).
  double Scale() const;
};

// `outer` after `inner`.
Affine operator*(const Affine& outer, const Affine& inner);

// The width x height picture that `toView` makes of the photo, sampled
// between pixel centres; `outside` where it shows nothing of the photo. A
// large shrink first averages the part of the photo in view down to about
// the view's scale, so that no detail falls between the samples.
Surface ViewOf(const Surface& photo, const Affine& toView, int width, int height, Pixel outside);

}  // namespace image
