#pragma once
// The update a band of rows at a time, so that no whole picture is held: for
// a photo too large to hold with its pictures, read and written a band at a
// time, and for any photo held whole whose pictures are encoded a band at a
// time. Every row comes out as RunUpdate draws it, through the same blit,
// mirroring and fill.
//
// Where the turn moves the photo's rows sideways as they are (the drawing's
// rounding makes that of no angle and a shift of whole pixels), each row of
// the pictures depends on one row of the photo alone, and the photo itself
// may come a band at a time. Rows keep their order; a photo of odd height is
// squeezed or stretched by a row on the way (the rounding of its half
// height), so a picture row may come from the photo row below or above its
// own, or from none (white). Any other turn takes the whole photo for every
// band.
//
// Picture bands are rows [top, top + rows) of the pictures, held in rows 0,
// 1, ... of surfaces as wide as the photo; the photo's rows they come from
// are held the same way, from photo row `firstPhotoRow` on.
#include <cstdint>
#include <optional>

#include "image/core/mirror.h"
#include "image/core/plg_blt.h"
#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

namespace image {

class BandedUpdate {
 public:
  // Empty for an empty photo.
  static std::optional<BandedUpdate> For(PictureSize photo, float angleDegrees, std::int32_t shift);

  // Whether the turn keeps the photo's rows as they are, so that a band
  // needs only the photo rows PhotoRowOf names; otherwise it needs them all.
  bool RowsInOrder() const { return rowsInOrder_; }

  // Where rows stay in order: the photo row that picture row `row` comes
  // from, or -1 for a white row. Never decreasing with `row`, and never more
  // than one away from it.
  int PhotoRowOf(int row) const;

  // The modified picture's rows [top, top + rows) into rows 0.. of
  // `modifiedBand`, from the photo's rows held in `photoRows`: every row they
  // come from where rows stay in order, else the whole photo
  // (`firstPhotoRow` 0).
  void Modified(const Surface& photoRows, int firstPhotoRow, int top, int rows, Surface& modifiedBand) const;
  // A result's rows [top, top + rows) from the modified picture's: `side`
  // mirrored, then the background filled when asked.
  void Result(const Surface& modifiedBand, int top, int rows, Side side, bool fill, Surface& resultBand) const;

 private:
  BandedUpdate(PictureSize photo, Parallelogram corners, bool rowsInOrder)
      : photo_(photo), corners_(corners), rowsInOrder_(rowsInOrder) {}
  bool RowsKept() const { return rowsInOrder_ && corners_.lowerLeft.y == photo_.height; }

  PictureSize photo_;
  Parallelogram corners_;  // where the whole photo lands
  bool rowsInOrder_;
};

}  // namespace image
