/*
 * Redraws the update step by step in plain loops. The photo is rotated onto pic1 by a
 * parallelogram blit, one half of pic1 is mirrored into pic2, and pic2's white background is
 * optionally filled from the nearest drawn colour. Loop counters step with CheckedAdd and sizes
 * pass through single precision. RenderUpdateFast hands the same inputs to RunUpdate.
 */
#include "tests/support/oracle.h"

#include "image/core/numeric.h"
#include "image/core/plg_blt.h"
#include "image/core/rotate.h"
#include "image/core/units.h"
#include "tests/support/colours.h"

namespace image::oracle {
namespace {

// `For i = first To last`: the limit is taken once, the counter steps with a
// checked addition, including the final step past the limit.
template <typename Body>
void ForTo(std::int32_t first, std::int32_t last, Body body) {
  // The body runs for first to last inclusive, and not at all when first > last; ForTo(1, 3) runs
  // 1, 2, 3 and still computes 4 through CheckedAdd.
  for (std::int32_t i = first; i <= last; i = CheckedAdd(i, 1)) body(i);
}

// The size the drawing derives from the picture: pixels to HiMetric (how the
// decoder reports it) and back through the single-precision scale conversion.
PictureSize PictureSizeOf(const Surface& picture) {
  return {PixelsFromHiMetric(PixelsToHiMetric(picture.Width())),
          PixelsFromHiMetric(PixelsToHiMetric(picture.Height()))};
}

RotationPoints PointsFor(const PictureSize& size, std::int32_t xOffset, std::int32_t yOffset, float angle) {
  const float halfWidth = ToSingle(size.width / 2.0);
  const float halfHeight = ToSingle(size.height / 2.0);
  return ComputeRotationPoints(halfWidth, halfHeight, xOffset, yOffset, angle);
}

}  // namespace

std::int32_t PixelsFromHiMetric(std::int32_t hiMetric) {
  const float single = ToSingle(static_cast<double>(hiMetric));
  // 1440 / 2540 turns HiMetric into twips and / 15 turns twips into pixels, so 2540 HiMetric gives
  // 96 pixels; the result is narrowed to single before rounding.
  return RoundToInt32(ToSingle(static_cast<double>(single) * 1440.0 / 2540.0 / 15.0));
}

void MirrorHalfLiteral(const Surface& pic1, Surface& pic2, std::int32_t picWidth, std::int32_t picHeight,
                       const std::string& side) {
  // For a width of 100, m is 50: LEFT copies columns 1 to 50 and mirrors them onto 99 to 50, RIGHT
  // copies 50 to 100 onto 50 to 0. Any other side leaves pic2 as it was.
  const std::int32_t m = RoundToInt32(picWidth / 2.0);
  const std::string copy = side;
  auto column = [&](std::int32_t x, std::int32_t y) {
    const std::optional<Rgb> colour = pic1.GetPixel(x, y);
    SetPixel(pic2, x, y, colour);
    SetPixel(pic2, CheckedSub(picWidth, x), y, colour);
  };
  if (copy == "LEFT") {
    ForTo(1, picHeight, [&](std::int32_t y) { ForTo(1, m, [&](std::int32_t x) { column(x, y); }); });
  } else if (copy == "RIGHT") {
    ForTo(1, picHeight, [&](std::int32_t y) { ForTo(m, picWidth, [&](std::int32_t x) { column(x, y); }); });
  }
}

void FillBackgroundLiteral(Surface& pic2, std::int32_t picWidth, std::int32_t picHeight) {
  const double half = picWidth / 2.0;
  std::optional<Rgb> colour = Rgb{};
  ForTo(0, picHeight, [&](std::int32_t y) {
    std::int32_t x = -1;
    bool found = false;
    // Stops at the first non-white pixel from column 0, or at the first column past the middle;
    // columns 1 up to that column take its colour, mirrored.
    while (x <= half && !found) {
      x = CheckedAdd(x, 1);
      colour = pic2.GetPixel(x, y);
      if (colour != kWhite) found = true;
    }
    ForTo(1, x, [&](std::int32_t k) {
      SetPixel(pic2, k, y, colour);
      SetPixel(pic2, CheckedSub(picWidth, k), y, colour);
    });

    x = RoundToInt32(half + 1.0);
    found = false;
    // Scanning leftwards from the middle, the colour of the first non-white pixel fills the
    // columns after it up to the middle, mirrored.
    while (x >= 0 && !found) {
      x = CheckedSub(x, 1);
      colour = pic2.GetPixel(x, y);
      if (colour != kWhite) found = true;
    }
    ForTo(CheckedAdd(x, 1), RoundToInt32(half), [&](std::int32_t k) {
      SetPixel(pic2, k, y, colour);
      SetPixel(pic2, CheckedSub(picWidth, k), y, colour);
    });
  });
}

bool RotatePictureLiteral(Surface& dest, std::int32_t xOffset, std::int32_t yOffset, float angle,
                          const Surface* picture, PictureSize& size) {
  // A null picture returns false and leaves size unwritten, so RenderUpdateLiteral then mirrors
  // with the caller's size.
  if (picture == nullptr) return false;
  size = PictureSizeOf(*picture);
  const RotationPoints points = PointsFor(size, xOffset, yOffset, angle);
  return BlitParallelogram(dest, points.corners, *picture, 0, 0, size.width, size.height);
}

bool RenderUpdateLiteral(const Surface* photo, Surface& pic1, Surface& pic2, const UpdateInputs& inputs,
                         PictureSize& size) {
  pic1.Fill(kWhite);
  const bool drawn = RotatePictureLiteral(pic1, inputs.slide, 0, inputs.angle, photo, size);
  pic2.Fill(kWhite);
  MirrorHalfLiteral(pic1, pic2, size.width, size.height, inputs.side);
  if (inputs.fill) FillBackgroundLiteral(pic2, size.width, size.height);
  return drawn;
}

bool RenderUpdateFast(const Surface* photo, Surface& pic1, Surface& pic2, const UpdateInputs& inputs,
                      PictureSize& size) {
  PhotoInMemory stages(photo);
  const UpdateSettings settings{inputs.angle, inputs.slide, SideNamed(inputs.side), inputs.fill};
  return RunUpdate(stages, pic1, pic2, settings, size);
}

}  // namespace image::oracle
