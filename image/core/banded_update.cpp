#include "image/core/banded_update.h"

#include <stdexcept>

#include "image/core/fill.h"

namespace image {

// The blit maps a picture row dy to the photo row floor(h (2 dy + 1 - 2 y0) /
// (2 by)) when the parallelogram has no slant (ay = bx = 0), and draws the
// rows where that lies inside the photo. Its columns then depend on x0, ax
// and w alone, the same for every row, so a band, or a single row, drawn
// onto its own part of the parallelogram gets exactly the columns the whole
// photo would. Without a turn the top edge rounds to row 0 and the bottom to
// by = h, or for an odd height to h - 1 or h + 1 (the half height rounded
// half to even).
std::optional<BandedUpdate> BandedUpdate::For(PictureSize photo, float angleDegrees, std::int32_t shift) {
  if (photo.width <= 0 || photo.height <= 0) return std::nullopt;
  const Parallelogram corners = TurnCorners(photo, shift, 0, angleDegrees).corners;
  const bool rowsInOrder = corners.upperLeft.y == 0 && corners.upperRight.y == 0 &&
                           corners.lowerLeft.x == corners.upperLeft.x && corners.lowerLeft.y > 0 &&
                           corners.upperRight.x > corners.upperLeft.x;
  return BandedUpdate(photo, corners, rowsInOrder);
}

namespace {

// The blit maps each destination pixel's centre back into the photo exactly
// (plg_blt.h), so moving the parallelogram up by `rows` moves its drawing up
// by as many rows, pixel for pixel: a band is the whole drawing's rows seen
// through a window.
Parallelogram Up(Parallelogram p, int rows) {
  p.upperLeft.y -= rows;
  p.upperRight.y -= rows;
  p.lowerLeft.y -= rows;
  return p;
}

}  // namespace

int BandedUpdate::PhotoRowOf(int row) const {
  const std::int64_t by = corners_.lowerLeft.y;
  if (row < 0 || row >= by) return -1;
  return static_cast<int>(std::int64_t{photo_.height} * (2 * std::int64_t{row} + 1) / (2 * by));
}

void BandedUpdate::Modified(const Surface& photoRows, int firstPhotoRow, int top, int rows,
                            Surface& modifiedBand) const {
  modifiedBand.Fill(kWhite);
  if (!rowsInOrder_) {
    if (firstPhotoRow != 0 || photoRows.Height() != photo_.height) {
      throw std::logic_error("bands: a turned photo is drawn from the whole photo");
    }
    BlitParallelogram(modifiedBand, Up(corners_, top), photoRows, 0, 0, photo_.width, photo_.height);
    return;
  }
  const int left = corners_.upperLeft.x, right = corners_.upperRight.x;
  if (RowsKept()) {
    BlitParallelogram(modifiedBand, {{left, 0}, {right, 0}, {left, rows}}, photoRows, 0, top - firstPhotoRow,
                      photo_.width, rows);
    return;
  }
  for (int y = 0; y < rows; ++y) {
    const int source = PhotoRowOf(top + y);
    if (source < 0) continue;
    BlitParallelogram(modifiedBand, {{left, y}, {right, y}, {left, y + 1}}, photoRows, 0, source - firstPhotoRow,
                      photo_.width, 1);
  }
}

// MirrorHalf works on rows 1 to the last, FillBackground on every row: row 0
// of the pictures is the first row of the first band.
void BandedUpdate::Result(const Surface& modifiedBand, int top, int rows, Side side, bool fill,
                          Surface& resultBand) const {
  resultBand.Fill(kWhite);
  const int last = rows - 1;
  MirrorRows(modifiedBand, resultBand, photo_.width, side, top == 0 ? 1 : 0, last);
  if (fill) FillBackground(resultBand, photo_.width, last);
}

}  // namespace image
