/*
 * Reads a head's yaw and whether it is a profile from its key points, turned back by the roll so
 * that the eye line lies along x.
 */
#include "image/analysis/face_pose.h"

#include <cmath>

#include "image/analysis/affine_view.h"

namespace image {

std::optional<double> Yaw(const Landmarks& l, double roll) {
  const Affine upright = Affine::Turning(-roll);
  const double nose = upright(l.nose).x;
  const double toLeft = nose - upright(l.leftEar).x, toRight = upright(l.rightEar).x - nose;
  if (toLeft + toRight <= 0) return std::nullopt;
  // Example: nose 30 from the left ear and 10 from the right gives atan(20 / 40), about 26.6
  // degrees.
  return Degrees(std::atan((toLeft - toRight) / (toLeft + toRight)));
}

bool IsProfile(const Landmarks& l, double roll) {
  const Affine upright = Affine::Turning(-roll);
  const double left = upright(l.leftEye).x, right = upright(l.rightEye).x, nose = upright(l.nose).x;
  const double reach = kProfileBeyondEye * std::abs(right - left);
  return nose <= left - reach || nose >= right + reach;
}

}  // namespace image
