// Fuzz target: the decoding path every input file takes (format by signature,
// header and pixel limit, then libjpeg-turbo or libpng), and JPEG and PNG
// read in bands of rows as a plain batch reads them. Any bytes must give a
// picture or a CodecError, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/png_codec.h"

// Small enough that a forged header cannot make a run take the machine's memory.
constexpr std::uint64_t kFuzzPixelLimit = 4'000'000;

namespace {

// Bands of a few rows, so that a band ends inside the picture and at its end.
constexpr int kBandRows = 7;

// Whether every row came (a damaged JPEG may end early, as a batch then says).
template <typename Reader>
bool ReadEveryBand(Reader& reader) {
  image::Surface band = image::Surface::ForOverwrite(reader.Width(), kBandRows);
  for (int rows = 0; rows < reader.Height();) {
    const int read = reader.ReadRows(band);
    if (read <= 0) return false;
    rows += read;
  }
  return true;
}

void ReadInBands(std::span<const std::uint8_t> bytes) {
  image::PhotoMetadata metadata;
  if (image::SniffFormat(bytes) == image::ImageFormat::Png) {
    image::PngRowReader reader(bytes, kFuzzPixelLimit, metadata);
    if (reader.Banded() && ReadEveryBand(reader)) reader.Finish(metadata);
  } else if (image::SniffFormat(bytes) == image::ImageFormat::Jpeg) {
    image::JpegReader reader(bytes, kFuzzPixelLimit, &metadata);
    ReadEveryBand(reader);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const image::Surface picture = image::DecodeImage(std::span(data, size), kFuzzPixelLimit);
    if (picture.Empty()) __builtin_trap();  // a decoded picture always has pixels
  } catch (const image::CodecError&) {
  }
  try {
    ReadInBands(std::span(data, size));
  } catch (const image::CodecError&) {
  }
  return 0;
}
