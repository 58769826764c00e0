#include "image/core/photo_pipeline.h"

#include "image/core/fill.h"
#include "image/core/numeric.h"
#include "image/core/plg_blt.h"
#include "image/core/rotate.h"

namespace image {

// The window derives the photo's size from its HiMetric size; that round trip
// gives back the pixel size, so the pixel size is used as it is.
Surface DrawModifiedPhoto(const Surface& photo, float angleDegrees, std::int32_t shift) {
  Surface modified(photo.Width(), photo.Height());
  if (photo.Empty()) return modified;
  const float halfWidth = ToSingle(photo.Width() / 2.0);
  const float halfHeight = ToSingle(photo.Height() / 2.0);
  const RotationPoints points = ComputeRotationPoints(halfWidth, halfHeight, shift, 0, angleDegrees);
  PlgBltSurface(modified, &points[2], photo, 0, 0, photo.Width(), photo.Height());
  return modified;
}

Surface MirrorResult(const Surface& modified, Side side, bool fill) {
  Surface result(modified.Width(), modified.Height());
  MirrorHalf(modified, result, modified.Width(), modified.Height(), side);
  if (fill) FillBackground(result, modified.Width(), modified.Height());
  return result;
}

}  // namespace image
