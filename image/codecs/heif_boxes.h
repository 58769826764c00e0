#pragma once
// What libheif (1.15) does not tell about a HEIF file, read from its boxes
// (ISO base media file format: each box a 32-bit size, a four-letter type,
// its content).
#include <cstdint>
#include <span>

namespace image {

// How the primary image's chroma is coded, as its hvcC or av1C says.
enum class CodedChroma { Unknown, Monochrome, Yuv420, Yuv422, Yuv444 };

struct HeifLayout {
  // The primary item has a rotation (irot) or mirror (imir) property, which
  // libheif applies: an EXIF orientation must then not turn it again.
  bool primaryTransformed = false;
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
  CodedChroma codedChroma = CodedChroma::Unknown;
};

// Never fails: what cannot be read counts as absent.
HeifLayout ReadHeifLayout(std::span<const std::uint8_t> file);

}  // namespace image
