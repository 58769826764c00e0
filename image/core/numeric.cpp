#include "image/core/numeric.h"

#include <cmath>
#include <limits>

namespace image {
namespace {

// Nearest integer as a double, ties to even, independent of the current
// floating-point rounding mode. The fraction v - floor(v) is always exact.
double RoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace

std::int32_t RoundToInt32(double value) {
  if (std::isnan(value)) throw OverflowError();
  const double rounded = RoundHalfEven(value);
  if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    throw OverflowError();
  }
  return static_cast<std::int32_t>(rounded);
}

float ToSingle(double value) {
  // The smallest magnitude that rounds to infinity: halfway between the
  // largest float and the next power of two, where the tie goes up.
  static constexpr double kOverflowsAt = 0x1.ffffffp+127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(value) >= kOverflowsAt) throw OverflowError();
  return static_cast<float>(value);
}

void ThrowOverflow() { throw OverflowError(); }

}  // namespace image
