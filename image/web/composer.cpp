#include "image/web/composer.h"

#include <algorithm>

#include "image/core/update_pipeline.h"

namespace image::web {

bool Composer::SizeAllowed(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 && std::int64_t{width} * height <= kMaxPixels;
}

Composer::Composer(std::int32_t width, std::int32_t height)
    : photo_(width, height), modified_(width, height), left_(width, height), right_(width, height) {}

std::uint8_t* Composer::Photo() { return reinterpret_cast<std::uint8_t*>(photo_.Data()); }

const std::uint8_t* Composer::Bytes(const Surface& surface) {
  return reinterpret_cast<const std::uint8_t*>(surface.Data());
}

// trelvik-cli draws the modified picture once per axis and each half's
// result from it (DrawResult), with the same settings but the side.
void Composer::Render(float angleDegrees, std::int32_t shift, bool fill) {
  Pixel* const photo = photo_.Data();
  const std::ptrdiff_t count = photo_.Stride() * photo_.Height();
  std::for_each(photo, photo + count, [](Pixel& pixel) { pixel |= 0xFF000000u; });

  const UpdateSettings left{angleDegrees, shift, Side::Left, fill};
  PhotoInMemory stages(&photo_);
  PictureSize size;
  RunUpdate(stages, modified_, left_, left, size);
  DrawResult(modified_, right_, {angleDegrees, shift, Side::Right, fill}, size);
}

}  // namespace image::web
