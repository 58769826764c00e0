/*
 * Builds network inputs from a photo through affine maps and runs the detector on them at quarter
 * turns. Each detection is carried back through the same map composed with the turn.
 */
#include "image/analysis/face_views.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstddef>

namespace image {

Affine QuarterTurns(int quarters, int side) {
  const double n = side;
  switch (quarters & 3) {
    case 1: return {0, -1, n, 1, 0, 0};
    case 2: return {-1, 0, n, 0, -1, n};
    case 3: return {0, 1, 0, -1, 0, n};
    // Other values reduce through & 3, so -1 gives the same turn as 3. Zero gives the identity.
    default: return {};
  }
}

cv::Mat NetworkView(const Surface& photo, const Affine& toView, int side) {
  Surface view = ViewOf(photo, toView, side, side, 0xFF000000u);
  // This cv::Mat wraps the view's pixels without copying, with rows Stride pixels apart. cvtColor
  // copies them into rgb before view is destroyed.
  const cv::Mat bgra(side, side, CV_8UC4, view.Data(), static_cast<std::size_t>(view.Stride()) * sizeof(Pixel));
  cv::Mat rgb;
  cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
  return rgb;
}

void DetectAtQuarterTurns(const BlazeFace& net, const cv::Mat& view, const Affine& toView,
                          std::span<const int> quarterTurns, std::vector<Candidate>& found) {
  const int side = view.cols;
  for (const int quarters : quarterTurns) {
    // A fresh picture for each turn: cv::rotate into the view's own pixels
    // would turn the view itself.
    cv::Mat turned;
    // Quarter 0 shares the view's pixels instead of copying them.
    if (quarters == 0) turned = view;
    if (quarters == 1) cv::rotate(view, turned, cv::ROTATE_90_CLOCKWISE);
    if (quarters == 2) cv::rotate(view, turned, cv::ROTATE_180);
    if (quarters == 3) cv::rotate(view, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    // The turn is composed after toView, so detections in the turned picture map back through
    // both.
    const Affine toTurned = QuarterTurns(quarters, side) * toView;
    for (const BlazeDetection& d : net.Detect(turned, kSightingScore)) found.push_back(InPhoto(d, toTurned));
  }
}

WholePhotoView::WholePhotoView(const Surface& photo, int side) {
  // The longer side fills the view and the shorter is centred. Example: a 400 × 200 photo at side
  // 128 gets scale 0.32, a 64-pixel-high picture and a vertical offset of 32.
  const double scale = static_cast<double>(side) / std::max(photo.Width(), photo.Height());
  toView =
      Affine::Moving((side - photo.Width() * scale) / 2, (side - photo.Height() * scale) / 2) * Affine::Scaling(scale);
  view = NetworkView(photo, toView, side);
}

}  // namespace image
