// The overview copy: block means, proportions kept, small pictures as they are.
#include "image/core/thumbnail.h"

#include <gtest/gtest.h>

#include <utility>

namespace image {
namespace {

TEST(Thumbnail, AveragesTheBlocksAndKeepsTheProportions) {
  Surface picture(400, 200, Rgb{0, 0, 0});
  for (int y = 0; y < 200; ++y) {
    // Every other column is (200, 100, 50) on black, so each 4 x 4 block of the 4:1 reduction
    // averages to half: (100, 50, 25).
    for (int x = 0; x < 400; x += 2) picture.SetPixel(x, y, Rgb{200, 100, 50});
  }
  const Surface small = Thumbnail(picture, 100);
  ASSERT_EQ(small.Width(), 100);
  ASSERT_EQ(small.Height(), 50);
  for (const auto& [x, y] : {std::pair{0, 0}, {57, 31}, {99, 49}}) {
    EXPECT_EQ(small.GetPixel(x, y), (Rgb{100, 50, 25})) << x << "," << y;
  }
  // With a limit of 400 the 400 x 200 picture comes back unchanged.
  EXPECT_EQ(Thumbnail(picture, 400), picture);
  // The width 3 × 160 / 5000 ≈ 0.1 still gives one column.
  const Surface tall = Thumbnail(Surface(3, 5000), 160);
  EXPECT_EQ(tall.Width(), 1);
  EXPECT_EQ(tall.Height(), 160);
}

}  // namespace
}  // namespace image
