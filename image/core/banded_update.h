#pragma once
// The update a band of rows at a time, for a photo too large to hold with its
// pictures (or read and written a band at a time anyway). It applies where
// each row of the pictures depends on the same row of the photo alone: where
// the turn moves the photo's rows sideways as they are, which the drawing's
// rounding makes of no angle and a shift of whole pixels. Every row comes out
// as RunUpdate draws it, through the same blit, mirroring and fill.
//
// Bands are rows [top, top + n) of the photo and of the pictures, held in
// surfaces as wide as the photo and n rows high; row i of a band is row
// top + i of the pictures.
#include <cstdint>
#include <optional>

#include "image/core/mirror.h"
#include "image/core/plg_blt.h"
#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

namespace image {

class BandedUpdate {
 public:
  // Empty when the turn does not keep rows as they are (the whole photo must
  // then be drawn at once).
  static std::optional<BandedUpdate> For(PictureSize photo, float angleDegrees, std::int32_t shift);

  // The modified picture's rows of the band from the photo's.
  void Modified(const Surface& photoBand, Surface& modifiedBand) const;
  // A result's rows from the modified picture's: `side` mirrored, then the
  // background filled when asked.
  void Result(const Surface& modifiedBand, int top, Side side, bool fill, Surface& resultBand) const;

 private:
  BandedUpdate(PictureSize photo, Parallelogram corners) : photo_(photo), corners_(corners) {}

  PictureSize photo_;
  Parallelogram corners_;  // where the whole photo lands
};

}  // namespace image
