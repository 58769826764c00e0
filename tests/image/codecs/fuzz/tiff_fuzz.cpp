// Fuzz target: decoding TIFF files through libtiff (directories, strips, tiles, sample forms, tags), straight to the
// format's decoder, limit checked from the header. Any bytes must give a picture or a CodecError, never a crash, a hang
// or a leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/codecs/tiff_decode.h"

// Small enough that a forged header cannot make a run take the machine's memory.
constexpr std::uint64_t kFuzzPixelLimit = 4'000'000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    image::PhotoMetadata metadata;
    const image::Surface picture = image::DecodeTiff(std::span(data, size), kFuzzPixelLimit, metadata);
    if (picture.Empty()) __builtin_trap();  // a decoded picture always has pixels
  } catch (const image::CodecError&) {
  }
  return 0;
}
