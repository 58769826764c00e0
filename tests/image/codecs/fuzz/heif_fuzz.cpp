// Fuzz target: decoding HEIF and AVIF files through libheif (box layout, grid, properties, Exif and colour boxes),
// straight to the format's decoder, limit checked from the header. Any bytes must give a picture or a CodecError, never
// a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/codecs/heif_decode.h"

// Small enough that a forged header cannot make a run take the machine's memory.
constexpr std::uint64_t kFuzzPixelLimit = 4'000'000;

// libheif 1.15's AV1 path loses the data buffer it made when dav1d refuses
// it (40 bytes per damaged AV1 image, in the library); that leak is not this
// code's and is left out of the reports (by the library's name: its frames
// have no names to match).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    image::PhotoMetadata metadata;
    const image::Surface picture = image::DecodeHeif(std::span(data, size), kFuzzPixelLimit, metadata);
    if (picture.Empty()) __builtin_trap();  // a decoded picture always has pixels
  } catch (const image::CodecError&) {
  }
  return 0;
}
