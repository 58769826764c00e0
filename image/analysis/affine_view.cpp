#include "image/analysis/affine_view.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace image {

Affine Affine::Scaling(double factor) { return {factor, 0, 0, 0, factor, 0}; }

Affine Affine::Moving(double dx, double dy) { return {1, 0, dx, 0, 1, dy}; }

Affine Affine::Turning(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  return {c, -s, 0, s, c, 0};
}

Affine Affine::Inverse() const {
  const double det = xx * yy - xy * yx;
  const double ixx = yy / det, ixy = -xy / det, iyx = -yx / det, iyy = xx / det;
  return {ixx, ixy, -(ixx * x0 + ixy * y0), iyx, iyy, -(iyx * x0 + iyy * y0)};
}

double Affine::Scale() const { return std::sqrt(std::abs(xx * yy - xy * yx)); }

Affine operator*(const Affine& o, const Affine& i) {
  return {o.xx * i.xx + o.xy * i.yx, o.xx * i.xy + o.xy * i.yy, o.xx * i.x0 + o.xy * i.y0 + o.x0,
          o.yx * i.xx + o.yy * i.yx, o.yx * i.xy + o.yy * i.yy, o.yx * i.x0 + o.yy * i.y0 + o.y0};
}

Surface ViewOf(const Surface& photo, const Affine& toView, int width, int height, Pixel outside) {
  Surface view = Surface::ForOverwrite(width, height);
  cv::Mat out(height, width, CV_8UC4, view.Data(), static_cast<std::size_t>(view.Stride()) * sizeof(Pixel));
  const cv::Scalar fill(outside & 0xFF, (outside >> 8) & 0xFF, (outside >> 16) & 0xFF, (outside >> 24) & 0xFF);
  // The part of the photo in view, with a pixel to spare for the sampling.
  const Affine back = toView.Inverse();
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const PointF corner :
       {PointF{0, 0}, PointF{1.0 * width, 0}, PointF{0, 1.0 * height}, PointF{1.0 * width, 1.0 * height}}) {
    const PointF p = back(corner);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const cv::Rect region = cv::Rect(cv::Point(static_cast<int>(std::max(-1.0, std::floor(x0))) - 1,
                                             static_cast<int>(std::max(-1.0, std::floor(y0))) - 1),
                                   cv::Point(static_cast<int>(std::min(photo.Width() + 1.0, std::ceil(x1))) + 1,
                                             static_cast<int>(std::min(photo.Height() + 1.0, std::ceil(y1))) + 1)) &
                          cv::Rect(0, 0, photo.Width(), photo.Height());
  if (region.empty()) {
    out.setTo(fill);
    return view;
  }
  const cv::Mat bgra(photo.Height(), photo.Width(), CV_8UC4, const_cast<Pixel*>(photo.Data()),
                     static_cast<std::size_t>(photo.Stride()) * sizeof(Pixel));
  cv::Mat part = bgra(region);
  Affine toPart = Affine::Moving(-region.x, -region.y);
  const double scale = toView.Scale();
  if (scale < 0.5) {
    // Every k-th pixel first (k at most half the shrink, so that the
    // averaging still sees two or more per view pixel): it spares averaging
    // the whole of a large photo. The pick takes the first pixel of each
    // k x k block, whole blocks only: pick pixel j is part pixel k j, its
    // centre at k j + 1/2, so pick point u shows part point k u + (1 - k) / 2.
    // Taking it for the block's middle instead moved everything found in a
    // view by (k - 1) / 2 photo pixels towards the photo's top left, a slip
    // that turned with the photo.
    const int skip = std::min({static_cast<int>(0.5 / scale), region.width, region.height});
    const cv::Size target(std::max(1, static_cast<int>(std::lround(region.width * scale))),
                          std::max(1, static_cast<int>(std::lround(region.height * scale))));
    if (skip > 1) {
      const cv::Size picks(region.width / skip, region.height / skip);
      cv::Mat picked;
      cv::resize(part(cv::Rect(0, 0, picks.width * skip, picks.height * skip)), picked, picks, 0, 0, cv::INTER_NEAREST);
      const double k = skip, offset = (k - 1) / (2 * k);
      toPart = Affine{1 / k, 0, offset, 0, 1 / k, offset} * toPart;
      part = picked;
    }
    cv::Mat shrunk;
    cv::resize(part, shrunk, target, 0, 0, cv::INTER_AREA);
    toPart = Affine{static_cast<double>(target.width) / part.cols,  0, 0, 0,
                    static_cast<double>(target.height) / part.rows, 0} *
             toPart;
    part = shrunk;
  }
  // warpAffine places pixel centres on whole numbers.
  const Affine m = Affine::Moving(-0.5, -0.5) * toView * toPart.Inverse() * Affine::Moving(0.5, 0.5);
  const cv::Matx23d forward(m.xx, m.xy, m.x0, m.yx, m.yy, m.y0);
  cv::warpAffine(part, out, forward, out.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, fill);
  return view;
}

}  // namespace image
