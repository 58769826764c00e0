/*
 * Tests ComputeRotationPoints, which takes a half width, a half height, x and y offsets and an
 * angle in degrees, and returns the rotated vectors u and v and the three parallelogram corners.
 * The table for the 371 x 468 photo fixes the rounding: vectors are rounded first, each corner
 * once, with ties to even. Further tests cover odd offsets at angle zero, the y offset,
 * OverflowError beyond int32, and that oracle::RenderUpdateFast draws identical pictures for half
 * turns of 180 and -180 degrees.
 */
#include "image/core/rotate.h"

#include <gtest/gtest.h>

#include <ostream>

#include "image/core/numeric.h"
#include "tests/support/oracle.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

// u and v are the expected rounded vectors, and the three corners the expected parallelogram.
struct CornerCase {
  float angle;
  std::int32_t xOffset;
  Point u, v, upperLeft, upperRight, lowerLeft;
};

// Lets a failing parameter print as its angle and x offset.
void PrintTo(const CornerCase& c, std::ostream* out) { *out << "angle " << c.angle << ", x offset " << c.xOffset; }

class BuiltInPhotoCorners : public ::testing::TestWithParam<CornerCase> {};

// 371 x 468 photo: half width 185.5, half height 234, y offset 0.
TEST_P(BuiltInPhotoCorners, VectorsRoundFirstAndEachCornerOnceHalfToEven) {
  const CornerCase& c = GetParam();
  const RotationPoints p = ComputeRotationPoints(185.5f, 234.0f, c.xOffset, 0, c.angle);
  const Parallelogram& to = p.corners;
  EXPECT_EQ(p.u, c.u) << "u = (" << p.u.x << ", " << p.u.y << ")";
  EXPECT_EQ(p.v, c.v) << "v = (" << p.v.x << ", " << p.v.y << ")";
  EXPECT_EQ(to.upperLeft, c.upperLeft) << "upper-left = (" << to.upperLeft.x << ", " << to.upperLeft.y << ")";
  EXPECT_EQ(to.upperRight, c.upperRight) << "upper-right = (" << to.upperRight.x << ", " << to.upperRight.y << ")";
  EXPECT_EQ(to.lowerLeft, c.lowerLeft) << "lower-left = (" << to.lowerLeft.x << ", " << to.lowerLeft.y << ")";
}

// At angle 0 the half width 185.5 rounds to the even 186, so u = (186, 0) and the upper-right x is
// 2 × 186 = 372.
INSTANTIATE_TEST_SUITE_P(AnglesAndOffsets, BuiltInPhotoCorners,
                         ::testing::Values(CornerCase{0, 0, {186, 0}, {0, 234}, {0, 0}, {372, 0}, {0, 468}},
                                           CornerCase{0, 25, {186, 0}, {0, 234}, {24, 0}, {396, 0}, {24, 468}},
                                           CornerCase{0, -100, {186, 0}, {0, 234}, {-100, 0}, {272, 0}, {-100, 468}},
                                           CornerCase{1, 0, {185, 3}, {-4, 234}, {4, -3}, {374, 3}, {-4, 465}},
                                           CornerCase{
                                               30, 0, {161, 93}, {-117, 203}, {142, -62}, {464, 124}, {-92, 344}},
                                           CornerCase{90, 0, {0, 185}, {-234, 0}, {420, 49}, {420, 419}, {-48, 49}},
                                           CornerCase{-90, 0, {0, -185}, {234, 0}, {-48, 419}, {-48, 49}, {420, 419}},
                                           CornerCase{180, 0, {-185, 0}, {0, -234}, {370, 468}, {0, 468}, {370, 0}},
                                           CornerCase{-180, 0, {-185, 0}, {0, -234}, {370, 468}, {0, 468}, {370, 0}}));

// Ties round to even, so an odd offset lands where the even one below it does.
TEST(RotationPoints, OddOffsetsAtAngleZeroMatchTheEvenOneBelow) {
  struct Pair {
    std::int32_t even, odd, upperLeftX, upperRightX;
  };
  for (const Pair p : {Pair{24, 25, 24, 396}, Pair{-2, -1, -2, 370}}) {
    SCOPED_TRACE(p.odd);
    const RotationPoints even = ComputeRotationPoints(185.5f, 234.0f, p.even, 0, 0.0f);
    const RotationPoints odd = ComputeRotationPoints(185.5f, 234.0f, p.odd, 0, 0.0f);
    // The whole RotationPoints must be equal, not only the corners.
    EXPECT_EQ(even, odd);
    EXPECT_EQ(odd.corners.upperLeft.x, p.upperLeftX);
    EXPECT_EQ(odd.corners.upperRight.x, p.upperRightX);
  }
}

TEST(RotationPoints, YOffsetMovesTheCornersDown) {
  const RotationPoints p = ComputeRotationPoints(185.5f, 234.0f, 0, 10, 0.0f);
  // The y offset of 10 adds 10 to every corner's y, giving 0 + 10 and 468 + 10.
  EXPECT_EQ(p.corners.upperLeft, (Point{0, 10}));
  EXPECT_EQ(p.corners.lowerLeft, (Point{0, 478}));
}

TEST(RotationPoints, OverflowOutsideInt32) {
  // The largest int32 x offset pushes the corners past int32, and a half width of 1e10 makes the
  // vectors too large.
  EXPECT_THROW(ComputeRotationPoints(185.5f, 234.0f, 2147483647, 0, 0.0f), OverflowError);
  EXPECT_THROW(ComputeRotationPoints(1e10f, 234.0f, 0, 0, 0.0f), OverflowError);
}

TEST(RotationPoints, HalfTurnsBothWaysDrawTheSamePicture) {
  Surface photo = testing::CoordinatePhoto(371, 468);
  Surface clockwise(371, 468), anticlockwise(371, 468), result(371, 468);
  PictureSize size;
  // Both renders share size and the result surface; only the two modified pictures are compared.
  oracle::RenderUpdateFast(&photo, clockwise, result, {0, 180.0f, "RIGHT", false}, size);
  oracle::RenderUpdateFast(&photo, anticlockwise, result, {0, -180.0f, "RIGHT", false}, size);
  EXPECT_EQ(testing::DescribeMismatch(clockwise, anticlockwise), "");
  // Upside down: the photo's top-left pixel lands at the bottom right.
  EXPECT_EQ(clockwise.GetPixel(369, 467), testing::CoordinateColour(0, 0));
}

}  // namespace
}  // namespace image
