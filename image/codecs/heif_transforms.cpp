#include "image/codecs/heif_transforms.h"

#include <cmath>
#include <utility>

#include "image/codecs/codec_error.h"
#include "image/codecs/exif_orientation.h"

namespace image {
namespace {

// Numerators and denominators are 32-bit: a long double holds them and
// their sums exactly enough for whole-pixel rounding.
long double Value(const std::int64_t (&fraction)[2]) {
  return static_cast<long double>(fraction[0]) / static_cast<long double>(fraction[1]);
}

// The turn for viewing that undoes a stored one: a picture to be turned a
// quarter anticlockwise is stored as the tag's TurnedLeft describes.
constexpr Orientation kQuarterTurns[] = {Orientation::Upright, Orientation::TurnedLeft, Orientation::Turned180,
                                         Orientation::TurnedRight};

}  // namespace

std::optional<PixelRect> CleanAperture(const HeifTransform& crop, int width, int height) {
  if (crop.width[1] == 0 || crop.height[1] == 0 || crop.horizontal[1] == 0 || crop.vertical[1] == 0) {
    return std::nullopt;
  }
  const long double sideX = std::round(Value(crop.width)), sideY = std::round(Value(crop.height));
  const long double left = std::floor(Value(crop.horizontal) + (width - Value(crop.width)) / 2);
  const long double top = std::floor(Value(crop.vertical) + (height - Value(crop.height)) / 2);
  if (sideX < 1 || sideY < 1 || left < 0 || top < 0 || left + sideX > width || top + sideY > height) {
    return std::nullopt;
  }
  return PixelRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(sideX), static_cast<int>(sideY)};
}

Surface ApplyHeifTransforms(Surface stored, std::span<const HeifTransform> transforms) {
  Surface picture = std::move(stored);
  for (const HeifTransform& t : transforms) {
    switch (t.kind) {
      case HeifTransform::Kind::Crop: {
        const std::optional<PixelRect> rect = CleanAperture(t, picture.Width(), picture.Height());
        if (!rect) throw CodecError("cannot decode HEIF: its clean aperture (clap) lies outside the picture");
        picture = Crop(picture, *rect);
        break;
      }
      case HeifTransform::Kind::Rotate:
        picture = ApplyOrientation(std::move(picture), kQuarterTurns[t.quarterTurns & 3]);
        break;
      case HeifTransform::Kind::Mirror:
        picture = ApplyOrientation(std::move(picture),
                                   t.topToBottom ? Orientation::MirroredTopBottom : Orientation::MirroredLeftRight);
        break;
    }
  }
  return picture;
}

}  // namespace image
