/*
 * Converts a pixel length to HiMetric, taking 96 pixels and 2540 HiMetric to the inch.
 */
#include "image/core/units.h"

#include "image/core/numeric.h"

namespace image {

std::int32_t PixelsToHiMetric(std::int32_t pixels) {
  constexpr double kPixelsPerInch = kTwipsPerInch / kTwipsPerPixel;  // 96
  return RoundToInt32(static_cast<double>(pixels) * kHiMetricPerInch / kPixelsPerInch);
}

}  // namespace image
