// The mirror-difference score: zero for symmetric pictures, blind to white
// gaps, higher the further a picture is from its mirror image.
#include <gtest/gtest.h>

#include <cmath>

#include "image/analysis/axis_search.h"
#include "image/analysis/symmetry_score.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/update.h"

namespace {

// Columns x and width - x share a colour; a horizontal ramp otherwise.
image::Surface SymmetricRamp(int width, int height) {
  image::Surface s(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // |2x − width| has the same value at x and width − x, so each such column pair gets the same
      // red; for width 40, x = 10 and x = 30 both give 20. Blue is fixed at 90, so no pixel is
      // white and none drops out of the score.
      const int distance = std::abs(2 * x - width);
      s.SetPixel(x, y, image::Rgb{static_cast<std::uint8_t>(distance % 250), static_cast<std::uint8_t>(y % 200), 90});
    }
  }
  return s;
}

TEST(MirrorDifference, IsZeroForPicturesSymmetricAboutTheMirrorAxis) {
  // Both odd and even widths are tried. At 371 and 372 the distance passes 250 and wraps, which is
  // the same on both sides of the axis.
  for (const int width : {371, 372, 40, 41}) {
    EXPECT_DOUBLE_EQ(image::MirrorDifference(SymmetricRamp(width, 100)), 0.0) << width;
  }
}

TEST(MirrorDifference, IgnoresWhiteGaps) {
  image::Surface s = SymmetricRamp(200, 100);
  // White over a third of the left side: its pairs drop out, the rest stays equal.
  for (int y = 0; y < 100; ++y) {
    // Columns 60 to 89 are whitened, but their partners at 111 to 140 keep colour. A zero score
    // therefore means that pairs with a white member are skipped rather than counted as
    // differences.
    for (int x = 60; x < 90; ++x) s.SetPixel(x, y, image::kWhite);
  }
  EXPECT_DOUBLE_EQ(image::MirrorDifference(s), 0.0);
}

TEST(MirrorDifference, IsUndefinedWhenAlmostEverythingIsWhite) {
  // The same unpainted surface must give both a NaN score and no axis from FindAxis.
  EXPECT_TRUE(std::isnan(image::MirrorDifference(image::Surface(100, 100))));
  EXPECT_FALSE(image::FindAxis(image::Surface(100, 100)).has_value());
}

TEST(MirrorDifference, GrowsWithTheTurn) {
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto("chelsea"));
  double previous = image::MirrorDifference(symmetric);
  EXPECT_LT(previous, 0.5);
  for (const float angle : {2.0f, 6.0f, 15.0f}) {
    const double score = image::MirrorDifference(image::testing::Update(symmetric, {angle, 0}).modified);
    // Each larger angle must score strictly above the last one, because previous carries the last
    // score forward.
    EXPECT_GT(score, previous) << angle;
    previous = score;
  }
}

TEST(GreyPlane, ReducedPlaneAveragesBoxesAndKeepsGaps) {
  image::GreyPlane full(4, 2, 1);
  // The left 2×2 box (10, 20, 30, 40) averages to 25. The right box holds one kGap, so the whole
  // cell becomes a gap even though its other three values are present.
  const float values[2][4] = {{10, 20, 255, 0}, {30, 40, 100, image::GreyPlane::kGap}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) full.Row(y)[x] = values[y][x];
  }
  const image::GreyPlane reduced = image::Reduce(full, 2);
  ASSERT_EQ(reduced.Width(), 2);
  ASSERT_EQ(reduced.Height(), 1);
  EXPECT_EQ(reduced.Factor(), 2);
  EXPECT_FLOAT_EQ(reduced.Row(0)[0], 25.0f);
  EXPECT_EQ(reduced.Row(0)[1], image::GreyPlane::kGap);
}

TEST(GreyPlane, SamplesBetweenPixelCentresAndNotOutside) {
  image::GreyPlane plane(2, 2, 1);
  plane.Row(0)[0] = 0;
  plane.Row(0)[1] = 100;
  plane.Row(1)[0] = 100;
  plane.Row(1)[1] = 200;
  EXPECT_FLOAT_EQ(plane.Sample(0.5, 0.5), 0.0f);
  EXPECT_FLOAT_EQ(plane.Sample(1.5, 1.5), 200.0f);
  // (1.0, 1.0) lies midway between all four pixel centres: (0 + 100 + 100 + 200) / 4 = 100.
  EXPECT_FLOAT_EQ(plane.Sample(1.0, 1.0), 100.0f);
  // Only points between the first and last centres (0.5 to 1.5) are sampled, so 0.4 and 1.6 fall
  // outside.
  EXPECT_EQ(plane.Sample(0.4, 1.0), image::GreyPlane::kGap);
  EXPECT_EQ(plane.Sample(1.0, 1.6), image::GreyPlane::kGap);
  EXPECT_EQ(plane.Sample(std::nan(""), 1.0), image::GreyPlane::kGap);
}

TEST(FindAxis, StaysInsideTheRangeItIsGiven) {
  const image::Surface symmetric = image::testing::SymmetricComposite(image::testing::LoadPhoto("source_photo"));
  const image::Surface turned = image::testing::Update(symmetric, {12.0f, 30}).modified;
  // The truth (-12, about -29) lies outside: the search keeps to its range.
  image::AxisSearchRange range;
  // Each span is a half-width: angle 5 ± 4 gives 1 to 9, and shift 10 ± 6 gives 4 to 16, matching
  // the checks below.
  range.angleCentre = 5;
  range.angleSpan = 4;
  range.shiftCentre = 10;
  range.shiftSpan = 6;
  const std::optional<image::Axis> axis = image::FindAxis(turned, range);
  ASSERT_TRUE(axis.has_value());
  EXPECT_GE(axis->angle, 1.0f);
  EXPECT_LE(axis->angle, 9.0f);
  EXPECT_GE(axis->shift, 4);
  EXPECT_LE(axis->shift, 16);
  // Near the truth, it finds it.
  range.angleCentre = -10;
  // With the same spans, the box becomes angle −14 to −6 and shift −31 to −19, which contains the
  // truth.
  range.shiftCentre = -25;
  const std::optional<image::Axis> near = image::FindAxis(turned, range);
  ASSERT_TRUE(near.has_value());
  EXPECT_NEAR(near->angle, -12.0, 1.0);
  // −30 · cos 12° ≈ −29.3, within 2.
  EXPECT_NEAR(near->shift, -30 * std::cos(12 * 3.14159265358979 / 180), 2.0);
}

}  // namespace
