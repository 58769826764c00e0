#pragma once
// Literal versions of the pipeline's pixel procedures: one GetPixel or SetPixel
// call through a context handle per pixel access, loops in the documented
// order with checked counters. They are slow on purpose and serve as the
// reference the fast buffer functions are compared with.
#include <cstdint>
#include <string>

#include "image/core/gdi.h"
#include "image/core/mirror.h"
#include "image/core/surface.h"

namespace image::oracle {

// Steps 2 to 5 of the half mirroring; clearing Pic2 is the caller's Cls.
void MirrorHalfLiteral(Gdi& gdi, HDC pic1, HDC pic2, std::int32_t picWidth, std::int32_t picHeight,
                       const std::string& side);

// The four steps per row of the background fill, rows 0..picHeight.
void FillBackgroundLiteral(Gdi& gdi, HDC pic2, std::int32_t picWidth, std::int32_t picHeight);

// The photo size the main window keeps between updates (lngPicWidth and
// lngPicHeight); 0 until the first drawing.
struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The rotate-and-slide drawing through handles: size via HiMetric, points,
// memory context with the picture's bitmap selected, blit, clean-up.
// `picture` nullptr stands for an empty picture. Returns the blit's result.
BOOL RotatePictureLiteral(Gdi& gdi, HDC dest, std::int32_t xOffset, std::int32_t yOffset,
                          float angle, Surface* picture, PictureSize& size);

// The inputs one update reads.
struct UpdateInputs {
  std::int32_t slide = 0;  // HScrollSlide, pixels
  float angle = 0.0f;      // HScrollRotate, degrees
  std::string side = "RIGHT";
  bool fill = false;
};

// One whole update on the given surfaces: Cls Pic1 and draw the photo, Cls
// Pic2 and mirror, then fill when asked. `photo` nullptr is an empty picture.
// Both return what RotatePicture returned.
BOOL RenderUpdateLiteral(Surface* photo, Surface& pic1, Surface& pic2, const UpdateInputs& inputs,
                         PictureSize& size);
BOOL RenderUpdateFast(const Surface* photo, Surface& pic1, Surface& pic2,
                      const UpdateInputs& inputs, PictureSize& size);

// "LEFT" and "RIGHT" exactly; anything else mirrors nothing.
Side SideFromText(const std::string& side);

}  // namespace image::oracle
