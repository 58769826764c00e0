#pragma once
// The drawing core's update for the review page's editor, compiled to
// WebAssembly (trelvik_core_web): one photo, and the modified picture and
// the left and right results that trelvik-cli draws from it for an axis.
//
// Pixels are RGBA bytes, as a browser's canvas holds them, and every
// picture has the photo's size, x to the right and y downwards from the
// top-left pixel. The core stores a pixel as the number 0xFFRRGGBB; the
// bytes R, G, B, A read as a little-endian number give 0xAABBGGRR instead,
// red and blue exchanged. The drawing moves whole pixels and compares them
// with white only, both blind to the order of the channels, so the pictures
// are drawn straight from the RGBA bytes and come out as the RGBA bytes of
// trelvik-cli's pictures, with no conversion either way (the table test
// against the native core, tests/image/web/, holds it to that).
#include <cstdint>

#include "image/core/surface.h"

namespace image::web {

class Composer {
 public:
  // At most this many pixels: the photo and three pictures of 4 bytes each
  // stay within WebAssembly's 2 GiB.
  static constexpr std::int64_t kMaxPixels = std::int64_t{64} * 1024 * 1024;
  static bool SizeAllowed(std::int32_t width, std::int32_t height);

  Composer(std::int32_t width, std::int32_t height);

  // width * height * 4 bytes, RGBA; the caller writes the photo there.
  std::uint8_t* Photo();
  // Draws the modified picture and both results for the axis, as trelvik-cli
  // does: the angle in single precision, as the drawing settings take it.
  // Every pixel of the photo is made opaque first (A = 255), since the core
  // knows opaque pixels only.
  void Render(float angleDegrees, std::int32_t shift, bool fill);
  const std::uint8_t* Modified() const { return Bytes(modified_); }
  const std::uint8_t* Left() const { return Bytes(left_); }
  const std::uint8_t* Right() const { return Bytes(right_); }

 private:
  static const std::uint8_t* Bytes(const Surface& surface);

  Surface photo_;
  Surface modified_;
  Surface left_;
  Surface right_;
};

}  // namespace image::web
