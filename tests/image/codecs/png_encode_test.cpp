// The PNG writer is lossless: libpng reads back every pixel as written, for
// photos and for shapes at the edges of the filter (one row, one column).
#include <gtest/gtest.h>

#include <random>

#include "image/codecs/decode_image.h"
#include "image/codecs/png_codec.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"

namespace {

// Passed as the decoder's limit; two to the fortieth is far above any picture here, so no case is
// refused for size.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

image::Surface Noise(int width, int height) {
  // The seed comes from the size, so each shape always gets the same noise; for 257 x 1 it is 257
  // * 7919 + 1 = 2035184.
  std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
  image::Surface s(width, height);
  for (int y = 0; y < height; ++y) {
    // The top byte is always 0xFF, so every pixel is opaque and only the 24 colour bits vary; that
    // way the decoded surface can equal the written one exactly.
    for (int x = 0; x < width; ++x) s.Row(y)[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  return s;
}

TEST(PngEncode, EveryPixelReadsBackAsWritten) {
  const struct {
    const char* name;
    image::Surface picture;
  } cases[] = {
      {"1 x 1", Noise(1, 1)},
      {"one row", Noise(257, 1)},
      {"one column", Noise(1, 93)},
      {"noise", Noise(333, 71)},
      {"white", image::Surface(64, 48)},
      {"astronaut", image::testing::LoadPhoto("astronaut")},
      {"camera", image::testing::LoadPhoto("camera")},
      {"the built-in photo", image::testing::LoadPhoto("source_photo")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image::DecodeImage(image::EncodePng(c.picture), kNoLimit), c.picture) << c.name;
  }
}

TEST(PngEncode, PhotosComeOutSmallerThanTheirUnfilteredSize) {
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  // Three bytes a pixel is the size of the bare RGB samples, so the file must come out under two
  // thirds of that.
  const std::size_t raw = static_cast<std::size_t>(photo.Width()) * photo.Height() * 3;
  EXPECT_LT(image::EncodePng(photo).size(), raw * 2 / 3);
}

}  // namespace
