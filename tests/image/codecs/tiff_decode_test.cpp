// TIFF as scanners and raw converters write it: every sample form, strips
// and tiles, the orientation tag, the ICC profile, several pages, and the
// limit checked from the header.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

// A small uncompressed page of 16-bit grey whose header claims tiles of
// `tileSide` x `tileSide` samples (one tile's bytes follow the directory).
Bytes PageWithTilesOf(std::uint32_t tileSide) {
  const std::array<std::array<std::uint32_t, 3>, 10> entries = {{
      // tag, type (3 short, 4 long), value
      {256, 4, 37},  // width, not a whole number of tiles
      {257, 4, 29},
      {258, 3, 16},
      {259, 3, 1},
      {262, 3, 1},  // black is zero
      {277, 3, 1},
      {322, 4, tileSide},
      {323, 4, tileSide},
      {324, 4, 200},  // the tile's offset
      {325, 4, 64},
  }};
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&out](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(entries.size(), 2);
  for (const auto& [tag, type, value] : entries) {
    put(tag, 2), put(type, 2), put(1, 4), put(value, 4);  // shorts sit in the low half, little-endian
  }
  put(0, 4);  // no further page
  out.resize(264, 0);
  return out;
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
      // A tile may be larger than its page, but not larger than any page
      // allowed: 8 GB, and 2 TB, of samples for a page of 37 x 29.
      {"forged tiles", PageWithTilesOf(std::uint32_t{1} << 16), 4'000'000, "tiles are larger"},
      {"forged tiles, no limit", PageWithTilesOf(std::uint32_t{1} << 20), kNoLimit, "tiles are larger"},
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

// ---- Samples libtiff's RGBA reader does not read ---------------------------

// 12-bit samples packed two into three bytes, high bits first; each row
// padded to whole bytes.
Bytes Packed12(const std::vector<unsigned>& samples, std::size_t perRow) {
  Bytes out;
  for (std::size_t start = 0; start < samples.size(); start += perRow) {
    for (std::size_t i = 0; i < perRow; i += 2) {
      const unsigned a = samples[start + i], b = i + 1 < perRow ? samples[start + i + 1] : 0;
      out.push_back(static_cast<std::uint8_t>(a >> 4));
      out.push_back(static_cast<std::uint8_t>((a & 0xF) << 4 | b >> 8));
      if (i + 1 < perRow) out.push_back(static_cast<std::uint8_t>(b & 0xFF));
    }
  }
  return out;
}

template <typename T>
void PutNative(Bytes& out, T value) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  std::memcpy(bytes.data(), &value, sizeof(T));
  for (const std::uint8_t b : bytes) out.push_back(b);
}

// The picture's channels (or its red as grey), each sample made from the
// 8-bit value by `sample`.
std::vector<unsigned> Channels(const image::Surface& picture, int colours) {
  std::vector<unsigned> values;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const image::Pixel p = picture.Row(y)[x];
      values.push_back(p >> 16 & 0xFF);
      if (colours == 3) values.push_back(p >> 8 & 0xFF), values.push_back(p & 0xFF);
    }
  }
  return values;
}

struct DeepCase {
  const char* name;
  int colours;  // 1 grey, 3 RGB
  bool floating;
  bool tiled;
};

class TiffDeepSamples : public testing::TestWithParam<DeepCase> {};

// 12-bit samples are the 8-bit ones times 4095 / 255 and floating-point ones
// the 8-bit ones / 255: both must give the 8-bit picture back exactly.
TEST_P(TiffDeepSamples, DecodeToThePictureTheyWereMadeFrom) {
  const DeepCase& c = GetParam();
  image::Surface picture = Picture(false);
  if (c.colours == 1) picture = GreyOfRed(picture);
  const std::vector<unsigned> values = Channels(picture, c.colours);
  image::testing::TiffRawPage page;
  page.width = picture.Width();
  page.height = picture.Height();
  page.samplesPerPixel = c.colours;
  page.photometric = c.colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  page.tiled = c.tiled;
  if (c.floating) {
    page.bits = 32;
    page.sampleFormat = SAMPLEFORMAT_IEEEFP;
    for (const unsigned v : values) PutNative(page.data, static_cast<float>(v) / 255.0f);
  } else {
    page.bits = 12;
    std::vector<unsigned> deep;
    for (const unsigned v : values) deep.push_back((v * 4095 + 127) / 255);
    page.data = Packed12(deep, static_cast<std::size_t>(page.width) * c.colours);
  }
  const image::Surface decoded = image::DecodeImage(image::testing::TiffRawFile(page), kNoLimit);
  EXPECT_EQ(decoded, picture) << image::testing::DescribeMismatch(picture, decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TiffDeepSamples,
    testing::Values(DeepCase{"TwelveBitRgb", 3, false, false}, DeepCase{"TwelveBitRgbTiles", 3, false, true},
                    DeepCase{"TwelveBitGrey", 1, false, false}, DeepCase{"TwelveBitGreyTiles", 1, false, true},
                    DeepCase{"FloatRgb", 3, true, false}, DeepCase{"FloatRgbTiles", 3, true, true},
                    DeepCase{"FloatGrey", 1, true, false}),
    [](const testing::TestParamInfo<DeepCase>& param_info) { return std::string(param_info.param.name); });

TEST(TiffDecode, FloatingPointSamplesOutsideZeroToOneAreClamped) {
  image::testing::TiffRawPage page;
  page.width = 5;
  page.height = 1;
  page.bits = 32;
  page.sampleFormat = SAMPLEFORMAT_IEEEFP;
  for (const float v : {-0.5f, 0.0f, 0.5f, 1.0f, 7.0f}) PutNative(page.data, v);
  const image::Surface decoded = image::DecodeImage(image::testing::TiffRawFile(page), kNoLimit);
  const unsigned expected[] = {0, 0, 128, 255, 255};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(decoded.Row(0)[x], 0xFF000000u | expected[x] * 0x010101u) << x;
}

// CIELab through Little CMS: white stays white (libtiff's own conversion
// gives it a yellow cast), grey stays neutral, and saturated colours land
// near their sRGB values; 8 and 16 bits, signed (CIELab) and offset (ICCLab)
// a* and b*.
TEST(TiffDecode, CieLabColoursComeOutAsTheirSrgb) {
  // L* a* b* (D50) and the sRGB colour it describes.
  const struct {
    double l, a, b;
    unsigned rgb;
  } colours[] = {{100, 0, 0, 0xFFFFFF},
                 {0, 0, 0, 0x000000},
                 {50, 0, 0, 0x777777},
                 {54.29, 80.80, 69.89, 0xFF0000},
                 {87.82, -79.29, 80.99, 0x00FF00},
                 {29.57, 68.30, -112.03, 0x0000FF}};
  for (const int bits : {8, 16}) {
    for (const bool icc : {false, true}) {
      image::testing::TiffRawPage page;
      page.width = static_cast<int>(std::size(colours));
      page.height = 1;
      page.samplesPerPixel = 3;
      page.bits = bits;
      page.photometric = icc ? PHOTOMETRIC_ICCLAB : PHOTOMETRIC_CIELAB;
      for (const auto& c : colours) {
        const double top = bits == 8 ? 255 : 65535, unit = bits == 8 ? 1 : 256;
        const auto l = static_cast<long>(std::lround(c.l * top / 100));
        const auto a = std::lround(c.a * unit + (icc ? 128 * unit : 0)),
                   b = std::lround(c.b * unit + (icc ? 128 * unit : 0));
        for (const long v : {l, a, b}) {
          if (bits == 8) {
            page.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
          } else {
            PutNative(page.data, static_cast<std::uint16_t>(v & 0xFFFF));
          }
        }
      }
      const image::Surface decoded = image::DecodeImage(image::testing::TiffRawFile(page), kNoLimit);
      for (std::size_t i = 0; i < std::size(colours); ++i) {
        const image::Pixel got = decoded.Row(0)[i];
        const unsigned want = colours[i].rgb;
        SCOPED_TRACE(std::to_string(bits) + (icc ? "-bit ICCLab, colour " : "-bit CIELab, colour ") +
                     std::to_string(i));
        for (const int shift : {16, 8, 0}) {
          // Saturated colours lie at the gamut's edge, where a step of a*
          // or b* in 8 bits moves a channel by up to a dozen levels.
          const int tolerance = i < 2 ? 0 : i == 2 ? 1 : bits == 8 ? 12 : 3;
          EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(want >> shift & 0xFF), tolerance);
        }
      }
    }
  }
}

// Samples read by neither reader are refused with a message naming them.
TEST(TiffDecode, SamplesReadByNeitherReaderAreRefusedByName) {
  const struct {
    int bits;
    std::uint16_t format;
    std::uint16_t photometric;
    int samples;
    const char* named;
  } cases[] = {
      {64, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 1, "64-bit floating-point samples"},
      {16, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_RGB, 3, "16-bit floating-point samples"},
      {16, SAMPLEFORMAT_INT, PHOTOMETRIC_MINISBLACK, 1, "signed 16-bit integer samples"},
      {32, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1, "32-bit integer samples"},
      {32, SAMPLEFORMAT_COMPLEXIEEEFP, PHOTOMETRIC_MINISBLACK, 1, "complex samples"},
      {12, SAMPLEFORMAT_UINT, PHOTOMETRIC_SEPARATED, 4, "12-bit samples of photometric interpretation 5"},
      {32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_SEPARATED, 4, "floating-point samples of photometric interpretation 5"},
  };
  for (const auto& c : cases) {
    image::testing::TiffRawPage page;
    page.width = 16;
    page.height = 2;
    page.samplesPerPixel = c.samples;
    page.bits = c.bits;
    page.sampleFormat = c.format;
    page.photometric = c.photometric;
    page.data.assign(static_cast<std::size_t>(16 * 2 * c.samples * c.bits / 8), 0);
    try {
      image::DecodeImage(image::testing::TiffRawFile(page), kNoLimit);
      ADD_FAILURE() << c.named << ": decoded";
    } catch (const image::CodecError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string("cannot decode TIFF: ") + c.named + " are not read", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
