#pragma once
// A general-purpose nearest-neighbour affine warp of the photo onto the same
// parallelogram the update draws: the yardstick the update is measured against.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/pipeline_update.h"

namespace trelvik::bench {

class OpenCvWarp {
 public:
  // `photo` must outlive the warp: its pixels are wrapped, not copied.
  OpenCvWarp(image::Surface& photo, float angle, std::int32_t shift)
      : source_(photo.Height(), photo.Width(), CV_8UC4, photo.Data(),
                static_cast<std::size_t>(photo.Stride()) * sizeof(image::Pixel)),
        dest_(kPicHeight, kPicWidth, CV_8UC4, cv::Scalar::all(255)) {
    const image::RotationPoints points = CornersFor(photo, angle, shift);
    const float w = static_cast<float>(photo.Width());
    const float h = static_cast<float>(photo.Height());
    const cv::Point2f from[3] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}};
    const cv::Point2f to[3] = {ToPoint(points.corners.upperLeft), ToPoint(points.corners.upperRight),
                               ToPoint(points.corners.lowerLeft)};
    matrix_ = cv::getAffineTransform(from, to);
  }

  void Run() {
    cv::warpAffine(source_, dest_, matrix_, dest_.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar::all(255));
  }

  const cv::Mat& Result() const { return dest_; }

 private:
  static cv::Point2f ToPoint(const image::Point& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

  cv::Mat source_;
  cv::Mat dest_;
  cv::Mat matrix_;
};

}  // namespace trelvik::bench
