#include "image/analysis/axis_geometry.h"

#include <cmath>
#include <numbers>

namespace image {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// y runs downwards, so a line rising to the right has a negative slope in
// the photo and needs a clockwise (positive) turn.
double LevellingAngle(PointF from, PointF to) { return Degrees(std::atan2(-(to.y - from.y), to.x - from.x)); }

double TenthsOfDegree(double degrees) { return std::round(degrees * 10) / 10; }

Axis RoundedAxis(double angle, double shift) {
  return {TenthsOfDegree(angle), static_cast<std::int32_t>(std::lround(shift))};
}

UpdateSettings DrawingSettings(const Axis& axis, Side side, bool fill) {
  return {static_cast<float>(axis.angle), axis.shift, side, fill};
}

double ShiftUndoing(double angle, double shift) { return -shift * std::cos(Radians(angle)); }

AxisGeometry::AxisGeometry(double width, double height, double angleDegrees)
    : centre_{width / 2.0, height / 2.0},
      cos_(std::cos(Radians(angleDegrees))),
      sin_(std::sin(Radians(angleDegrees))) {}

double AxisGeometry::Offset(PointF p) const { return cos_ * (p.x - centre_.x) - sin_ * (p.y - centre_.y); }

PointF AxisGeometry::AxisPoint(double shift) const {
  const double offset = 0.5 - shift;
  return {centre_.x + offset * cos_, centre_.y - offset * sin_};
}

PointF AxisGeometry::Drawn(double shift, PointF p) const {
  const double dx = p.x - centre_.x, dy = p.y - centre_.y;
  return {centre_.x + shift + cos_ * dx - sin_ * dy, centre_.y + sin_ * dx + cos_ * dy};
}

PointF AxisGeometry::Undrawn(double shift, PointF q) const {
  const double dx = q.x - shift - centre_.x, dy = q.y - centre_.y;
  return {centre_.x + cos_ * dx + sin_ * dy, centre_.y - sin_ * dx + cos_ * dy};
}

// The frame's centre lies Offset(frame centre) further along n than the
// photo's; the same line is that much further right of it.
double AxisGeometry::ShiftInFrame(double photoShift, PointF corner, double frameWidth, double frameHeight) const {
  const double dx = corner.x + frameWidth / 2.0 - centre_.x, dy = corner.y + frameHeight / 2.0 - centre_.y;
  return photoShift + cos_ * dx - sin_ * dy;
}

double AxisGeometry::ShiftInPhoto(double frameShift, PointF corner, double frameWidth, double frameHeight) const {
  return frameShift - Offset({corner.x + frameWidth / 2.0, corner.y + frameHeight / 2.0});
}

}  // namespace image
