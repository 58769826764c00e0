#pragma once
// The detector run on pictures made of a photo by an affine map
// (affine_view.h): the whole photo, a tile, a face's cut; each also turned
// by quarter turns. Coordinates as in affine_view.h; what is found is
// given back in the photo's coordinates.
#include <opencv2/core.hpp>

#include <span>
#include <vector>

#include "image/analysis/affine_view.h"
#include "image/analysis/blaze_face.h"
#include "image/analysis/face_candidate.h"
#include "image/core/surface.h"

namespace image {

// Scores below this are no face: the cat and the camera photo stay under
// 0.5 at every turn, faces score 0.8 and more.
inline constexpr float kSightingScore = 0.6f;

// A square picture of `side` turned by a multiple of 90 degrees as cv::rotate
// turns it: clockwise as seen.
Affine QuarterTurns(int quarters, int side);

// The network's input: the `side` x `side` view (red, green, blue) that
// `toView` makes of the photo, black where it shows nothing of it.
cv::Mat NetworkView(const Surface& photo, const Affine& toView, int side);

// The network run on `view` (made by `toView`) turned by each of
// `quarterTurns` (clockwise, in quarters): every face scoring at least
// kSightingScore, added to `found` in the photo's coordinates.
void DetectAtQuarterTurns(const BlazeFace& net, const cv::Mat& view, const Affine& toView,
                          std::span<const int> quarterTurns, std::vector<Candidate>& found);

// The whole photo shrunk into the middle of a square view.
struct WholePhotoView {
  Affine toView;
  cv::Mat view;
  WholePhotoView(const Surface& photo, int side);
};

}  // namespace image
