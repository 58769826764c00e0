#include "image/core/units.h"

#include <gtest/gtest.h>

#include "tests/support/oracle.h"

namespace image {
namespace {

TEST(PixelsToHiMetric, RoundsHalfToEven) {
  EXPECT_EQ(PixelsToHiMetric(371), 9816);
  EXPECT_EQ(PixelsToHiMetric(468), 12382);  // 12382.5, a tie
  EXPECT_EQ(PixelsToHiMetric(96), 2540);
  EXPECT_EQ(PixelsToHiMetric(0), 0);
}

// The window turns the picture's HiMetric size back into pixels in single
// precision; the drawing relies on getting the pixel size again.
TEST(PixelsToHiMetric, WindowsConversionBackGivesThePixelSize) {
  for (std::int32_t pixels = 0; pixels <= 4000; ++pixels) {
    ASSERT_EQ(oracle::PixelsFromHiMetric(PixelsToHiMetric(pixels)), pixels) << "HiMetric " << PixelsToHiMetric(pixels);
  }
}

}  // namespace
}  // namespace image
