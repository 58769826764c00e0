// JPEGs in inks, as print and layout software saves them: CMYK and YCCK, the
// inverted form Adobe software writes and the plain one, read as the colour
// picture they show.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/codecs/decode_image.h"
#include "tests/support/files.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace {

constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

image::Surface Cut(const image::Surface& photo, int left, int top, int width, int height) {
  image::Surface cut(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) cut.Row(y)[x] = photo.Row(top + y)[left + x];
  }
  return cut;
}

TEST(CmykJpeg, EveryInkFormDecodesToThePictureItWasMadeFrom) {
  const image::Surface picture = Cut(image::testing::LoadPhoto("astronaut"), 160, 40, 120, 90);
  const struct {
    const char* name;
    image::testing::InkForm form;
  } cases[] = {
      {"Adobe CMYK", image::testing::InkForm::AdobeCmyk},
      {"Adobe YCCK", image::testing::InkForm::AdobeYcck},
      {"plain CMYK", image::testing::InkForm::PlainCmyk},
  };
  for (const auto& c : cases) {
    const image::Surface decoded = image::DecodeImage(image::testing::CmykJpeg(picture, c.form), kNoLimit);
    ASSERT_EQ(decoded.Width(), picture.Width()) << c.name;
    ASSERT_EQ(decoded.Height(), picture.Height()) << c.name;
    const image::testing::ChannelDifference d = image::testing::DifferenceOf(decoded, picture);
    // Quality 95: a little loss per ink, a little more where black multiplies it.
    EXPECT_LT(d.mean, 3.0) << c.name;
    EXPECT_LT(d.largest, 48) << c.name;
  }
}

TEST(CmykJpeg, AFileWrittenByAnotherProgramLooksLikeItsSource) {
  // chelsea_cmyk.jpg: a 96 x 64 cut of chelsea.png at (180, 60), in inverted
  // Adobe CMYK (see data/SOURCES.md).
  const image::Surface decoded =
      image::DecodeImage(image::testing::ReadBytes(image::testing::PhotoDir() / "chelsea_cmyk.jpg"), kNoLimit);
  const image::testing::ChannelDifference d =
      image::testing::DifferenceOf(decoded, Cut(image::testing::LoadPhoto("chelsea"), 180, 60, 96, 64));
  EXPECT_LT(d.mean, 3.0);
  EXPECT_LT(d.largest, 48);
}

}  // namespace
