/*
 * Builds a StdPicture from JPEG bytes, using a prefetched decode when there is one. A codec
 * failure becomes run-time error 481. The constructor stores the pixels at a fixed address,
 * derives the HiMetric size, and registers a bitmap handle in the shared Gdi. The destructor
 * releases that handle.
 */
#include "ui/toolkit/std_picture.h"

#include "image/codecs/jpeg_decode.h"
#include "image/core/units.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/runtime_error.h"

namespace toolkit {

std::shared_ptr<StdPicture> StdPicture::FromJpeg(Bytes bytes, std::shared_ptr<Gdi> gdi) {
  try {
    // Prefetched bytes are taken from the application's decoded pictures. Any other bytes are
    // decoded here on the calling thread.
    if (std::optional<image::Surface> ahead = App().TakeDecodedAhead(bytes)) {
      return std::make_shared<StdPicture>(std::move(*ahead), std::move(gdi));
    }
    return std::make_shared<StdPicture>(image::DecodeJpeg(bytes), std::move(gdi));
  } catch (const image::CodecError& error) {
    throw RuntimeError(481, std::string("Invalid picture: ") + error.what());
  }
}

// The initialisers follow declaration order: pixels_ is built before the sizes and the handle,
// which read it.
StdPicture::StdPicture(image::Surface pixels, std::shared_ptr<Gdi> gdi)
    : gdi_(std::move(gdi)),
      pixels_(std::make_unique<image::Surface>(std::move(pixels))),
      widthHiMetric_(image::PixelsToHiMetric(pixels_->Width())),
      heightHiMetric_(image::PixelsToHiMetric(pixels_->Height())),
      handle_(gdi_->CreateBitmap(*pixels_)) {}

StdPicture::~StdPicture() { gdi_->Release(handle_); }

}  // namespace toolkit
