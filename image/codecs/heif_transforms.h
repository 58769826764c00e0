#pragma once
// A HEIF picture's geometry properties (clap, irot, imir) applied to the
// picture as stored, once it is in RGB, in the order the file lists them.
// Coordinates are the stored picture's pixels, x to the right and y down
// from the top-left pixel; each step works on the previous step's result.
#include <optional>
#include <span>

#include "image/codecs/heif_boxes.h"
#include "image/core/crop.h"
#include "image/core/surface.h"

namespace image {

// The clean aperture of a width x height picture: centred on the picture's
// centre moved by the offsets, its left and top edges rounded down, its
// sides rounded to the nearest pixel. Nothing when it is empty, reaches
// outside the picture or has a zero denominator.
std::optional<PixelRect> CleanAperture(const HeifTransform& crop, int width, int height);

// Throws CodecError for a clean aperture CleanAperture refuses.
Surface ApplyHeifTransforms(Surface stored, std::span<const HeifTransform> transforms);

}  // namespace image
