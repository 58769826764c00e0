#include "image/core/rotate.h"

#include <cmath>

#include "image/core/numeric.h"

namespace image {
namespace {

// The constants are single precision, as the drawing declares them; each is
// widened exactly where it meets double-precision arithmetic.
constexpr float kHalfTurnDegrees = 180.0f;
constexpr float kPi = 3.14159f;
constexpr float kQuarterTurn = 1.570795f;

}  // namespace

RotationPoints ComputeRotationPoints(float halfWidth, float halfHeight, std::int32_t xOffset, std::int32_t yOffset,
                                     float angleDegrees) {
  const float radians =
      ToSingle((static_cast<double>(angleDegrees) / static_cast<double>(kHalfTurnDegrees)) * static_cast<double>(kPi));
  const double hw = halfWidth;
  const double hh = halfHeight;
  const double r = radians;
  const double rv = r + static_cast<double>(kQuarterTurn);

  RotationPoints p{};
  Point& u = p.u;
  Point& v = p.v;
  u.x = RoundToInt32(std::cos(r) * hw);
  u.y = RoundToInt32(std::sin(r) * hw);
  v.x = RoundToInt32(std::cos(rv) * hh);
  v.y = RoundToInt32(std::sin(rv) * hh);

  // Each corner is rounded once, from the unrounded centre; the sums run left
  // to right in double precision, where every term is exact.
  const double cx = hw + xOffset;
  const double cy = hh + yOffset;
  p.corners.upperLeft = {RoundToInt32(cx - u.x - v.x), RoundToInt32(cy - u.y - v.y)};
  p.corners.upperRight = {RoundToInt32(cx - v.x + u.x), RoundToInt32(cy - v.y + u.y)};
  p.corners.lowerLeft = {RoundToInt32(cx - u.x + v.x), RoundToInt32(cy - u.y + v.y)};
  return p;
}

}  // namespace image
