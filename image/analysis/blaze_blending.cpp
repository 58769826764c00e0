/*
 * Merges detections that see one face. BlendOverlapping sorts by score and lets each unused
 * detection gather every later unused one that overlaps it enough, using Overlap. It then replaces
 * the group with its score-weighted average.
 */
#include "image/analysis/blaze_blending.h"

#include <algorithm>
#include <cstddef>

namespace image {

float Overlap(const BlazeDetection& a, const BlazeDetection& b) {
  const float w = std::min(a.centre.x + a.size / 2, b.centre.x + b.size / 2) -
                  std::max(a.centre.x - a.size / 2, b.centre.x - b.size / 2);
  const float h = std::min(a.centre.y + a.size / 2, b.centre.y + b.size / 2) -
                  std::max(a.centre.y - a.size / 2, b.centre.y - b.size / 2);
  if (w <= 0 || h <= 0) return 0;
  const float inner = w * h;
  // The boxes are squares, so the union is the two side-squared areas minus the intersection.
  return inner / (a.size * a.size + b.size * b.size - inner);
}

std::vector<BlazeDetection> BlendOverlapping(std::vector<BlazeDetection> detections, float minOverlap) {
  std::sort(detections.begin(), detections.end(),
            [](const BlazeDetection& a, const BlazeDetection& b) { return a.score > b.score; });
  std::vector<BlazeDetection> blended;
  std::vector<bool> used(detections.size(), false);
  for (std::size_t i = 0; i < detections.size(); ++i) {
    if (used[i]) continue;
    const BlazeDetection& best = detections[i];
    // The blend keeps the group leader's score, while its position, size and points start at zero
    // for the weighted sum.
    BlazeDetection sum{best.score, {}, 0, {}};
    float weight = 0;
    // Starting at i includes the leader itself, so each group has at least one member.
    for (std::size_t j = i; j < detections.size(); ++j) {
      // Overlap is measured against the leader only, not the growing blend, and detections already
      // claimed by a better group are skipped.
      if (used[j] || (j != i && Overlap(best, detections[j]) < minOverlap)) continue;
      used[j] = true;
      const BlazeDetection& d = detections[j];
      const float w = d.score;
      weight += w;
      sum.centre.x += w * d.centre.x;
      sum.centre.y += w * d.centre.y;
      sum.size += w * d.size;
      for (int k = 0; k < 6; ++k) {
        sum.points[k].x += w * d.points[k].x;
        sum.points[k].y += w * d.points[k].y;
      }
    }
    // Dividing by the summed scores turns the weighted sums into averages.
    sum.centre = {sum.centre.x / weight, sum.centre.y / weight};
    sum.size /= weight;
    for (BlazePoint& p : sum.points) p = {p.x / weight, p.y / weight};
    blended.push_back(sum);
  }
  return blended;
}

}  // namespace image
