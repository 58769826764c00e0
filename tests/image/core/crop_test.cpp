// Cuts of every placement against the literal per-pixel cut: inside, across
// each edge, around the whole picture and beside it.
#include "image/core/crop.h"

#include <gtest/gtest.h>

#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

// Pixel by pixel: the picture's where the cut covers it, white elsewhere.
Surface LiteralCrop(const Surface& picture, const PixelRect& r) {
  Surface out(r.width, r.height, Rgb{0, 0, 0});
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const bool inside = picture.Contains(r.left + x, r.top + y);
      out.SetPixel(x, y, inside ? *picture.GetPixel(r.left + x, r.top + y) : kWhite);
    }
  }
  return out;
}

TEST(Crop, MatchesTheLiteralCutWhereverTheRectangleLies) {
  const Surface picture = testing::CoordinatePhoto(37, 23);
  struct Case {
    const char* name;
    PixelRect rect;
  };
  const Case cases[] = {
      {"inside", {5, 3, 20, 10}},
      {"the whole picture", {0, 0, 37, 23}},
      {"across the left", {-6, 2, 10, 5}},
      {"across the top", {4, -9, 7, 12}},
      {"across the right and bottom", {30, 18, 15, 15}},
      {"around it", {-3, -4, 45, 30}},
      {"beside it", {40, 0, 5, 5}},
      {"above it", {3, -20, 5, 5}},
      {"one pixel", {36, 22, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Surface cut = Crop(picture, c.rect);
    EXPECT_EQ(testing::DescribeMismatch(LiteralCrop(picture, c.rect), cut), "");
  }
  EXPECT_TRUE(Crop(picture, {0, 0, 0, 5}).Empty());
  EXPECT_TRUE(Crop(picture, {0, 0, 5, -1}).Empty());
}

}  // namespace
}  // namespace image
