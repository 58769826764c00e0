/*
 * Carries detections from a network's view back into the photo and groups sightings of one face.
 * GroupedByFace sorts them by score, so each group's first member is its best sighting and the one
 * later sightings are matched against.
 */
#include "image/analysis/face_candidate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace image {

Candidate InPhoto(const BlazeDetection& d, const Affine& toView) {
  const Affine back = toView.Inverse();
  Candidate c;
  c.score = d.score;
  c.centre = back({d.centre.x, d.centre.y});
  // The box side is divided by the view's scale: a 64-pixel box in a view made at scale 0.5 is 128
  // photo pixels.
  c.size = d.size / toView.Scale();
  for (std::size_t k = 0; k < d.points.size(); ++k) c.points[k] = back({d.points[k].x, d.points[k].y});
  return c;
}

bool SameFace(const Candidate& a, const Candidate& b) {
  const double larger = std::max(a.size, b.size), smaller = std::min(a.size, b.size);
  return std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y) < 0.5 * larger && smaller * 2 > larger;
}

std::vector<std::vector<Candidate>> GroupedByFace(std::vector<Candidate> found) {
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<std::vector<Candidate>> groups;
  for (const Candidate& c : found) {
    // A sighting is compared only with each group's first member, so two members of one group need
    // not match each other.
    const auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return SameFace(c, g.front()); });
    if (same == groups.end()) {
      groups.push_back({c});
    } else {
      same->push_back(c);
    }
  }
  return groups;
}

}  // namespace image
