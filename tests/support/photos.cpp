/*
 * Makes and loads the pictures tests draw on: position-coded and random synthetic photos built
 * pixel by pixel, photos decoded from disk or the built-in asset, and a copy made symmetric by the
 * half mirroring's column pairing.
 */
#include "tests/support/photos.h"

#include <algorithm>

#include "assets/assets.h"
#include "image/codecs/decode_image.h"
#include "tests/support/files.h"

namespace image::testing {

// (300, 5) gives red 44, green 5 and blue 1: the uint8 casts keep x and y mod 256, and blue packs
// the next four bits of each.
Rgb CoordinateColour(int x, int y) {
  const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
  return {static_cast<std::uint8_t>(ux), static_cast<std::uint8_t>(uy),
          static_cast<std::uint8_t>(((ux >> 8) & 0xFu) | (((uy >> 8) & 0xFu) << 4))};
}

Surface CoordinatePhoto(int width, int height) {
  Surface photo(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) photo.SetPixel(x, y, CoordinateColour(x, y));
  }
  return photo;
}

Surface NoisePhoto(int width, int height, std::mt19937& random, const NoiseOptions& options) {
  static constexpr Rgb kNearWhite[] = {{255, 255, 254}, {255, 254, 255}, {254, 255, 255}, {254, 254, 254}};
  std::uniform_real_distribution<double> share(0.0, 1.0);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0x00FFFFFF);
  std::uniform_int_distribution<int> nearWhite(0, 3);
  Surface photo(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each pixel draws a share and a colour even when white replaces it; with the defaults about
      // 10 % turn white, 5 % near-white, the rest keep the random colour.
      const double pick = share(random);
      Rgb c = ToRgb(colour(random));
      if (pick < options.whiteShare) {
        c = kWhite;
      } else if (pick < options.whiteShare + options.nearWhiteShare) {
        c = kNearWhite[nearWhite(random)];
      }
      photo.SetPixel(x, y, c);
    }
    // One more draw per row decides on a run from a to b inclusive, so a run covers at least one
    // pixel.
    if (share(random) < options.whiteRunShare) {
      std::uniform_int_distribution<int> column(0, width - 1);
      int a = column(random), b = column(random);
      if (a > b) std::swap(a, b);
      for (int x = a; x <= b; ++x) photo.SetPixel(x, y, kWhite);
    }
  }
  return photo;
}

std::filesystem::path PhotoDir() { return TRELVIK_TEST_PHOTOS; }

Surface LoadPhoto(const std::string& name) {
  constexpr std::uint64_t kAnySize = std::uint64_t{1} << 40;
  if (name == "source_photo") return DecodeImage(assets::SourcePhoto(), kAnySize);
  // PNG unless the folder holds it as a JPEG.
  const std::filesystem::path jpeg = PhotoDir() / (name + ".jpg");
  if (std::filesystem::exists(jpeg)) return DecodeImage(ReadBytes(jpeg), kAnySize);
  return DecodeImage(ReadBytes(PhotoDir() / (name + ".png")), kAnySize);
}

Surface SymmetricComposite(const Surface& photo) {
  Surface composite = photo;
  const int w = photo.Width();
  for (int y = 0; y < photo.Height(); ++y) {
    Pixel* row = composite.Row(y);
    for (int x = 0; x < w; ++x) {
      // For w = 6 column 4 takes 2 and column 5 takes 1 while 0 to 3 stay; sources lie in the kept
      // part, so copying in place reads no overwritten pixel.
      if (2 * x > w) row[x] = row[w - x];
    }
  }
  return composite;
}

}  // namespace image::testing
