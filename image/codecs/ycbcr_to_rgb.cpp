#include "image/codecs/ycbcr_to_rgb.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace image {
namespace {

constexpr double kOne = 1 << 16;

std::int32_t Fixed(double value) { return static_cast<std::int32_t>(std::lround(value * kOne)); }

}  // namespace

std::optional<YcbcrMatrix> MatrixFor(int matrixCoefficients, bool fullRange) {
  YcbcrMatrix m;
  if (!fullRange) {
    m.lumaScale = Fixed(255.0 / 219.0);
    m.lumaOffset = 16;
    m.chromaScale = Fixed(255.0 / 224.0);
  }
  if (matrixCoefficients == 0) {
    m.identity = true;
    return m;
  }
  double kr = 0, kb = 0;
  switch (matrixCoefficients) {
    case 1: kr = 0.2126, kb = 0.0722; break;
    case 2:
    case 5:
    case 6: kr = 0.299, kb = 0.114; break;
    case 4: kr = 0.30, kb = 0.11; break;
    case 7: kr = 0.212, kb = 0.087; break;
    case 9:
    case 10: kr = 0.2627, kb = 0.0593; break;
    default: return std::nullopt;
  }
  const double kg = 1 - kr - kb;
  m.crToRed = Fixed(2 * (1 - kr));
  m.cbToBlue = Fixed(2 * (1 - kb));
  m.cbToGreen = Fixed(-2 * kb * (1 - kb) / kg);
  m.crToGreen = Fixed(-2 * kr * (1 - kr) / kg);
  return m;
}

namespace {

inline std::uint32_t Channel(std::int32_t fixed) { return static_cast<std::uint32_t>(std::clamp(fixed >> 16, 0, 255)); }

// One row of chroma at the luma's width: each sample repeated for the
// pixels it covers, so that the conversion below is a plain loop the
// compiler turns into vector instructions.
const std::uint8_t* FullWidth(const std::uint8_t* chroma, int shift, int width, std::vector<std::uint8_t>& row) {
  if (shift == 0) return chroma;
  std::uint8_t* const out = row.data();
  for (int c = 0; c < width / 2; ++c) out[2 * c] = out[2 * c + 1] = chroma[c];
  if (width % 2 != 0) out[width - 1] = chroma[width / 2];
  return row.data();
}

// 32-bit products in vectors want SSE4.1 or AVX2; x86-64's baseline has
// neither, so the loop is also built for AVX2, taken where the processor
// has it.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, const YcbcrMatrix& m,
                int width, Pixel* out) {
  for (int x = 0; x < width; ++x) {
    const std::int32_t y = (luma[x] - m.lumaOffset) * m.lumaScale + (1 << 15);  // rounding folded in
    // Chroma scaled to 4 fractional bits, so that its products fit 32 bits
    // (an error below a tenth of a level).
    const std::int32_t u = ((cb[x] - 128) * m.chromaScale) >> 12;
    const std::int32_t v = ((cr[x] - 128) * m.chromaScale) >> 12;
    out[x] = 0xFF000000u | Channel(y + ((v * m.crToRed) >> 4)) << 16 |
             Channel(y + ((u * m.cbToGreen + v * m.crToGreen) >> 4)) << 8 | Channel(y + ((u * m.cbToBlue) >> 4));
  }
}

}  // namespace

void YcbcrToSurface(const YcbcrPlanes& p, const YcbcrMatrix& m, Surface& out) {
  const int width = out.Width();
  std::vector<std::uint8_t> cbRow(static_cast<std::size_t>(width)), crRow(static_cast<std::size_t>(width));
  for (int row = 0; row < out.Height(); ++row) {
    const std::uint8_t* const luma = p.y + p.yStride * row;
    Pixel* const pixels = out.Row(row);
    if (p.cb == nullptr) {
      for (int x = 0; x < width; ++x) {
        pixels[x] = 0xFF000000u | Channel((luma[x] - m.lumaOffset) * m.lumaScale + (1 << 15)) * 0x010101u;
      }
    } else {
      const std::uint8_t* const cb =
          FullWidth(p.cb + p.cbStride * (row >> p.chromaShiftY), p.chromaShiftX, width, cbRow);
      const std::uint8_t* const cr =
          FullWidth(p.cr + p.crStride * (row >> p.chromaShiftY), p.chromaShiftX, width, crRow);
      if (m.identity) {
        // Each plane a colour, scaled alike.
        const auto scaled = [&m](int sample) { return Channel((sample - m.lumaOffset) * m.lumaScale + (1 << 15)); };
        for (int x = 0; x < width; ++x)
          pixels[x] = 0xFF000000u | scaled(cr[x]) << 16 | scaled(luma[x]) << 8 | scaled(cb[x]);
      } else {
        ConvertRow(luma, cb, cr, m, width, pixels);
      }
    }
    if (p.alpha != nullptr) {
      const std::uint8_t* const alpha = p.alpha + p.alphaStride * row;
      for (int x = 0; x < width; ++x) pixels[x] = (pixels[x] & 0xFFFFFFu) | Pixel{alpha[x]} << 24;
    }
  }
}

}  // namespace image
