#pragma once
// Small sightings for the face finder's parts, built from the face's own
// frame: an upright face about its centre (eyes level above it, nose tip on
// it, ears either side), then turned by its roll about its centre. In the
// upright frame the eyes are `eyes` apart at y = -0.1 size, the ears 0.8 size
// apart at y = 0, the nose tip `noseShift` to the right of the middle.
#include <cmath>

#include "image/analysis/affine_view.h"
#include "image/analysis/face_candidate.h"

namespace image::testing {

struct FaceShape {
  PointF centre{100, 100};
  double size = 40;
  double roll = 0;  // degrees, clockwise as seen
  float score = 0.9f;
  double eyes = 16;
  double noseShift = 0;
};

inline Candidate Sighting(const FaceShape& f) {
  const Affine place = Affine::Moving(f.centre.x, f.centre.y) * Affine::Turning(f.roll);
  const double s = f.size;
  Candidate c;
  c.score = f.score;
  c.centre = f.centre;
  c.size = s;
  c.points = {place({-f.eyes / 2, -0.1 * s}), place({f.eyes / 2, -0.1 * s}), place({f.noseShift, 0}),
              place({0, 0.25 * s}),           place({-0.4 * s, 0}),          place({0.4 * s, 0})};
  return c;
}

}  // namespace image::testing
