#pragma once
// Drawing contexts and bitmaps behind 32-bit handles, with the semantics of the
// classic drawing calls the windows are written against, over the pixel
// library's surfaces. Handles are never 0; a stale or unknown handle makes a
// call fail the way the classic call fails. Plain C++ like the pixel library
// (no Qt), so that it is tested on its own.
#include <cstdint>
#include <unordered_map>

#include "image/core/point.h"
#include "image/core/surface.h"
#include "ui/toolkit/colorref.h"

namespace toolkit {

using HDC = std::uint32_t;
using HBITMAP = std::uint32_t;
using BOOL = std::int32_t;
// Two signed 32-bit integers, x before y, as the blit's point array holds them.
using POINT = image::Point;

class Gdi {
 public:
  Gdi();
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;

  // A picture box's context: addresses `surface` until released. The surface
  // must outlive the handle.
  HDC CreateSurfaceDC(image::Surface& surface);
  // A picture's bitmap, for SelectObject. The surface must outlive the handle.
  HBITMAP CreateBitmap(image::Surface& surface);
  // Forgets a handle made by CreateSurfaceDC or CreateBitmap.
  void Release(std::uint32_t handle);

  // A memory context compatible with the screen (`compatibleWith` 0), holding
  // a 1 x 1 stock bitmap until another is selected. 0 on failure.
  HDC CreateCompatibleDC(HDC compatibleWith);
  // Makes `bitmap` the memory context's surface; returns the bitmap selected
  // before, or 0 when either handle is not valid.
  HBITMAP SelectObject(HDC memoryDC, HBITMAP bitmap);
  BOOL DeleteDC(HDC memoryDC);

  COLORREF GetPixel(HDC dc, int x, int y) const;
  COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
  // Copies the source rectangle onto the parallelogram whose upper-left,
  // upper-right and lower-left corners are `points[0..2]`. No mask is
  // supported: a nonzero mask fails. Nonzero on success.
  BOOL PlgBlt(HDC dest, const POINT* points, HDC source, int xSrc, int ySrc, int width, int height, HBITMAP mask,
              int xMask, int yMask);

  // The surface a context addresses, or nullptr.
  image::Surface* SurfaceOf(HDC dc) const;
  // How many memory contexts are alive (every one must be deleted after use).
  int LiveMemoryContexts() const;

 private:
  struct Context {
    image::Surface* surface = nullptr;  // what the context draws on
    HBITMAP selected = 0;               // memory contexts only
    bool memory = false;
  };
  std::uint32_t NextHandle();

  std::uint32_t next_ = 0x10;
  HBITMAP stockBitmap_ = 0;
  image::Surface stockSurface_{1, 1};
  std::unordered_map<std::uint32_t, Context> contexts_;
  std::unordered_map<std::uint32_t, image::Surface*> bitmaps_;
};

}  // namespace toolkit
