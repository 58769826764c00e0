// TIFF as scanners and raw converters write it: every sample form, strips
// and tiles, the orientation tag, the ICC profile, several pages, and the
// limit checked from the header.
#include <gtest/gtest.h>

#include <string>

#include "image/codecs/decode_image.h"
#include "tests/support/format_builders.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace {

using image::testing::Bytes;
using image::testing::TiffForm;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

// A cut of a photo, with fewer than 256 colours for the palette form.
image::Surface Picture(bool fewColours) {
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  image::Surface cut(37, 29);  // not a multiple of the tiles or strips
  for (int y = 0; y < cut.Height(); ++y) {
    for (int x = 0; x < cut.Width(); ++x) {
      cut.Row(y)[x] = photo.Row(200 + y)[230 + x] & (fewColours ? 0xFFC0C0C0u : 0xFFFFFFFFu);
    }
  }
  return cut;
}

image::Surface GreyOfRed(const image::Surface& picture) {
  image::Surface grey = picture;
  for (int y = 0; y < grey.Height(); ++y) {
    for (int x = 0; x < grey.Width(); ++x) {
      const image::Pixel red = grey.Row(y)[x] >> 16 & 0xFF;
      grey.Row(y)[x] = 0xFF000000u | red << 16 | red << 8 | red;
    }
  }
  return grey;
}

TEST(TiffDecode, EverySampleFormInStripsAndTilesDecodesToItsPicture) {
  const struct {
    const char* name;
    TiffForm form;
    int tolerance;  // CMYK goes through inks and back
  } forms[] = {
      {"RGB 8", TiffForm::Rgb8, 0},     {"RGB 16", TiffForm::Rgb16, 0},    {"grey 8", TiffForm::Grey8, 0},
      {"grey 16", TiffForm::Grey16, 0}, {"palette", TiffForm::Palette, 0}, {"CMYK", TiffForm::Cmyk, 2},
  };
  for (const auto& f : forms) {
    const bool grey = f.form == TiffForm::Grey8 || f.form == TiffForm::Grey16;
    const image::Surface picture = Picture(f.form == TiffForm::Palette);
    const image::Surface expected = grey ? GreyOfRed(picture) : picture;
    for (const bool tiled : {false, true}) {
      image::testing::TiffOptions options;
      options.form = f.form;
      options.tiled = tiled;
      const Bytes tiff = image::testing::TiffFile(picture, options);
      EXPECT_EQ(image::SniffFormat(tiff), image::ImageFormat::Tiff);
      const image::Surface decoded = image::DecodeImage(tiff, kNoLimit);
      EXPECT_LE(image::testing::DifferenceOf(decoded, expected).largest, f.tolerance)
          << f.name << (tiled ? " tiles" : " strips") << image::testing::DescribeMismatch(expected, decoded);
    }
  }
}

TEST(TiffDecode, UnassociatedAlphaIsLaidOverWhite) {
  const image::Surface picture = Picture(false);
  image::testing::TiffOptions options;
  options.form = TiffForm::RgbAlpha;
  image::Surface expected = picture;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const int alpha = (x * 7 + y * 3) * 255 / (36 * 7 + 28 * 3);
      options.alpha.push_back(static_cast<std::uint8_t>(alpha));
      const image::Pixel p = picture.Row(y)[x];
      const auto over = [alpha](image::Pixel c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
      expected.Row(y)[x] = 0xFF000000u | over(p >> 16 & 0xFF) << 16 | over(p >> 8 & 0xFF) << 8 | over(p & 0xFF);
    }
  }
  // libtiff premultiplies, rounding once more.
  EXPECT_LE(
      image::testing::DifferenceOf(image::DecodeImage(image::testing::TiffFile(picture, options), kNoLimit), expected)
          .largest,
      1);
}

TEST(TiffDecode, TheOrientationTagTurnsEveryStoredFormUpright) {
  const image::Surface upright = image::testing::CoordinatePhoto(41, 23);
  for (int value = 1; value <= 8; ++value) {
    image::testing::TiffOptions options;
    options.orientation = value;
    options.tiled = value % 2 == 0;
    const Bytes tiff = image::testing::TiffFile(image::testing::StoredAs(upright, value), options);
    EXPECT_EQ(image::DecodeImage(tiff, kNoLimit), upright) << value;
  }
}

TEST(TiffDecode, TheFirstOfSeveralPagesIsReadWithItsProfileAndANote) {
  const image::Surface picture = Picture(false);
  Bytes profile(132, 0);
  profile[3] = 132;
  profile[36] = 'a', profile[37] = 'c', profile[38] = 's', profile[39] = 'p';
  image::testing::TiffOptions options;
  options.icc = profile;
  options.pages = 3;
  const image::DecodedImage decoded = image::DecodePhoto(image::testing::TiffFile(picture, options), kNoLimit);
  EXPECT_EQ(decoded.surface, picture);
  EXPECT_EQ(decoded.iccProfile, profile);
  EXPECT_EQ(decoded.note, "a TIFF of several pages: the first is used");
  options.pages = 1;
  EXPECT_TRUE(image::DecodePhoto(image::testing::TiffFile(picture, options), kNoLimit).note.empty());
}

TEST(TiffDecode, DamagedFilesAndLargePagesAreRefusedWithAReason) {
  const image::Surface picture = Picture(false);
  const Bytes good = image::testing::TiffFile(picture);
  const struct {
    const char* what;
    Bytes bytes;
    std::uint64_t limit;
    const char* reason;
  } cases[] = {
      {"header only", Bytes(good.begin(), good.begin() + 8), kNoLimit, "cannot decode TIFF: "},
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), kNoLimit,
       "cannot decode TIFF: "},
      {"over the limit", good, 37 * 29 - 1, "37 x 29"},
  };
  for (const auto& c : cases) {
    try {
      image::DecodeImage(c.bytes, c.limit);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const image::CodecError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
