/*
 * Tests Surface: reads outside the picture give std::nullopt, writes outside are ignored, and each
 * pixel is a 32-bit word 0xFFRRGGBB in rows Stride pixels apart from Data(). Further checks cover
 * Fill, Resize keeping the top-left part and filling new area, copies keeping their pixels, and
 * 64-byte alignment of Data() for large and small surfaces.
 */
#include "image/core/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "tests/support/colours.h"
#include "tests/support/photos.h"

namespace image {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePhoto;

TEST(Surface, ReadsOutsideGiveNoColour) {
  const Surface pic(371, 468);
  struct Case {
    int x, y;
  };
  // The cases sit one step past each edge, plus the int32 extremes in x and y.
  for (const Case c : {Case{-1, 0}, Case{-1, 467}, Case{371, 0}, Case{371, 233}, Case{0, 468}, Case{370, 468},
                       Case{0, -1}, Case{-2147483647 - 1, 5}, Case{5, 2147483647}}) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(pic.GetPixel(c.x, c.y), std::nullopt);
  }
}

TEST(Surface, ClearedToWhiteReadsExactWhite) {
  Surface pic(371, 468, Rgb{1, 2, 3});
  pic.Fill(kWhite);
  EXPECT_EQ(pic.GetPixel(0, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(pic.GetPixel(370, 467), (Rgb{255, 255, 255}));
  // White is all ones in memory, so a clear is a plain byte fill.
  EXPECT_EQ(pic.Row(0)[0], 0xFFFFFFFFu);
  EXPECT_EQ(pic.Row(467)[370], 0xFFFFFFFFu);
}

TEST(Surface, ColoursRoundTrip) {
  Surface pic(4, 3);
  for (const Rgb c :
       {Rgb{255, 255, 255}, Rgb{255, 255, 254}, Rgb{254, 255, 255}, Rgb{0, 0, 0}, Rgb{0x56, 0x34, 0x12}}) {
    SCOPED_TRACE(::testing::PrintToString(c));
    // The same pixel is rewritten with each colour, including values one step from white.
    pic.SetPixel(2, 1, c);
    EXPECT_EQ(pic.GetPixel(2, 1), c);
  }
}

TEST(Surface, StoresRedGreenBlueFromTheTop) {
  Surface pic(1, 1);
  pic.SetPixel(0, 0, Rgb{0x12, 0x34, 0x56});
  // The word holds 0xFF in its top byte, then red, green and blue.
  EXPECT_EQ(pic.Row(0)[0], 0xFF123456u);
  EXPECT_EQ(ToRgb(0xFF123456u), (Rgb{0x12, 0x34, 0x56}));
  // The stored alpha byte is not part of the colour.
  EXPECT_EQ(ToRgb(0x00123456u), (Rgb{0x12, 0x34, 0x56}));
}

TEST(Surface, WritesOutsideChangeNothing) {
  Surface pic = CoordinatePhoto(5, 4);
  const Surface before = pic;
  for (const int x : {-1, 5, 1000, -2147483647 - 1}) {
    // Columns -1, 5, 1000 and the int32 minimum are written on rows inside and outside the
    // picture, and the next loop writes above and below columns 0 and 4.
    for (const int y : {-1, 0, 3, 4}) pic.SetPixel(x, y, Rgb{0, 0, 0});
  }
  for (const int x : {0, 4}) {
    pic.SetPixel(x, -1, Rgb{0, 0, 0});
    pic.SetPixel(x, 4, Rgb{0, 0, 0});
  }
  EXPECT_EQ(pic, before);
}

TEST(Surface, ResizeKeepsTheTopLeftPart) {
  Surface pic = CoordinatePhoto(5, 4);
  // The width drops columns 3 and 4, and the new rows 4 and 5 take the fill colour (9, 9, 9).
  pic.Resize(3, 6, Rgb{9, 9, 9});
  ASSERT_EQ(pic.Width(), 3);
  ASSERT_EQ(pic.Height(), 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
      EXPECT_EQ(pic.GetPixel(x, y), y < 4 ? CoordinateColour(x, y) : (Rgb{9, 9, 9}));
    }
  }
}

TEST(Surface, EmptyAndRowLayout) {
  EXPECT_TRUE(Surface().Empty());
  EXPECT_TRUE(Surface(0, 7).Empty());
  EXPECT_EQ(Surface(3, 0).GetPixel(0, 0), std::nullopt);
  Surface pic = CoordinatePhoto(7, 3);
  // Stride equals the width of 7 here, so row 2 starts 14 pixels after Data().
  EXPECT_EQ(pic.Stride(), 7);
  EXPECT_EQ(pic.Row(2), pic.Data() + 14);
  EXPECT_EQ(ToRgb(pic.Row(2)[5]), CoordinateColour(5, 2));
}

// Large surfaces (megabytes of pixels) copy and resize like small ones, and
// their rows start 64-byte aligned for the vector loops.
TEST(Surface, LargeSurfacesKeepTheirPixelsThroughCopyAndResize) {
  Surface photo(371, 468, Rgb{10, 20, 30});
  photo.SetPixel(370, 467, Rgb{1, 2, 3});
  const Surface copy = photo;
  photo.Resize(375, 472);
  EXPECT_EQ(photo.GetPixel(370, 467), (Rgb{1, 2, 3}));
  EXPECT_EQ(photo.GetPixel(374, 471), kWhite);
  EXPECT_EQ(copy.GetPixel(0, 0), (Rgb{10, 20, 30}));
  const Surface small(3, 1);
  for (const Surface* s : std::initializer_list<const Surface*>{&photo, &copy, &small}) {
    // Only Data(), the start of the first row, is checked, for the two large surfaces and the 3 x
    // 1 one.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s->Data()) % 64, 0u);
  }
}

}  // namespace
}  // namespace image
