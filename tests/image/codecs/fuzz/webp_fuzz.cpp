// Fuzz target: decoding WebP files through libwebp (chunks, still, animated, alpha, EXIF and ICCP), straight to the
// format's decoder, limit checked from the header. Any bytes must give a picture or a CodecError, never a crash, a hang
// or a leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/codecs/webp_codec.h"

// Small enough that a forged header cannot make a run take the machine's memory.
constexpr std::uint64_t kFuzzPixelLimit = 4'000'000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    image::PhotoMetadata metadata;
    const image::Surface picture = image::DecodeWebp(std::span(data, size), kFuzzPixelLimit, metadata);
    if (picture.Empty()) __builtin_trap();  // a decoded picture always has pixels
  } catch (const image::CodecError&) {
  }
  return 0;
}
