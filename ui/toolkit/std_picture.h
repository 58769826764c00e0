#pragma once
// A decoded picture: kind, size in HiMetric and the handle of its bitmap.
#include <cstdint>
#include <memory>

#include "image/core/gdi.h"
#include "image/core/surface.h"
#include "ui/toolkit/bytes.h"

namespace toolkit {

class StdPicture {
 public:
  static constexpr std::int16_t kBitmap = 1;

  // Decodes a JPEG; a picture that does not decode is a run-time error.
  static std::shared_ptr<StdPicture> FromJpeg(Bytes bytes);
  explicit StdPicture(image::Surface pixels);
  ~StdPicture();
  StdPicture(const StdPicture&) = delete;
  StdPicture& operator=(const StdPicture&) = delete;

  std::int16_t Type() const { return kBitmap; }
  std::int32_t Width() const { return widthHiMetric_; }
  std::int32_t Height() const { return heightHiMetric_; }
  image::HBITMAP Handle() const { return handle_; }
  const image::Surface& Pixels() const { return *pixels_; }

 private:
  std::unique_ptr<image::Surface> pixels_;  // fixed address: the handle points at it
  std::int32_t widthHiMetric_ = 0;
  std::int32_t heightHiMetric_ = 0;
  image::HBITMAP handle_ = 0;
};

}  // namespace toolkit
