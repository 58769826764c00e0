// The drawing handles: contexts, bitmaps and the calls through them, with the
// failures the classic calls have.
#include "ui/toolkit/gdi.h"

#include <gtest/gtest.h>

#include "tests/support/colours.h"
#include "tests/support/photos.h"

namespace toolkit {
namespace {

using image::Surface;
using image::testing::CoordinateColour;
using image::testing::CoordinatePhoto;

// Each test gets a fresh 6 by 4 picture that starts white, and a 3 by 2 photo in which each pixel
// has the colour CoordinateColour gives for its position.
class GdiTest : public ::testing::Test {
 protected:
  Gdi gdi;
  Surface pic{6, 4};
  Surface photo = CoordinatePhoto(3, 2);
};

TEST_F(GdiTest, MemoryContextStartsWithAStockBitmap) {
  // A zero reference context is accepted here, while an unknown handle makes creation fail.
  const HDC memory = gdi.CreateCompatibleDC(0);
  ASSERT_NE(memory, 0u);
  const HBITMAP bitmap = gdi.CreateBitmap(photo);
  // The previous bitmap returned here is the stock one, and the tests select it back before
  // deleting the context.
  const HBITMAP stock = gdi.SelectObject(memory, bitmap);
  EXPECT_NE(stock, 0u);
  EXPECT_EQ(gdi.SurfaceOf(memory), &photo);
  EXPECT_EQ(gdi.GetPixel(memory, 2, 1), ToColorref(CoordinateColour(2, 1)));
  // Selecting the stock bitmap back returns the photo's.
  EXPECT_EQ(gdi.SelectObject(memory, stock), bitmap);
  // The stock bitmap is one pixel wide, which tells it apart from the 3-pixel photo.
  EXPECT_EQ(gdi.SurfaceOf(memory)->Width(), 1);
  EXPECT_EQ(gdi.DeleteDC(memory), 1);
  EXPECT_EQ(gdi.LiveMemoryContexts(), 0);
}

TEST_F(GdiTest, SelectObjectFailsOnInvalidHandles) {
  const HDC memory = gdi.CreateCompatibleDC(0);
  const HBITMAP bitmap = gdi.CreateBitmap(photo);
  const HDC window = gdi.CreateSurfaceDC(pic);
  EXPECT_EQ(gdi.SelectObject(0, bitmap), 0u);
  EXPECT_EQ(gdi.SelectObject(0xBADBAD, bitmap), 0u);
  EXPECT_EQ(gdi.SelectObject(memory, 0), 0u);
  EXPECT_EQ(gdi.SelectObject(memory, 0xBADBAD), 0u);
  // Contexts from CreateSurfaceDC draw straight onto a surface and take no bitmap.
  EXPECT_EQ(gdi.SelectObject(window, bitmap), 0u);  // not a memory context
  // A released bitmap handle is as unknown as one that was never issued.
  gdi.Release(bitmap);
  EXPECT_EQ(gdi.SelectObject(memory, bitmap), 0u);
  EXPECT_EQ(gdi.SurfaceOf(memory)->Width(), 1);  // still the stock bitmap
  gdi.DeleteDC(memory);
}

TEST_F(GdiTest, DeletedContextsAreGone) {
  const HDC memory = gdi.CreateCompatibleDC(0);
  EXPECT_EQ(gdi.LiveMemoryContexts(), 1);
  EXPECT_EQ(gdi.DeleteDC(memory), 1);
  // A second delete of the same handle fails with 0.
  EXPECT_EQ(gdi.DeleteDC(memory), 0);
  EXPECT_EQ(gdi.SurfaceOf(memory), nullptr);
  EXPECT_EQ(gdi.SelectObject(memory, gdi.CreateBitmap(photo)), 0u);
  EXPECT_EQ(gdi.GetPixel(memory, 0, 0), CLR_INVALID);
  EXPECT_EQ(gdi.DeleteDC(gdi.CreateSurfaceDC(pic)), 0);  // only memory contexts
  EXPECT_EQ(gdi.CreateCompatibleDC(0xBADBAD), 0u);
  EXPECT_EQ(gdi.LiveMemoryContexts(), 0);
}

TEST_F(GdiTest, PixelsThroughAContext) {
  const HDC dc = gdi.CreateSurfaceDC(pic);
  EXPECT_EQ(gdi.GetPixel(dc, 0, 0), kWhite);
  // SetPixel returns the colour written. 0x00FEFFFF has red and green at 0xFF and blue at 0xFE,
  // hence Rgb{255, 255, 254} below.
  EXPECT_EQ(gdi.SetPixel(dc, 5, 3, 0x00FEFFFF), 0x00FEFFFFu);
  EXPECT_EQ(gdi.GetPixel(dc, 5, 3), 0x00FEFFFFu);
  EXPECT_EQ(pic.GetPixel(5, 3), (image::Rgb{255, 255, 254}));
  // Reading the context again reaches the same surface.
  EXPECT_EQ(gdi.GetPixel(gdi.CreateSurfaceDC(pic), 5, 3), 0x00FEFFFFu);

  const Surface before = pic;
  // x = 6 and y = 4 are one past the 6 by 4 picture, so both are out of range.
  EXPECT_EQ(gdi.SetPixel(dc, 6, 0, 0), CLR_INVALID);
  EXPECT_EQ(gdi.SetPixel(dc, -1, 0, 0), CLR_INVALID);
  EXPECT_EQ(gdi.SetPixel(dc, 0, 4, 0), CLR_INVALID);
  // CLR_INVALID is refused as a colour to write.
  EXPECT_EQ(gdi.SetPixel(dc, 5, 3, CLR_INVALID), CLR_INVALID);
  EXPECT_EQ(gdi.SetPixel(0xBADBAD, 0, 0, 0), CLR_INVALID);
  // Only a value with a zero top byte is a colour; the others leave the pixel.
  for (const COLORREF notAColour : {0x01000000u, 0x80FFFFFFu, 0x8000000Fu}) {
    EXPECT_EQ(gdi.SetPixel(dc, 5, 3, notAColour), CLR_INVALID) << std::hex << notAColour;
  }
  // None of the refused writes touched the picture.
  EXPECT_EQ(pic, before);
  EXPECT_EQ(gdi.GetPixel(dc, 6, 0), CLR_INVALID);
  EXPECT_EQ(gdi.GetPixel(dc, 0, -1), CLR_INVALID);
  EXPECT_EQ(gdi.GetPixel(0xBADBAD, 0, 0), CLR_INVALID);

  // Releasing a context makes its handle unknown, so reads through it fail.
  gdi.Release(dc);
  EXPECT_EQ(gdi.GetPixel(dc, 0, 0), CLR_INVALID);
}

// A COLORREF holds red in its low byte; the library's colour names its
// channels, and no colour reads back as CLR_INVALID.
TEST(Colorref, MeetsTheLibraryColourAtTheBoundary) {
  // Reading from the low byte up, 0x00563412 splits into red 0x12, green 0x34 and blue 0x56; RGB
  // packs in the same order.
  EXPECT_EQ(ToRgb(0x00563412u), (image::Rgb{0x12, 0x34, 0x56}));
  EXPECT_EQ(ToColorref(image::Rgb{0x12, 0x34, 0x56}), 0x00563412u);
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  // An empty colour maps to CLR_INVALID.
  EXPECT_EQ(ToColorref(std::optional<image::Rgb>{}), CLR_INVALID);
  for (const COLORREF c : {0x00FFFFFFu, 0x00FEFFFFu, 0x00FFFFFEu, 0x00000000u, 0x00123456u}) {
    EXPECT_EQ(ToColorref(ToRgb(c)), c) << std::hex << c;
  }
  // Any value with a nonzero top byte, CLR_INVALID included, has no colour.
  for (const COLORREF c : {CLR_INVALID, 0x01000000u, 0x80FFFFFFu}) EXPECT_EQ(ToRgb(c), std::nullopt) << std::hex << c;
}

TEST_F(GdiTest, PlgBltDrawsThroughHandles) {
  const HDC dest = gdi.CreateSurfaceDC(pic);
  const HDC memory = gdi.CreateCompatibleDC(0);
  const HBITMAP previous = gdi.SelectObject(memory, gdi.CreateBitmap(photo));
  // The three points are where the source's upper-left, upper-right and lower-left corners land.
  // These make an unscaled 3 by 2 rectangle at (1, 1), so picture pixel (x, y) inside it takes
  // photo pixel (x - 1, y - 1).
  const POINT points[3] = {{1, 1}, {4, 1}, {1, 3}};
  // A nonzero return means the copy was drawn.
  EXPECT_NE(gdi.PlgBlt(dest, points, memory, 0, 0, 3, 2, 0, 0, 0), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(pic.GetPixel(x, y), inside ? CoordinateColour(x - 1, y - 1) : image::kWhite);
    }
  }
  // The stock bitmap goes back in before the context is deleted.
  gdi.SelectObject(memory, previous);
  gdi.DeleteDC(memory);
}

TEST_F(GdiTest, PlgBltFailures) {
  const HDC dest = gdi.CreateSurfaceDC(pic);
  const HDC memory = gdi.CreateCompatibleDC(0);
  gdi.SelectObject(memory, gdi.CreateBitmap(photo));
  const POINT points[3] = {{0, 0}, {3, 0}, {0, 2}};
  struct Case {
    const char* what;
    HDC dest, source;
    int width, height;
    HBITMAP mask;
  };
  // Each case spoils one argument of an otherwise valid call, and each must return 0.
  for (const Case c :
       {Case{"unknown destination", 0xBADBAD, memory, 3, 2, 0}, Case{"null destination", 0, memory, 3, 2, 0},
        Case{"unknown source", dest, 0xBADBAD, 3, 2, 0}, Case{"mask", dest, memory, 3, 2, gdi.CreateBitmap(photo)},
        Case{"zero width", dest, memory, 0, 2, 0}, Case{"negative height", dest, memory, 3, -2, 0}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(gdi.PlgBlt(c.dest, points, c.source, 0, 0, c.width, c.height, c.mask, 0, 0), 0);
  }
  // A failed call draws nothing, so the picture is still the blank 6 by 4 one.
  EXPECT_EQ(pic, Surface(6, 4));
  gdi.DeleteDC(memory);
}

}  // namespace
}  // namespace toolkit
