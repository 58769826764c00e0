#pragma once
// A face the detector saw in one view of a photo, carried back into the
// photo's coordinates (continuous, as in axis_geometry.h: pixel (x, y)
// covers [x, x + 1) x [y, y + 1), y down), and which sightings are of the
// same face.
#include <array>
#include <cmath>
#include <vector>

#include "image/analysis/affine_view.h"
#include "image/analysis/axis_geometry.h"
#include "image/analysis/blaze_face.h"
#include "image/analysis/faces.h"

namespace image {

struct Candidate {
  float score = 0;
  PointF centre;
  double size = 0;               // the box's side
  std::array<PointF, 6> points;  // as BlazeDetection::points

  // Clockwise as seen: the turn that levels the eye line, the other way.
  double Roll() const { return -LevellingAngle(points[0], points[1]); }
  double EyeDistance() const { return std::hypot(points[1].x - points[0].x, points[1].y - points[0].y); }
  Landmarks KeyPoints() const { return {points[0], points[1], points[2], points[3], points[4], points[5]}; }
};

// The detection `d` made in the view that `toView` makes of the photo.
Candidate InPhoto(const BlazeDetection& d, const Affine& toView);

// Two sightings are of one face when their centres lie within half the
// larger box of each other and neither box is twice the other.
bool SameFace(const Candidate& a, const Candidate& b);

// The sightings grouped by face: each group holds the sightings of one
// face, best scored first; the groups too are in that order.
std::vector<std::vector<Candidate>> GroupedByFace(std::vector<Candidate> found);

}  // namespace image
