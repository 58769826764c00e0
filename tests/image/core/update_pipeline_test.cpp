// Whole updates: the one fast pipeline against the literal per-pixel
// procedures, bit for bit.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "image/core/update_pipeline.h"
#include "tests/support/oracle.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

using testing::DescribeMismatch;

struct UpdateCase {
  int photoWidth, photoHeight;
  int surfaceWidth, surfaceHeight;
  oracle::UpdateInputs inputs;
  bool noise;
};

std::string Describe(const UpdateCase& c) {
  std::ostringstream out;
  out << "photo " << c.photoWidth << "x" << c.photoHeight << (c.noise ? " noise" : " coordinates") << ", surfaces "
      << c.surfaceWidth << "x" << c.surfaceHeight << ", angle " << c.inputs.angle << ", slide " << c.inputs.slide
      << ", side \"" << c.inputs.side << "\", fill " << (c.inputs.fill ? "on" : "off");
  return out.str();
}

void ExpectSameUpdate(const UpdateCase& c, std::mt19937& random) {
  Surface photo = c.noise ? testing::NoisePhoto(c.photoWidth, c.photoHeight, random)
                          : testing::CoordinatePhoto(c.photoWidth, c.photoHeight);
  // Surfaces start with leftovers of an earlier update, as in the window.
  const Surface leftover = testing::NoisePhoto(c.surfaceWidth, c.surfaceHeight, random);
  Surface literal1 = leftover, literal2 = leftover, fast1 = leftover, fast2 = leftover;
  PictureSize literalSize, fastSize;
  const bool literalDrawn = oracle::RenderUpdateLiteral(&photo, literal1, literal2, c.inputs, literalSize);
  const bool fastDrawn = oracle::RenderUpdateFast(&photo, fast1, fast2, c.inputs, fastSize);
  EXPECT_EQ(fastDrawn, literalDrawn) << Describe(c);
  EXPECT_EQ(fastSize, literalSize) << Describe(c);
  ASSERT_EQ(DescribeMismatch(literal1, fast1), "") << "Pic1, " << Describe(c);
  ASSERT_EQ(DescribeMismatch(literal2, fast2), "") << "Pic2, " << Describe(c);
}

TEST(RunUpdate, BuiltInSizeUpdatesMatchTheLiteralProcedures) {
  std::mt19937 random(371468);
  std::uniform_int_distribution<int> angle(-180, 180), slide(-100, 100), coin(0, 1);
  // The table's angles first, then random ones.
  int angles[24] = {0, 1, 30, 90, -90, 180, -180, 45};
  for (int i = 8; i < 24; ++i) angles[i] = angle(random);
  for (int i = 0; i < 24; ++i) {
    const UpdateCase c{
        371,
        468,
        371,
        468,
        {i < 8 ? 0 : slide(random), static_cast<float>(angles[i]), coin(random) ? "LEFT" : "RIGHT", i % 2 == 0},
        i % 3 != 0};
    ExpectSameUpdate(c, random);
    if (HasFatalFailure()) return;
  }
}

TEST(RunUpdate, OtherSizesAndSidesMatchTheLiteralProcedures) {
  std::mt19937 random(20);
  std::uniform_int_distribution<int> angle(-180, 180), slide(-100, 100), size(1, 90), coin(0, 1);
  const char* const sides[] = {"LEFT", "RIGHT", "RIGHT", "LEFT", "left", ""};
  for (int i = 0; i < 300; ++i) {
    UpdateCase c{
        size(random),
        size(random),
        0,
        0,
        {slide(random) / (coin(random) ? 1 : 10), static_cast<float>(angle(random)), sides[i % 6], coin(random) == 1},
        coin(random) == 1};
    // The surfaces as large as the photo, or of their own size.
    if (coin(random)) {
      c.surfaceWidth = c.photoWidth;
      c.surfaceHeight = c.photoHeight;
    } else {
      c.surfaceWidth = size(random);
      c.surfaceHeight = size(random);
    }
    ExpectSameUpdate(c, random);
    if (HasFatalFailure()) return;
  }
}

// Without a photo the modified picture is only cleared, and the mirroring
// and fill keep working over the size of the photo drawn before.
TEST(RunUpdate, NoPhotoClearsTheModifiedPictureAndKeepsTheSize) {
  std::mt19937 random(5);
  Surface pic1 = testing::NoisePhoto(20, 10, random), pic2 = testing::NoisePhoto(20, 10, random);
  PictureSize size{7, 5};
  PhotoInMemory noPhoto(nullptr);
  EXPECT_FALSE(RunUpdate(noPhoto, pic1, pic2, {30.0f, 0, Side::Left, true}, size));
  EXPECT_EQ(size, (PictureSize{7, 5}));
  EXPECT_EQ(DescribeMismatch(Surface(20, 10), pic1), "");
  EXPECT_EQ(DescribeMismatch(Surface(20, 10), pic2), "");
}

// The result of one update mirrors the modified picture of the same update.
TEST(RunUpdate, ResultMirrorsTheModifiedPictureOfTheSameUpdate) {
  const Surface photo = testing::CoordinatePhoto(50, 30);
  Surface modified(50, 30), result(50, 30), expected(50, 30);
  EXPECT_TRUE(RunUpdate(photo, modified, result, {12.0f, 3, Side::Right, false}));
  MirrorHalf(modified, expected, 50, 30, Side::Right);
  EXPECT_EQ(DescribeMismatch(expected, result), "");
}

}  // namespace
}  // namespace image
