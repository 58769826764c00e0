#pragma once
// The size check every decoder makes from a picture's header, before any pixel
// memory is reserved, so a forged header cannot make it reserve gigabytes.
#include <cstdint>

namespace image {

// Far beyond any picture the program carries, and small enough that a forged
// header cannot make a decoder reserve gigabytes before its first row fails.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 26;

// Throws CodecError when the picture has no pixels, more than maxPixels, or a
// side too long for a surface.
void CheckPixelLimit(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels);

}  // namespace image
