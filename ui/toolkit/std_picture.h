#pragma once
// A decoded picture: kind, size in HiMetric and the handle of its bitmap.
#include <cstdint>
#include <memory>

#include "image/core/surface.h"
#include "ui/toolkit/bytes.h"
#include "ui/toolkit/gdi.h"

namespace toolkit {

class StdPicture {
 public:
  static constexpr std::int16_t kBitmap = 1;

  // Decodes a JPEG, taking it from the pictures decoded ahead when it is one
  // of them; a picture that does not decode is a run-time error. The bitmap's
  // handle lives in `gdi`.
  static std::shared_ptr<StdPicture> FromJpeg(Bytes bytes, std::shared_ptr<Gdi> gdi);
  StdPicture(image::Surface pixels, std::shared_ptr<Gdi> gdi);
  ~StdPicture();
  StdPicture(const StdPicture&) = delete;
  StdPicture& operator=(const StdPicture&) = delete;

  std::int16_t Type() const { return kBitmap; }
  std::int32_t Width() const { return widthHiMetric_; }
  std::int32_t Height() const { return heightHiMetric_; }
  HBITMAP Handle() const { return handle_; }
  const image::Surface& Pixels() const { return *pixels_; }

 private:
  std::shared_ptr<Gdi> gdi_;
  std::unique_ptr<image::Surface> pixels_;  // fixed address: the handle points at it
  std::int32_t widthHiMetric_ = 0;
  std::int32_t heightHiMetric_ = 0;
  HBITMAP handle_ = 0;
};

}  // namespace toolkit
