// Fuzz target: the decoding path every input file takes (format by signature,
// header and pixel limit, then libjpeg-turbo or libpng). Any bytes must give
// a picture or a CodecError, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/codecs/decode_image.h"

// Small enough that a forged header cannot make a run take the machine's memory.
constexpr std::uint64_t kFuzzPixelLimit = 4'000'000;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const image::Surface picture = image::DecodeImage(std::span(data, size), kFuzzPixelLimit);
    if (picture.Empty()) __builtin_trap();  // a decoded picture always has pixels
  } catch (const image::CodecError&) {
  }
  return 0;
}
