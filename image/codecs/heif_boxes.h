#pragma once
// What libheif (1.15) does not tell about a HEIF file, read from its boxes
// (ISO base media file format: each box a 32-bit size, a four-letter type,
// its content).
#include <cstdint>
#include <span>

namespace image {

struct HeifLayout {
  // The primary item has a rotation (irot) or mirror (imir) property, which
  // libheif applies: an EXIF orientation must then not turn it again.
  bool primaryTransformed = false;
  // A 'moov' box: the file holds an image sequence (a track) besides its
  // still images.
  bool sequence = false;
};

// Never fails: what cannot be read counts as absent.
HeifLayout ReadHeifLayout(std::span<const std::uint8_t> file);

}  // namespace image
