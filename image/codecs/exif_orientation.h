#pragma once
// The orientation a camera records instead of turning the pixels: the EXIF
// Orientation tag (TIFF tag 274 of the first image directory), read from the
// TIFF structure that a JPEG's APP1 "Exif" segment or a PNG's eXIf chunk
// carries, and applied to a decoded picture so that it stands upright.
#include <cstdint>
#include <span>

#include "image/core/surface.h"

namespace image {

// The eight values of the tag: how the stored rows and columns are to be
// turned and mirrored for viewing.
enum class Orientation : std::uint8_t {
  Upright = 1,
  MirroredLeftRight = 2,
  Turned180 = 3,
  MirroredTopBottom = 4,
  Transposed = 5,   // mirrored across the top-left to bottom-right diagonal
  TurnedRight = 6,  // to be turned 90 degrees clockwise for viewing
  Transversed = 7,  // mirrored across the other diagonal
  TurnedLeft = 8,   // to be turned 90 degrees anticlockwise for viewing
};

// The tag from a TIFF structure (byte order mark, 42, offset of the first
// directory; either byte order). Anything missing, out of bounds or out of
// range gives Upright: a damaged tag never fails a photo.
Orientation ReadExifOrientation(std::span<const std::uint8_t> tiff);

// The stored picture turned as the tag says; Upright returns it unchanged.
Surface ApplyOrientation(Surface stored, Orientation orientation);

// The same, a band of stored rows at a time, for a decoder that need not
// hold the stored picture whole: the upright picture of a stored
// `storedWidth` x `storedHeight` (its pixels not yet set), and the stored
// rows firstRow .. firstRow + rows - 1, held in rows 0 .. rows - 1 of `band`
// (as wide as the stored picture), written where the tag puts them.
Surface UprightSurfaceFor(int storedWidth, int storedHeight, Orientation orientation);
void PlaceStoredRows(const Surface& band, int rows, int firstRow, int storedHeight, Orientation orientation,
                     Surface& upright);

}  // namespace image
