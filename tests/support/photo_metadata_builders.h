#pragma once
// Files as cameras and editors write them, built around the project's own
// encoders: an EXIF orientation tag in a JPEG's APP1 segment or a PNG's eXIf
// chunk, and CMYK or YCCK JPEGs written with libjpeg.
#include <cstdint>
#include <vector>

#include "image/core/surface.h"

namespace image::testing {

using Bytes = std::vector<std::uint8_t>;

// A TIFF structure whose first directory holds the Orientation tag (a SHORT)
// after one unrelated entry, in either byte order.
Bytes ExifWithOrientation(int value, bool bigEndian);
// The JPEG with an APP1 "Exif" segment carrying `tiff` right after its start.
Bytes WithExifSegment(const Bytes& jpeg, const Bytes& tiff);
// The PNG with an eXIf chunk carrying `tiff` after its header chunk.
Bytes WithExifChunk(const Bytes& png, const Bytes& tiff);

// The meaning of orientation tag `value` (1 to 8), one pixel at a time: the
// upright picture for a stored one.
image::Surface OrientLiterally(const image::Surface& stored, int value);
// How a camera stores an upright picture under tag `value`: turned back.
image::Surface StoredAs(const image::Surface& upright, int value);

enum class InkForm {
  AdobeCmyk,  // APP14 segment, inverted inks, as Adobe software writes them
  AdobeYcck,  // the same, colour-transformed
  PlainCmyk,  // no APP14 segment, plain inks
};
// The picture as inks (black as the complement of the brightest channel),
// encoded in the given form at quality 95 without chroma subsampling.
Bytes CmykJpeg(const image::Surface& picture, InkForm form);

}  // namespace image::testing
