#pragma once
// The pictures and fonts compiled into the program. Nothing is read from disk.
#include <cstdint>
#include <span>

namespace assets {

using Bytes = std::span<const std::uint8_t>;

// The source photo: 371 x 468, baseline JPEG.
Bytes SourcePhoto();
// The five slideshow samples, index 0 to 4.
Bytes DemoPicture(int index);
inline constexpr int kDemoPictureCount = 5;

// Fonts registered under the family names the windows use.
Bytes FontTahoma();
Bytes FontHaettenschweiler();

}  // namespace assets
