#pragma once
// What libheif (1.15) does not tell about a HEIF file, read from its boxes
// (ISO base media file format: each box a 32-bit size, a four-letter type,
// its content).
#include <cstdint>
#include <span>
#include <vector>

namespace image {

// How the primary image's chroma is coded, as its hvcC or av1C says.
enum class CodedChroma { Unknown, Monochrome, Yuv420, Yuv422, Yuv444 };

// A property that changes the primary's geometry, applied after decoding:
// a clean aperture (clap) crops, a rotation (irot) turns, a mirror (imir)
// flips.
struct HeifTransform {
  enum class Kind { Crop, Rotate, Mirror };
  Kind kind = Kind::Rotate;
  int quarterTurns = 0;      // Rotate: anticlockwise, 0 to 3
  bool topToBottom = false;  // Mirror: upside down (imir axis 0), else left to right (1)
  // Crop: the clean aperture's width, height and its centre's offsets from
  // the picture's centre, each a fraction (numerator, denominator).
  std::int64_t width[2]{}, height[2]{}, horizontal[2]{}, vertical[2]{};
  bool operator==(const HeifTransform&) const = default;
};

struct HeifLayout {
  // The primary item has a rotation (irot) or mirror (imir) property, which
  // libheif applies: an EXIF orientation must then not turn it again.
  bool primaryTransformed = false;
  // The primary's clap, irot and imir properties in the order its ipma
  // lists them, which is the order they apply in.
  std::vector<HeifTransform> transforms;
  // A 'moov' box: the file holds an image sequence (a track) besides its
  // still images.
  bool sequence = false;
  // The largest picture the HEVC parameter sets (hvcC) of the primary item
  // and its grid tiles or overlay inputs code, in pixels; 0 when there are
  // none. libheif (1.15) hands them to the decoder without comparing them
  // with the size the image declares, so a forged one would reserve
  // gigabytes.
  std::uint64_t largestCodedPixels = 0;
  // The size a grid's or an overlay's own description gives the primary's
  // canvas, in pixels (0 for other images): libheif reserves it as it stands,
  // whatever size the image declares.
  std::uint64_t canvasPixels = 0;
  // The primary is a grid or overlay whose description could not be read
  // here, or is derived from an item that is not a coded picture: libheif
  // may reserve a canvas this reader does not see, or abort, so the file is
  // refused.
  bool canvasUnreadable = false;
  // More than one meta box at the file's top level, which the format
  // forbids: libheif (1.15) then takes some of its boxes from one and some
  // from another (a later iloc over the first idat), so what this reader
  // sees of the first is not what libheif decodes; the file is refused.
  bool metaTwice = false;
  CodedChroma codedChroma = CodedChroma::Unknown;
};

// Never fails: what cannot be read counts as absent.
HeifLayout ReadHeifLayout(std::span<const std::uint8_t> file);

}  // namespace image
