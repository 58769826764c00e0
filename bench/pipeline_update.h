#pragma once
// One update of the main window's pictures through the pipeline every caller
// uses, shared by the comparison benchmark and the instruction-count driver.
#include <cstdint>

#include "assets/assets.h"
#include "image/codecs/jpeg_decode.h"
#include "image/core/surface.h"
#include "image/core/update_pipeline.h"

namespace trelvik::bench {

inline constexpr int kPicWidth = 371;
inline constexpr int kPicHeight = 468;

inline image::Surface BuiltInPhoto() { return image::DecodeJpeg(assets::SourcePhoto()); }

// The three blit corners (upper-left, upper-right, lower-left) for the photo
// turned by `angle` and slid by `shift`.
inline image::RotationPoints CornersFor(const image::Surface& photo, float angle, std::int32_t shift) {
  return image::TurnCorners({photo.Width(), photo.Height()}, shift, 0, angle);
}

struct UpdateSurfaces {
  image::Surface pic1{kPicWidth, kPicHeight};
  image::Surface pic2{kPicWidth, kPicHeight};
};

// Points are computed inside on purpose: the window recomputes them each time.
inline void RunUpdate(const image::Surface& photo, UpdateSurfaces& s, float angle, std::int32_t shift, bool fill) {
  image::RunUpdate(photo, s.pic1, s.pic2, {angle, shift, image::Side::Right, fill});
}

}  // namespace trelvik::bench
