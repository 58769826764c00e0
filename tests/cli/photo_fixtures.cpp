/*
 * Supplies the command-line tests with pictures: photos decoded from the test data folder, the
 * built-in source photo from the assets, and generated images. LoadPhoto prefers a JPEG of the
 * given name and falls back to the PNG. CoordinatePhoto writes each pixel's position into its
 * colour, so a moved or turned pixel can be traced. SymmetricComposite copies a photo's left part,
 * mirrored, onto its right.
 */
#include "tests/cli/photo_fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "assets/assets.h"
#include "image/codecs/decode_image.h"

namespace cli_test {

std::filesystem::path DataDir() { return TRELVIK_CLI_TEST_DATA; }

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

image::Surface LoadPhoto(const std::string& name) {
  // A limit of 2^40 pixels, so no test photo is refused for its size.
  constexpr std::uint64_t kAnySize = std::uint64_t{1} << 40;
  if (name == "source_photo") return image::DecodeImage(assets::SourcePhoto(), kAnySize);
  // PNG unless the data folder holds it as a JPEG.
  const std::filesystem::path jpeg = DataDir() / (name + ".jpg");
  if (std::filesystem::exists(jpeg)) return image::DecodeImage(ReadBytes(jpeg), kAnySize);
  return image::DecodeImage(ReadBytes(DataDir() / (name + ".png")), kAnySize);
}

image::Surface CoordinatePhoto(int width, int height) {
  image::Surface photo(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
      // Example: x = 300, y = 5 gives red 44, green 5 and blue 1, because the high bits of 300 are
      // 1 and those of 5 are 0.
      photo.SetPixel(x, y, image::RGB(ux & 0xFFu, uy & 0xFFu, ((ux >> 8) & 0xFu) | (((uy >> 8) & 0xFu) << 4)));
    }
  }
  return photo;
}

image::Surface SymmetricComposite(const image::Surface& photo) {
  image::Surface composite = photo;
  const int w = photo.Width();
  for (int y = 0; y < photo.Height(); ++y) {
    image::Pixel* row = composite.Row(y);
    for (int x = 0; x < w; ++x) {
      // The source column w - x is always left of the middle and never written, so copying in
      // place is sound. For w = 6, columns 4 and 5 take columns 2 and 1, while column 3 (2 * 3 is
      // not above 6) stays.
      if (2 * x > w) row[x] = row[w - x];
    }
  }
  return composite;
}

}  // namespace cli_test
