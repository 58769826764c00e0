#include "image/analysis/head_crop.h"

#include <algorithm>
#include <cmath>

#include "image/analysis/axis_geometry.h"

namespace image {
namespace {

// In face-box widths.
constexpr double kWidth = 2.8;
constexpr double kAboveEyes = 1.0;
constexpr double kBelowEyes = 2.2;

}  // namespace

PixelRect HeadAndShoulders(int width, int height, const Face& face, double angle) {
  const double eyesY = AxisGeometry(width, height, angle).Drawn(0, face.EyesEstimate()).y;
  const double faceWidth = face.box.width;
  // Columns x and width - x pair up; a frame from `left` to width - left
  // keeps every pair that it holds.
  const int wanted = static_cast<int>(std::lround(kWidth * faceWidth));
  const int left = std::clamp((width - wanted) / 2, 0, width / 2);
  const int top = std::clamp(static_cast<int>(std::lround(eyesY - kAboveEyes * faceWidth)), 0, height - 1);
  const int bottom = std::clamp(static_cast<int>(std::lround(eyesY + kBelowEyes * faceWidth)), top + 1, height);
  return {left, top, std::max(1, width - 2 * left), bottom - top};
}

}  // namespace image
