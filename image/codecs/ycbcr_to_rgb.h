#pragma once
// Colour from the planes HEVC and AV1 pictures are decoded into: luma (Y)
// and two chroma planes (Cb, Cr) of the full size (4:4:4), half the width
// (4:2:2) or half each side (4:2:0), or luma alone (monochrome), 8 bits a
// sample, turned into 0xAARRGGBB by the matrix the file's colour
// description names (ITU-T H.273 MatrixCoefficients), chroma taken from the
// nearest sample as libheif takes it.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/core/surface.h"

namespace image {

struct YcbcrPlanes {
  const std::uint8_t* y = nullptr;
  const std::uint8_t* cb = nullptr;  // null for a monochrome picture
  const std::uint8_t* cr = nullptr;
  const std::uint8_t* alpha = nullptr;                                      // null when opaque
  std::ptrdiff_t yStride = 0, cbStride = 0, crStride = 0, alphaStride = 0;  // in bytes
  int chromaShiftX = 0;                                                     // 1 for 4:2:2 and 4:2:0
  int chromaShiftY = 0;                                                     // 1 for 4:2:0
};

// Fixed-point factors, 16 fractional bits.
struct YcbcrMatrix {
  bool identity = false;  // code 0: the planes hold G, B and R
  std::int32_t lumaScale = 1 << 16, lumaOffset = 0, chromaScale = 1 << 16;
  std::int32_t crToRed = 0, cbToGreen = 0, crToGreen = 0, cbToBlue = 0;
};

// The matrix for a code point (1 BT.709, 4 FCC, 5 and 6 BT.601, 7 SMPTE 240,
// 9 and 10 BT.2020, 0 identity; 2, unspecified, as BT.601) in full or
// limited (16-235) range; nothing for the others.
std::optional<YcbcrMatrix> MatrixFor(int matrixCoefficients, bool fullRange);

// Writes every pixel of `out`, whose size is the luma plane's.
void YcbcrToSurface(const YcbcrPlanes& planes, const YcbcrMatrix& matrix, Surface& out);

}  // namespace image
