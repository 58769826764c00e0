#include "image/core/surface.h"

#include <gtest/gtest.h>

#include "tests/support/photos.h"

namespace image {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePhoto;

TEST(Surface, ReadsOutsideGiveInvalid) {
  const Surface pic(371, 468);
  struct Case {
    int x, y;
  };
  for (const Case c : {Case{-1, 0}, Case{-1, 467}, Case{371, 0}, Case{371, 233}, Case{0, 468}, Case{370, 468},
                       Case{0, -1}, Case{-2147483647 - 1, 5}, Case{5, 2147483647}}) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(pic.GetPixel(c.x, c.y), 0xFFFFFFFFu);
  }
}

TEST(Surface, ClearedToWhiteReadsExactWhite) {
  Surface pic(371, 468, RGB(1, 2, 3));
  pic.Fill(kWhite);
  EXPECT_EQ(pic.GetPixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(pic.GetPixel(370, 467), 0x00FFFFFFu);
  // White is all ones in memory, so a clear is a plain byte fill.
  EXPECT_EQ(pic.Row(0)[0], 0xFFFFFFFFu);
  EXPECT_EQ(pic.Row(467)[370], 0xFFFFFFFFu);
}

TEST(Surface, ColoursRoundTrip) {
  Surface pic(4, 3);
  for (const COLORREF c : {0x00FFFFFFu, 0x00FEFFFFu, 0x00FFFFFEu, 0x00000000u, 0x00123456u}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c);
    pic.SetPixel(2, 1, c);
    EXPECT_EQ(pic.GetPixel(2, 1), c);
  }
}

TEST(Surface, StoresRedGreenBlueFromTheTop) {
  Surface pic(1, 1);
  pic.SetPixel(0, 0, RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(pic.Row(0)[0], 0xFF123456u);
  EXPECT_EQ(ToColorref(0xFF123456u), 0x00563412u);
}

TEST(Surface, NonColoursLeaveThePixel) {
  Surface pic(2, 2);
  pic.SetPixel(1, 1, 0x00ABCDEF);
  for (const COLORREF c : {CLR_INVALID, 0x01000000u, 0x80FFFFFFu}) {
    pic.SetPixel(1, 1, c);
    EXPECT_EQ(pic.GetPixel(1, 1), 0x00ABCDEFu);
  }
  pic.Fill(CLR_INVALID);
  EXPECT_EQ(pic.GetPixel(1, 1), 0x00ABCDEFu);
  EXPECT_EQ(pic.GetPixel(0, 0), kWhite);
}

TEST(Surface, WritesOutsideChangeNothing) {
  Surface pic = CoordinatePhoto(5, 4);
  const Surface before = pic;
  for (const int x : {-1, 5, 1000, -2147483647 - 1}) {
    for (const int y : {-1, 0, 3, 4}) pic.SetPixel(x, y, 0x00000000);
  }
  for (const int x : {0, 4}) {
    pic.SetPixel(x, -1, 0);
    pic.SetPixel(x, 4, 0);
  }
  EXPECT_EQ(pic, before);
}

TEST(Surface, ResizeKeepsTheTopLeftPart) {
  Surface pic = CoordinatePhoto(5, 4);
  pic.Resize(3, 6, RGB(9, 9, 9));
  ASSERT_EQ(pic.Width(), 3);
  ASSERT_EQ(pic.Height(), 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
      EXPECT_EQ(pic.GetPixel(x, y), y < 4 ? CoordinateColour(x, y) : RGB(9, 9, 9));
    }
  }
}

TEST(Surface, EmptyAndRowLayout) {
  EXPECT_TRUE(Surface().Empty());
  EXPECT_TRUE(Surface(0, 7).Empty());
  EXPECT_EQ(Surface(3, 0).GetPixel(0, 0), CLR_INVALID);
  Surface pic = CoordinatePhoto(7, 3);
  EXPECT_EQ(pic.Stride(), 7);
  EXPECT_EQ(pic.Row(2), pic.Data() + 14);
  EXPECT_EQ(ToColorref(pic.Row(2)[5]), CoordinateColour(5, 2));
}

}  // namespace
}  // namespace image
