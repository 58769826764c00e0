#pragma once
// Colours as the window layer speaks them, and their meeting with the pixel
// library's Rgb.
//
// A COLORREF is 0x00BBGGRR. Only a value with a zero top byte is a colour:
// CLR_INVALID is what a read outside a surface gives, and a system colour
// (0x800000nn) names an entry of the system table (system_colors.h).
#include <cstdint>
#include <optional>

#include "image/core/rgb.h"

namespace toolkit {

using COLORREF = std::uint32_t;

inline constexpr COLORREF kWhite = 0x00FFFFFF;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

constexpr bool IsColour(COLORREF c) { return (c >> 24) == 0; }

constexpr COLORREF ToColorref(image::Rgb c) { return RGB(c.r, c.g, c.b); }
// No colour (a read outside a surface) is CLR_INVALID.
constexpr COLORREF ToColorref(std::optional<image::Rgb> c) { return c ? ToColorref(*c) : CLR_INVALID; }

// The colour a COLORREF holds, or nothing for a value that is not a colour.
constexpr std::optional<image::Rgb> ToRgb(COLORREF c) {
  if (!IsColour(c)) return std::nullopt;
  return image::Rgb{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                    static_cast<std::uint8_t>(c >> 16)};
}

}  // namespace toolkit
