#include "image/core/banded_update.h"

#include "image/core/fill.h"

namespace image {

// The blit maps a picture row to the photo row floor(h (2 dy + 1 - 2 y0) /
// (2 by)) when the parallelogram has no slant (ay = bx = 0): with y0 = 0 and
// by = h, row dy itself. Its columns then depend on x0, ax and w alone, the
// same for every row, so a band drawn onto the band's parallelogram gets
// exactly the columns the whole photo would.
std::optional<BandedUpdate> BandedUpdate::For(PictureSize photo, float angleDegrees, std::int32_t shift) {
  if (photo.width <= 0 || photo.height <= 0) return std::nullopt;
  const Parallelogram corners = TurnCorners(photo, shift, 0, angleDegrees).corners;
  const bool rowsKept = corners.upperLeft.y == 0 && corners.upperRight.y == 0 &&
                        corners.lowerLeft.x == corners.upperLeft.x && corners.lowerLeft.y == photo.height &&
                        corners.upperRight.x > corners.upperLeft.x;
  if (!rowsKept) return std::nullopt;
  return BandedUpdate(photo, corners);
}

void BandedUpdate::Modified(const Surface& photoBand, Surface& modifiedBand) const {
  modifiedBand.Fill(kWhite);
  const int rows = photoBand.Height();
  const Parallelogram band{corners_.upperLeft, corners_.upperRight, {corners_.lowerLeft.x, rows}};
  BlitParallelogram(modifiedBand, band, photoBand, 0, 0, photo_.width, rows);
}

// MirrorHalf works on rows 1 to the last, FillBackground on every row: row 0
// of the pictures is the first row of the first band.
void BandedUpdate::Result(const Surface& modifiedBand, int top, Side side, bool fill, Surface& resultBand) const {
  resultBand.Fill(kWhite);
  const int last = resultBand.Height() - 1;
  MirrorRows(modifiedBand, resultBand, photo_.width, side, top == 0 ? 1 : 0, last);
  if (fill) FillBackground(resultBand, photo_.width, last);
}

}  // namespace image
