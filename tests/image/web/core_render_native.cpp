// The native twin of the WebAssembly core's Composer: draws the two results
// (and, when asked, the modified picture) of a raw RGBA photo the way
// trelvik-cli draws its left and right outputs, so that a test can hold the
// browser's pixels against the native core's.
//
//   trelvik_core_render_native IN.rgba WIDTH HEIGHT ANGLE SHIFT FILL
//                              OUT_LEFT.rgba OUT_RIGHT.rgba [OUT_MODIFIED.rgba]
//
// Raw files are rows of R, G, B, A bytes from the top; the alpha read is
// ignored and 255 written. FILL is 0/1 or false/true. The photo goes through
// the core's own colour type both ways (0xFFRRGGBB), as a decoded photo does,
// not the byte layout the WebAssembly build relies on.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/core/update_pipeline.h"
#include "tests/support/files.h"

namespace {

template <class Number>
Number Parsed(std::string_view text, std::string_view what) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    throw std::runtime_error("not a " + std::string(what) + ": " + std::string(text));
  }
  return value;
}

bool ParsedFill(std::string_view text) {
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  throw std::runtime_error("FILL is 0, 1, false or true, not " + std::string(text));
}

image::Surface FromRgba(const std::vector<std::uint8_t>& bytes, int width, int height) {
  if (bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    throw std::runtime_error("the photo holds " + std::to_string(bytes.size()) + " bytes, not WIDTH * HEIGHT * 4");
  }
  image::Surface photo(width, height);
  const std::uint8_t* in = bytes.data();
  for (int y = 0; y < height; ++y) {
    image::Pixel* row = photo.Row(y);
    for (int x = 0; x < width; ++x, in += 4) row[x] = image::ToPixel({in[0], in[1], in[2]});
  }
  return photo;
}

std::vector<std::uint8_t> ToRgba(const image::Surface& surface) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(surface.Width()) * static_cast<std::size_t>(surface.Height()) * 4);
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) {
      const image::Rgb colour = image::ToRgb(surface.Row(y)[x]);
      bytes.insert(bytes.end(), {colour.r, colour.g, colour.b, 255});
    }
  }
  return bytes;
}

// As trelvik-cli's whole-photo drawing does for each output: the axis's
// drawing settings with the output's side, the update run over the photo.
image::Surface Drawn(const image::Surface& photo, const image::Axis& axis, image::Side side, bool fill) {
  image::Surface modified(photo.Width(), photo.Height());
  image::Surface result(photo.Width(), photo.Height());
  image::RunUpdate(photo, modified, result, image::DrawingSettings(axis, side, fill));
  return side == image::Side::None ? modified : result;
}

int Run(int argc, char** argv) {
  if (argc != 9 && argc != 10) {
    std::fputs(
        "usage: trelvik_core_render_native IN.rgba WIDTH HEIGHT ANGLE SHIFT FILL OUT_LEFT.rgba "
        "OUT_RIGHT.rgba [OUT_MODIFIED.rgba]\n",
        stderr);
    return 2;
  }
  const int width = Parsed<int>(argv[2], "WIDTH");
  const int height = Parsed<int>(argv[3], "HEIGHT");
  if (width < 1 || height < 1) throw std::runtime_error("WIDTH and HEIGHT must be at least 1");
  const image::Axis axis{Parsed<double>(argv[4], "ANGLE"), Parsed<std::int32_t>(argv[5], "SHIFT")};
  const bool fill = ParsedFill(argv[6]);
  const image::Surface photo = FromRgba(image::testing::ReadBytes(argv[1]), width, height);

  image::testing::WriteBytes(argv[7], ToRgba(Drawn(photo, axis, image::Side::Left, fill)));
  image::testing::WriteBytes(argv[8], ToRgba(Drawn(photo, axis, image::Side::Right, fill)));
  if (argc == 10) image::testing::WriteBytes(argv[9], ToRgba(Drawn(photo, axis, image::Side::None, fill)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trelvik_core_render_native: %s\n", error.what());
    return 1;
  }
}
