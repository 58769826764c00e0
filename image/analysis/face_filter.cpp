/*
 * Turns refined sightings into faces and keeps those whose eyes are far enough apart, inside the
 * photo and not in profile. The kept faces are then ordered by box width.
 */
#include "image/analysis/face_filter.h"

#include <algorithm>
#include <cmath>

#include "image/analysis/face_pose.h"

namespace image {
namespace {

// The edges count as inside: a point with x equal to width is kept.
bool Inside(int width, int height, PointF p) { return p.x >= 0 && p.y >= 0 && p.x <= width && p.y <= height; }

}  // namespace

Face FaceOf(const Candidate& c) {
  Face face;
  const int size = static_cast<int>(std::lround(c.size));
  face.box = {static_cast<int>(std::lround(c.centre.x - c.size / 2)),
              static_cast<int>(std::lround(c.centre.y - c.size / 2)), size, size};
  face.score = c.score;
  face.landmarks = c.KeyPoints();
  face.roll = c.Roll();
  face.yaw = Yaw(*face.landmarks, face.roll);
  return face;
}

std::vector<Face> KeptFaces(const std::vector<Candidate>& found, int width, int height, FacesLeftOut* leftOut) {
  std::vector<Face> kept;
  for (const Candidate& c : found) {
    // Only the two eyes are checked against the photo. Nose, mouth and ears may lie outside it.
    if (c.EyeDistance() < kSmallestKept || !Inside(width, height, c.points[0]) || !Inside(width, height, c.points[1]))
      continue;
    Face face = FaceOf(c);
    if (IsProfile(*face.landmarks, face.roll)) {
      if (leftOut != nullptr) ++leftOut->profiles;
      continue;
    }
    kept.push_back(face);
  }
  // The stable sort keeps the input order among boxes of equal width.
  std::stable_sort(kept.begin(), kept.end(), [](const Face& a, const Face& b) { return a.box.width > b.box.width; });
  return kept;
}

}  // namespace image
