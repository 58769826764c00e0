#pragma once
// Literal versions of the pipeline's pixel procedures: one GetPixel or SetPixel
// call per pixel access, loops in the documented order with checked counters.
// They are slow on purpose and serve as the reference the fast buffer
// functions are compared with. They reach the pictures as surfaces: reading
// and writing through the window's drawing handles has the same effect per
// pixel (tested with the handles, in the toolkit's tests).
#include <cstdint>
#include <string>

#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

namespace image::oracle {

// Steps 2 to 5 of the half mirroring; clearing Pic2 is the caller's Cls.
void MirrorHalfLiteral(const Surface& pic1, Surface& pic2, std::int32_t picWidth, std::int32_t picHeight,
                       const std::string& side);

// The four steps per row of the background fill, rows 0..picHeight.
void FillBackgroundLiteral(Surface& pic2, std::int32_t picWidth, std::int32_t picHeight);

// The window's way back from a picture's HiMetric size to pixels, written
// out: HiMetric x 1440 / 2540 / 15, each step in single precision, rounded.
std::int32_t PixelsFromHiMetric(std::int32_t hiMetric);

// The rotate-and-slide drawing: size via HiMetric, points, then the whole
// picture blitted onto the parallelogram. `picture` nullptr stands for an
// empty picture. Returns the blit's result.
bool RotatePictureLiteral(Surface& dest, std::int32_t xOffset, std::int32_t yOffset, float angle,
                          const Surface* picture, PictureSize& size);

// The inputs one update reads.
struct UpdateInputs {
  std::int32_t slide = 0;  // HScrollSlide, pixels
  float angle = 0.0f;      // HScrollRotate, degrees
  std::string side = "RIGHT";
  bool fill = false;
};

// One whole update on the given surfaces: Cls Pic1 and draw the photo, Cls
// Pic2 and mirror, then fill when asked. `photo` nullptr is an empty picture.
// Returns what RotatePicture returned.
bool RenderUpdateLiteral(const Surface* photo, Surface& pic1, Surface& pic2, const UpdateInputs& inputs,
                         PictureSize& size);
// The same inputs through the update every program runs (RunUpdate), for
// comparison with the literal version.
bool RenderUpdateFast(const Surface* photo, Surface& pic1, Surface& pic2, const UpdateInputs& inputs,
                      PictureSize& size);

}  // namespace image::oracle
