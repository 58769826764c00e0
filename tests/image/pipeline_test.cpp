// Whole updates: the fast buffer functions against the literal per-pixel
// procedures, bit for bit.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "tests/image/oracle.h"
#include "tests/image/surface_diff.h"
#include "tests/image/test_photos.h"

namespace image {
namespace {

using testing::DescribeMismatch;

// One update to compare: the photo's and the surfaces' sizes, the inputs both pipelines read, and
// whether the photo is noise or the coordinate pattern.
struct UpdateCase {
  int photoWidth, photoHeight;
  int surfaceWidth, surfaceHeight;
  oracle::UpdateInputs inputs;
  bool noise;
};

// Names every input of a case in failure messages, so a failing case can be rebuilt by hand.
std::string Describe(const UpdateCase& c) {
  std::ostringstream out;
  out << "photo " << c.photoWidth << "x" << c.photoHeight << (c.noise ? " noise" : " coordinates")
      << ", surfaces " << c.surfaceWidth << "x" << c.surfaceHeight << ", angle "
      << c.inputs.angle << ", slide " << c.inputs.slide << ", side \"" << c.inputs.side
      << "\", fill " << (c.inputs.fill ? "on" : "off");
  return out.str();
}

void ExpectSameUpdate(const UpdateCase& c, std::mt19937& random) {
  // The noise photo, when asked for, is drawn before the leftover from the one generator, so the
  // order of the cases fixes every pixel of every later case.
  Surface photo = c.noise ? testing::NoisePhoto(c.photoWidth, c.photoHeight, random)
                          : testing::CoordinatePhoto(c.photoWidth, c.photoHeight);
  // Surfaces start with leftovers of an earlier update, as in the window.
  const Surface leftover = testing::NoisePhoto(c.surfaceWidth, c.surfaceHeight, random);
  // All four surfaces start from the same leftover, so any difference comes from the drawing
  // alone.
  Surface literal1 = leftover, literal2 = leftover, fast1 = leftover, fast2 = leftover;
  oracle::PictureSize literalSize, fastSize;
  const BOOL literalDrawn = oracle::RenderUpdateLiteral(&photo, literal1, literal2, c.inputs, literalSize);
  const BOOL fastDrawn = oracle::RenderUpdateFast(&photo, fast1, fast2, c.inputs, fastSize);
  EXPECT_EQ(fastDrawn, literalDrawn) << Describe(c);
  EXPECT_EQ(fastSize, literalSize) << Describe(c);
  // ASSERT here lets the caller's HasFatalFailure check stop at the first case whose pixels
  // differ.
  ASSERT_EQ(DescribeMismatch(literal1, fast1), "") << "Pic1, " << Describe(c);
  ASSERT_EQ(DescribeMismatch(literal2, fast2), "") << "Pic2, " << Describe(c);
}

TEST(Pipeline, BuiltInSizeUpdatesMatchTheLiteralProcedures) {
  std::mt19937 random(371468);
  // Of 24 updates, the first 8 use the table's angles with slide 0. Fill is on for even i, and the
  // photo is noise unless i is a multiple of 3.
  std::uniform_int_distribution<int> angle(-180, 180), slide(-100, 100), coin(0, 1);
  // The table's angles first, then random ones.
  int angles[24] = {0, 1, 30, 90, -90, 180, -180, 45};
  for (int i = 8; i < 24; ++i) angles[i] = angle(random);
  for (int i = 0; i < 24; ++i) {
    const UpdateCase c{371, 468, 371, 468,
                       {i < 8 ? 0 : slide(random), static_cast<float>(angles[i]),
                        coin(random) ? "LEFT" : "RIGHT", i % 2 == 0},
                       i % 3 != 0};
    ExpectSameUpdate(c, random);
    if (HasFatalFailure()) return;
  }
}

TEST(Pipeline, OtherSizesAndSidesMatchTheLiteralProcedures) {
  std::mt19937 random(20);
  std::uniform_int_distribution<int> angle(-180, 180), slide(-100, 100), size(1, 90), coin(0, 1);
  // Lowercase and empty sides are included to check that both pipelines treat them alike.
  const char* const sides[] = {"LEFT", "RIGHT", "RIGHT", "LEFT", "left", ""};
  for (int i = 0; i < 300; ++i) {
    // Half the slides are divided by 10, giving small offsets in -10..10.
    UpdateCase c{size(random), size(random), 0, 0,
                 {slide(random) / (coin(random) ? 1 : 10), static_cast<float>(angle(random)),
                  sides[i % 6], coin(random) == 1},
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

TEST(Pipeline, EmptyPictureKeepsTheSizeAndLeavesPic1White) {
  Surface pic1(20, 10, RGB(1, 2, 3)), pic2(20, 10, RGB(1, 2, 3));
  oracle::PictureSize size{7, 5};
  // With no picture the literal update returns 0, keeps the earlier 7x5 size and leaves Pic1 equal
  // to a fresh 20x10 surface, though it started as RGB(1, 2, 3).
  EXPECT_EQ(oracle::RenderUpdateLiteral(nullptr, pic1, pic2, {0, 30.0f, "LEFT", true}, size), 0);
  EXPECT_EQ(size, (oracle::PictureSize{7, 5}));
  EXPECT_EQ(DescribeMismatch(Surface(20, 10), pic1), "");
  Surface fast1(20, 10), fast2(20, 10);
  EXPECT_EQ(oracle::RenderUpdateFast(nullptr, fast1, fast2, {0, 30.0f, "LEFT", true}, size), 0);
  // The fast Pic2 starts fresh yet must equal the literal Pic2, which started as RGB(1, 2, 3), so
  // Pic2 must not depend on its earlier content.
  EXPECT_EQ(DescribeMismatch(pic2, fast2), "");
}

TEST(Pipeline, LiteralDrawingDeletesItsMemoryContext) {
  Surface photo = testing::CoordinatePhoto(9, 6), pic(9, 6);
  Gdi gdi;
  oracle::PictureSize size;
  EXPECT_NE(oracle::RotatePictureLiteral(gdi, gdi.CreateSurfaceDC(pic), 0, 0, 0.0f, &photo, size), 0);
  // No memory context may stay alive after a successful blit, nor after a failed one.
  EXPECT_EQ(gdi.LiveMemoryContexts(), 0);
  EXPECT_EQ(size, (oracle::PictureSize{9, 6}));
  // A destination that is not a context: the blit fails, the clean-up still runs.
  EXPECT_EQ(oracle::RotatePictureLiteral(gdi, 0xBADBAD, 0, 0, 0.0f, &photo, size), 0);
  EXPECT_EQ(gdi.LiveMemoryContexts(), 0);
}

}  // namespace
}  // namespace image
