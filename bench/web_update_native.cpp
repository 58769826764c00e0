// The native side of bench/web_update.sh: the update the review page's
// editor runs in WebAssembly (image/web Composer::Render: the modified
// picture and both results), run natively on the same pixels.
//
//   trelvik_web_update_native decode PHOTO MAX_SIDE OUT.rgba
//       decodes PHOTO upright, reduces it to fit MAX_SIDE (0: full size),
//       writes its RGBA bytes and prints "WIDTH HEIGHT"
//   trelvik_web_update_native time IN.rgba WIDTH HEIGHT ANGLE SHIFT FILL COUNT
//       runs COUNT updates after two unmeasured ones and prints each one's
//       milliseconds on one line
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/codecs/decode_image.h"
#include "image/core/thumbnail.h"
#include "image/core/update_pipeline.h"

namespace {

std::vector<std::uint8_t> ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

int Decode(const char* photoPath, int maxSide, const char* outPath) {
  const std::vector<std::uint8_t> bytes = ReadBytes(photoPath);
  image::Surface photo = image::DecodePhoto(bytes, std::uint64_t{1} << 30).surface;
  if (maxSide > 0) photo = image::Thumbnail(photo, maxSide);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(photo.Width()) * static_cast<std::size_t>(photo.Height()) * 4);
  for (int y = 0; y < photo.Height(); ++y) {
    for (int x = 0; x < photo.Width(); ++x) {
      const image::Rgb colour = image::ToRgb(photo.Row(y)[x]);
      rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
    }
  }
  WriteBytes(outPath, rgba);
  std::printf("%d %d\n", photo.Width(), photo.Height());
  return 0;
}

image::Surface FromRgba(const std::vector<std::uint8_t>& bytes, int width, int height) {
  if (bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    throw std::runtime_error("the photo is not WIDTH * HEIGHT * 4 bytes");
  }
  image::Surface photo(width, height);
  const std::uint8_t* in = bytes.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, in += 4) photo.Row(y)[x] = image::ToPixel({in[0], in[1], in[2]});
  }
  return photo;
}

// The same steps as the WebAssembly build's render, less its pass that makes
// the photo opaque (a decoded photo is).
int Time(char** argv) {
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  const image::Surface photo = FromRgba(ReadBytes(argv[2]), width, height);
  const float angle = std::strtof(argv[5], nullptr);
  const auto shift = static_cast<std::int32_t>(std::strtol(argv[6], nullptr, 10));
  const bool fill = std::string_view(argv[7]) == "1";
  const long count = std::strtol(argv[8], nullptr, 10);
  image::Surface modified(width, height), left(width, height), right(width, height);
  std::vector<double> milliseconds;
  for (long i = -2; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    image::PhotoInMemory stages(&photo);
    image::PictureSize size;
    image::RunUpdate(stages, modified, left, {angle, shift, image::Side::Left, fill}, size);
    image::DrawResult(modified, right, {angle, shift, image::Side::Right, fill}, size);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (i >= 0) milliseconds.push_back(took.count());
  }
  for (const double ms : milliseconds) std::printf("%.4f ", ms);
  // A pixel of each result keeps the work from being optimised away.
  std::printf("\n# %08x %08x\n", static_cast<unsigned>(left.Row(height / 2)[width / 3]),
              static_cast<unsigned>(right.Row(height / 2)[width / 3]));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "decode" && argc == 5) return Decode(argv[2], std::atoi(argv[3]), argv[4]);
    if (mode == "time" && argc == 9) return Time(argv);
    std::fputs(
        "usage: trelvik_web_update_native decode PHOTO MAX_SIDE OUT.rgba\n"
        "       trelvik_web_update_native time IN.rgba WIDTH HEIGHT ANGLE SHIFT FILL COUNT\n",
        stderr);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trelvik_web_update_native: %s\n", error.what());
    return 1;
  }
}
