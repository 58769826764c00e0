/*
 * Keeps a table of integer handles for device contexts and bitmaps that point at image surfaces,
 * and reads, writes and blits pixels through them. A surface context wraps one surface directly. A
 * memory context starts on the stock bitmap and then reads from whichever bitmap SelectObject
 * gives it. One counter issues the handles for both maps. The table holds only surface pointers,
 * so each surface must outlive its handles.
 */
#include "ui/toolkit/gdi.h"

#include "image/core/plg_blt.h"

namespace toolkit {

// The stock bitmap takes the first handle and Release skips it, so a new memory context always has
// a bitmap selected.
Gdi::Gdi() {
  stockBitmap_ = NextHandle();
  bitmaps_.emplace(stockBitmap_, &stockSurface_);
}

std::uint32_t Gdi::NextHandle() {
  // Handles are never reused while the table lives, so a stale handle stays
  // invalid instead of silently reaching somebody else's surface.
  return next_++;
}

HDC Gdi::CreateSurfaceDC(image::Surface& surface) {
  const HDC dc = NextHandle();
  // Not a memory context: SelectObject and DeleteDC refuse it, and only Release removes it.
  contexts_.emplace(dc, Context{&surface, 0, false});
  return dc;
}

HBITMAP Gdi::CreateBitmap(image::Surface& surface) {
  const HBITMAP bitmap = NextHandle();
  bitmaps_.emplace(bitmap, &surface);
  return bitmap;
}

// One call serves both kinds, since each handle value lives in at most one of the two maps.
void Gdi::Release(std::uint32_t handle) {
  if (handle == stockBitmap_) return;
  contexts_.erase(handle);
  bitmaps_.erase(handle);
}

HDC Gdi::CreateCompatibleDC(HDC compatibleWith) {
  // Zero is accepted; any other handle must name a live context, else the call returns 0.
  if (compatibleWith != 0 && contexts_.find(compatibleWith) == contexts_.end()) return 0;
  const HDC dc = NextHandle();
  contexts_.emplace(dc, Context{&stockSurface_, stockBitmap_, true});
  return dc;
}

HBITMAP Gdi::SelectObject(HDC memoryDC, HBITMAP bitmap) {
  const auto context = contexts_.find(memoryDC);
  const auto selected = bitmaps_.find(bitmap);
  // Fails with 0, changing nothing, for an unknown context, a surface context or an unknown
  // bitmap.
  if (context == contexts_.end() || !context->second.memory || selected == bitmaps_.end()) {
    return 0;
  }
  // A fresh context hands back the stock bitmap, which can later be selected back in.
  const HBITMAP previous = context->second.selected;
  context->second.selected = bitmap;
  // Later reads and blits through this context then use the new bitmap's surface.
  context->second.surface = selected->second;
  return previous;
}

BOOL Gdi::DeleteDC(HDC memoryDC) {
  const auto context = contexts_.find(memoryDC);
  if (context == contexts_.end() || !context->second.memory) return 0;
  contexts_.erase(context);
  return 1;
}

COLORREF Gdi::GetPixel(HDC dc, int x, int y) const {
  const image::Surface* surface = SurfaceOf(dc);
  return surface == nullptr ? CLR_INVALID : ToColorref(surface->GetPixel(x, y));
}

COLORREF Gdi::SetPixel(HDC dc, int x, int y, COLORREF colour) {
  image::Surface* surface = SurfaceOf(dc);
  const std::optional<image::Rgb> rgb = ToRgb(colour);
  // A value with a non-zero top byte, such as CLR_INVALID, is not written; the call returns
  // CLR_INVALID, as it does off the surface.
  if (surface == nullptr || !surface->Contains(x, y) || !rgb) return CLR_INVALID;
  surface->SetPixel(x, y, *rgb);
  return colour;
}

BOOL Gdi::PlgBlt(HDC dest, const POINT* points, HDC source, int xSrc, int ySrc, int width, int height, HBITMAP mask,
                 int xMask, int yMask) {
  static_cast<void>(xMask);
  static_cast<void>(yMask);
  image::Surface* destSurface = SurfaceOf(dest);
  const image::Surface* sourceSurface = SurfaceOf(source);
  // Any non-zero mask fails the call; the mask offsets are never read.
  if (destSurface == nullptr || sourceSurface == nullptr || points == nullptr || mask != 0) {
    return 0;
  }
  // Only the first three points are read, so the array must hold at least three.
  const image::Parallelogram to{points[0], points[1], points[2]};
  return image::BlitParallelogram(*destSurface, to, *sourceSurface, xSrc, ySrc, width, height) ? 1 : 0;
}

image::Surface* Gdi::SurfaceOf(HDC dc) const {
  const auto context = contexts_.find(dc);
  return context == contexts_.end() ? nullptr : context->second.surface;
}

// Counts memory contexts made by CreateCompatibleDC and not yet deleted or released.
int Gdi::LiveMemoryContexts() const {
  int count = 0;
  for (const auto& entry : contexts_) {
    if (entry.second.memory) ++count;
  }
  return count;
}

}  // namespace toolkit
