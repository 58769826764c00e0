#pragma once
// Colours as the drawing operations speak them, and as the surfaces keep them.
//
// A COLORREF is 0x00BBGGRR. Surfaces store pixels as 0xFFRRGGBB instead, the
// layout the screen takes without conversion (and libjpeg writes directly), so
// white is all ones in memory. The two meet only at GetPixel/SetPixel.
#include <cstdint>

namespace image {

using COLORREF = std::uint32_t;
using Pixel = std::uint32_t;  // a surface's stored value, 0xFFRRGGBB

inline constexpr COLORREF kWhite = 0x00FFFFFF;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr Pixel kWhitePixel = 0xFFFFFFFF;

constexpr Pixel ToPixel(COLORREF c) { return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
constexpr COLORREF ToColorref(Pixel p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }
// Only a value with a zero top byte is a colour; anything else (CLR_INVALID in
// practice) written to a pixel leaves the pixel as it was.
constexpr bool IsColour(COLORREF c) { return (c >> 24) == 0; }

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

}  // namespace image
