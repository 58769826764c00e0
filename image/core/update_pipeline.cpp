/*
 * Runs one update of the pictures. The photo is turned and shifted into the modified picture by a
 * parallelogram blit, one half of that is mirrored into the result, and the background is filled
 * when asked. RunUpdate fixes the order of the steps: DrawModifiedPhoto sets the size that the
 * mirror and fill then use, ClearResult whitens the result, MirrorAndFill draws it, and
 * ResultFilled follows only a fill. DrawResult repeats just the second half, so one modified
 * picture can feed several results.
 */
#include "image/core/update_pipeline.h"

#include "image/core/fill.h"
#include "image/core/numeric.h"
#include "image/core/plg_blt.h"

namespace image {

Side SideNamed(std::string_view name) {
  if (name == "LEFT") return Side::Left;
  if (name == "RIGHT") return Side::Right;
  return Side::None;
}

RotationPoints TurnCorners(PictureSize size, std::int32_t xOffset, std::int32_t yOffset, float angleDegrees) {
  const float halfWidth = ToSingle(size.width / 2.0);
  const float halfHeight = ToSingle(size.height / 2.0);
  return ComputeRotationPoints(halfWidth, halfHeight, xOffset, yOffset, angleDegrees);
}

// The window derives the photo's size from its HiMetric size; that round trip
// gives back the pixel size, so the pixel size is used as it is.
bool PhotoInMemory::DrawModifiedPhoto(Surface& modified, const UpdateSettings& settings, PictureSize& size) {
  modified.Fill(kWhite);
  if (photo_ == nullptr) return false;
  size = {photo_->Width(), photo_->Height()};
  // Only the horizontal shift moves the centre; the vertical offset is always 0 here.
  const RotationPoints points = TurnCorners(size, settings.shift, 0, settings.angleDegrees);
  // The whole photo, from (0, 0) over its full size, is the source of the blit.
  return BlitParallelogram(modified, points.corners, *photo_, 0, 0, size.width, size.height);
}

namespace {

void MirrorAndFill(const Surface& modified, Surface& result, const UpdateSettings& settings, PictureSize size) {
  MirrorHalf(modified, result, size.width, size.height, settings.side);
  if (settings.fill) FillBackground(result, size.width, size.height);
}

}  // namespace

bool RunUpdate(UpdateStages& stages, Surface& modified, Surface& result, const UpdateSettings& settings,
               PictureSize& size) {
  const bool drawn = stages.DrawModifiedPhoto(modified, settings, size);
  // Runs even when nothing was drawn; with no photo the mirror then works over the size the caller
  // passed in.
  stages.ClearResult(result);
  MirrorAndFill(modified, result, settings, size);
  if (settings.fill) stages.ResultFilled();
  return drawn;
}

void DrawResult(const Surface& modified, Surface& result, const UpdateSettings& settings, PictureSize size) {
  result.Fill(kWhite);
  MirrorAndFill(modified, result, settings, size);
}

bool RunUpdate(const Surface& photo, Surface& modified, Surface& result, const UpdateSettings& settings) {
  PhotoInMemory stages(&photo);
  PictureSize size;
  return RunUpdate(stages, modified, result, settings, size);
}

}  // namespace image
