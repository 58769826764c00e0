#include "image/codecs/png_codec.h"

#include <png.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

namespace image {
namespace {

// The simplified interface allocates behind `opaque`; freeing is safe in any
// state, so one guard covers every way out.
class PngImage {
 public:
  PngImage() {
    image_.version = PNG_IMAGE_VERSION;
    image_.opaque = nullptr;
  }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  ~PngImage() { png_image_free(&image_); }

  png_image& Get() { return image_; }
  std::string Message() const { return image_.message; }

 private:
  png_image image_{};
};

// libpng reserves (and clears) a text chunk's whole declared length before
// it reads the chunk, so a file of a kilobyte claiming 1.7 GB of text takes
// that much memory before the read fails. Every chunk before the pixel data
// must be read to reach them, so one that runs past the end of the data
// fails anyway and is refused here first; chunks after the pixel data are
// never read and may be cut off.
void CheckChunksBeforePixels(std::span<const std::uint8_t> data) {
  constexpr std::size_t kSignature = 8;
  constexpr std::size_t kFrame = 12;  // length, type and CRC around the chunk data
  std::size_t at = kSignature;
  while (data.size() >= at + kFrame) {
    const std::uint8_t* const p = data.data() + at;
    const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
    if (std::memcmp(p + 4, "IDAT", 4) == 0) return;
    if (length > data.size() - at - kFrame) {
      throw CodecError("cannot decode PNG: a chunk is longer than the rest of the file");
    }
    at += kFrame + length;
  }
}

void BeginRead(PngImage& png, std::span<const std::uint8_t> data) {
  if (data.empty()) throw CodecError("cannot decode PNG: no data");
  CheckChunksBeforePixels(data);
  if (png_image_begin_read_from_memory(&png.Get(), data.data(), data.size()) == 0) {
    throw CodecError("cannot decode PNG: " + png.Message());
  }
}

// Surfaces hold 0xFFRRGGBB words; this is their byte order in memory.
constexpr png_uint_32 kPixelFormat = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// Straight (not premultiplied) alpha over white, per channel, rounded.
Pixel OverWhite(Pixel p) {
  const std::uint32_t alpha = p >> 24;
  if (alpha == 0xFF) return p;
  const auto blend = [alpha](std::uint32_t channel) { return (channel * alpha + 0xFF * (0xFF - alpha) + 127) / 0xFF; };
  return 0xFF000000u | blend((p >> 16) & 0xFF) << 16 | blend((p >> 8) & 0xFF) << 8 | blend(p & 0xFF);
}

}  // namespace

PngInfo ReadPngInfo(std::span<const std::uint8_t> data) {
  PngImage png;
  BeginRead(png, data);
  return {static_cast<int>(png.Get().width), static_cast<int>(png.Get().height)};
}

Surface DecodePng(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
  PngImage png;
  BeginRead(png, data);
  png_image& image = png.Get();
  CheckPixelLimit(image.width, image.height, maxPixels);
  // A row of 4-byte pixels must also fit libpng's signed stride.
  if (image.width > std::numeric_limits<png_int_32>::max() / 4) {
    throw CodecError("cannot decode PNG: rows of " + std::to_string(image.width) + " pixels are too long");
  }
  image.format = kPixelFormat;
  Surface surface = Surface::ForOverwrite(static_cast<int>(image.width), static_cast<int>(image.height));
  const auto rowStride = static_cast<png_int_32>(image.width * 4);  // in bytes of one channel
  if (png_image_finish_read(&image, nullptr, surface.Data(), rowStride, nullptr) == 0) {
    throw CodecError("cannot decode PNG: " + png.Message());
  }
  for (int y = 0; y < surface.Height(); ++y) {
    Pixel* row = surface.Row(y);
    for (int x = 0; x < surface.Width(); ++x) row[x] = OverWhite(row[x]);
  }
  return surface;
}

}  // namespace image
