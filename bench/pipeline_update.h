#pragma once
// One update of the main window's pictures, the same sequence the window runs,
// shared by the comparison benchmark and the instruction-count driver.
#include <cstdint>

#include "assets/assets.h"
#include "image/core/fill.h"
#include "image/codecs/jpeg_decode.h"
#include "image/core/mirror.h"
#include "image/core/plg_blt.h"
#include "image/core/rotate.h"
#include "image/core/surface.h"

namespace trelvik::bench {

inline constexpr int kPicWidth = 371;
inline constexpr int kPicHeight = 468;

inline image::Surface BuiltInPhoto() { return image::DecodeJpeg(assets::SourcePhoto()); }

// The three blit corners (upper-left, upper-right, lower-left) for the photo
// turned by `angle` and slid by `shift`.
inline image::RotationPoints CornersFor(const image::Surface& photo, float angle, std::int32_t shift) {
  return image::ComputeRotationPoints(static_cast<float>(photo.Width()) / 2.0f,
                                      static_cast<float>(photo.Height()) / 2.0f, shift, 0, angle);
}

struct UpdateSurfaces {
  image::Surface pic1{kPicWidth, kPicHeight};
  image::Surface pic2{kPicWidth, kPicHeight};
};

// Points are computed inside on purpose: the window recomputes them each time.
inline void RunUpdate(const image::Surface& photo, UpdateSurfaces& s, float angle, std::int32_t shift,
                      bool fill) {
  s.pic1.Fill(image::kWhite);
  const image::RotationPoints points = CornersFor(photo, angle, shift);
  image::PlgBltSurface(s.pic1, &points[2], photo, 0, 0, photo.Width(), photo.Height());
  s.pic2.Fill(image::kWhite);
  image::MirrorHalf(s.pic1, s.pic2, photo.Width(), photo.Height(), image::Side::Right);
  if (fill) image::FillBackground(s.pic2, photo.Width(), photo.Height());
}

}  // namespace trelvik::bench
