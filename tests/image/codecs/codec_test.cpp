// Pictures in and out: PNG and JPEG through the CLI's decoding path, the
// pixel limit that is checked before any pixel memory is taken, and the
// reasons given for files that are not pictures.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "tests/support/channels.h"
#include "tests/support/files.h"
#include "tests/support/format_builders.h"
#include "tests/support/photos.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

using image::testing::Blue;
using image::testing::Green;
using image::testing::Red;

double MeanChannelError(const image::Surface& a, const image::Surface& b) {
  double total = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const image::Pixel p = a.Row(y)[x], q = b.Row(y)[x];
      total += std::abs(Red(p) - Red(q)) + std::abs(Green(p) - Green(q)) + std::abs(Blue(p) - Blue(q));
    }
  }
  return total / (3.0 * a.Width() * a.Height());
}

// A PNG with an alpha channel, written with libpng's simplified interface.
Bytes RgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr), 0);
  out.resize(size);
  return out;
}

// The same PNG claiming another size in its header, with a valid checksum,
// as a forged file would.
Bytes WithClaimedSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  // Signature (8), IHDR length (4) and type (4), then width and height.
  for (int i = 0; i < 4; ++i) {
    png[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, png.data() + 12, 17);  // type and the 13 data bytes
  for (int i = 0; i < 4; ++i) png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(Png, RoundTripIsExact) {
  const image::Surface photo = image::testing::CoordinatePhoto(300, 200);
  EXPECT_EQ(image::DecodeImage(image::EncodePng(photo), kNoLimit), photo);
}

TEST(Png, GreyPhotoIsReadAsColour) {
  const image::Surface camera = image::testing::LoadPhoto("camera");
  ASSERT_EQ(camera.Width(), 512);
  bool someGrey = false;
  for (int y = 0; y < camera.Height(); y += 7) {
    for (int x = 0; x < camera.Width(); x += 7) {
      const image::Pixel p = camera.Row(y)[x];
      ASSERT_EQ(p >> 24, 0xFFu);
      ASSERT_EQ(Blue(p), Green(p));
      ASSERT_EQ(Green(p), Red(p));
      someGrey |= Blue(p) != 0 && Blue(p) != 255;
    }
  }
  EXPECT_TRUE(someGrey);
}

TEST(Png, TransparencyIsLaidOverWhite) {
  // Opaque red, fully transparent black, half transparent blue.
  const Bytes png = RgbaPng(3, 1, {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 128});
  const image::Surface s = image::DecodeImage(png, kNoLimit);
  EXPECT_EQ(s.GetPixel(0, 0), (image::Rgb{255, 0, 0}));
  EXPECT_EQ(s.GetPixel(1, 0), image::kWhite);
  EXPECT_EQ(s.GetPixel(2, 0), (image::Rgb{127, 127, 255}));
}

// Forms the project's writer never makes: 16-bit samples (rounded to the
// 8 bits they were made from, with no gamma change), grey with alpha and a
// palette with transparency (laid over white).
TEST(Png, SixteenBitGreyAlphaAndPaletteTransparencyDecodeAsMade) {
  const image::Surface picture = image::testing::CoordinatePhoto(40, 30);
  EXPECT_EQ(image::DecodeImage(image::testing::PngFile(picture, image::testing::PngForm::Rgb16), kNoLimit), picture);

  // One colour and one alpha per column, so that a palette entry has one
  // alpha; alpha from 0 on the left to 255 on the right.
  image::Surface columns(40, 30);
  Bytes alpha;
  image::Surface greyOverWhite(40, 30), colourOverWhite(40, 30);
  const auto over = [](int c, int a) { return static_cast<image::Pixel>((c * a + 255 * (255 - a) + 127) / 255); };
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int a = x * 255 / 39, r = x * 6, g = 255 - x * 6, b = 100;
      columns.Row(y)[x] = 0xFF000000u | static_cast<image::Pixel>(r << 16 | g << 8 | b);
      alpha.push_back(static_cast<std::uint8_t>(a));
      greyOverWhite.Row(y)[x] = 0xFF000000u | over(r, a) * 0x010101u;
      colourOverWhite.Row(y)[x] = 0xFF000000u | over(r, a) << 16 | over(g, a) << 8 | over(b, a);
    }
  }
  EXPECT_EQ(image::DecodeImage(image::testing::PngFile(columns, image::testing::PngForm::GreyAlpha, alpha), kNoLimit),
            greyOverWhite);
  EXPECT_EQ(image::DecodeImage(
                image::testing::PngFile(columns, image::testing::PngForm::PaletteWithTransparency, alpha), kNoLimit),
            colourOverWhite);
}

TEST(Jpeg, EncodesCloseToTheSurfaceAtHighQuality) {
  const image::Surface photo = image::testing::LoadPhoto("chelsea");
  const Bytes jpeg = image::EncodeJpeg(photo, 95);
  const image::JpegInfo info = image::ReadJpegInfo(jpeg);
  EXPECT_EQ(info.width, photo.Width());
  EXPECT_EQ(info.height, photo.Height());
  EXPECT_FALSE(info.progressive);
  EXPECT_LT(MeanChannelError(photo, image::DecodeImage(jpeg, kNoLimit)), 3.0);
  EXPECT_LT(image::EncodeJpeg(photo, 30).size(), jpeg.size() / 2);
}

// The progressive file holds the baseline file's coefficients, rewritten
// without loss, so both must decode to the same pixels; 300 rows also leave
// the decoder a last call of fewer rows than it asks for.
TEST(Jpeg, ProgressiveDecodesLikeBaseline) {
  const Bytes baseline = image::testing::ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.jpg");
  const Bytes progressive = image::testing::ReadBytes(TRELVIK_CODECS_TEST_DATA "/chelsea.progressive.jpg");
  ASSERT_TRUE(image::ReadJpegInfo(progressive).progressive);
  ASSERT_FALSE(image::ReadJpegInfo(baseline).progressive);
  EXPECT_EQ(image::DecodeImage(progressive, kNoLimit), image::DecodeImage(baseline, kNoLimit));
}

TEST(Jpeg, GreyPhotoIsReadAsColour) {
  const Bytes grey = image::testing::ReadBytes(TRELVIK_CODECS_TEST_DATA "/grey_ramp.jpg");
  ASSERT_EQ(image::ReadJpegInfo(grey).components, 1);
  const image::Surface s = image::DecodeImage(grey, kNoLimit);
  const image::Pixel p = s.Row(s.Height() / 2)[s.Width() / 2];
  EXPECT_EQ(Blue(p), Green(p));
  EXPECT_EQ(Green(p), Red(p));
}

TEST(Jpeg, QualityOutsideOneToHundredIsRefused) {
  const image::Surface photo = image::testing::CoordinatePhoto(8, 8);
  EXPECT_THROW(image::EncodeJpeg(photo, 0), image::CodecError);
  EXPECT_THROW(image::EncodeJpeg(photo, 101), image::CodecError);
  EXPECT_THROW(image::EncodeJpeg(image::Surface(), 90), image::CodecError);
}

struct LimitCase {
  const char* name;
  bool png;
  std::uint64_t limit;
  bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class PixelLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(PixelLimit, IsCheckedFromTheHeader) {
  const LimitCase& c = GetParam();
  const image::Surface photo = image::testing::CoordinatePhoto(40, 25);  // 1000 pixels
  const Bytes bytes = c.png ? image::EncodePng(photo) : image::EncodeJpeg(photo, 90);
  if (c.accepted) {
    EXPECT_EQ(image::DecodeImage(bytes, c.limit).Width(), 40);
  } else {
    try {
      image::DecodeImage(bytes, c.limit);
      ADD_FAILURE() << "accepted";
    } catch (const image::CodecError& e) {
      EXPECT_NE(std::string(e.what()).find("over the limit"), std::string::npos) << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelLimit,
                         testing::Values(LimitCase{"PngAtLimit", true, 1000, true},
                                         LimitCase{"PngOverLimit", true, 999, false},
                                         LimitCase{"JpegAtLimit", false, 1000, true},
                                         LimitCase{"JpegOverLimit", false, 999, false}),
                         [](const testing::TestParamInfo<LimitCase>& param_info) { return param_info.param.name; });

TEST(PixelLimit, ForgedHugeHeaderIsRefusedBeforeAnyPixelMemory) {
  const Bytes forged = WithClaimedSize(image::EncodePng(image::testing::CoordinatePhoto(4, 4)), 1000000, 1000000);
  try {
    image::DecodeImage(forged, 100'000'000);
    ADD_FAILURE() << "accepted";
  } catch (const image::CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("1000000 x 1000000"), std::string::npos) << e.what();
  }
}

struct BadCase {
  const char* name;
  Bytes bytes;
  const char* reason;  // part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class NotAPicture : public testing::TestWithParam<BadCase> {};

TEST_P(NotAPicture, FailsWithAReason) {
  const BadCase& c = GetParam();
  try {
    image::DecodeImage(c.bytes, kNoLimit);
    ADD_FAILURE() << "decoded";
  } catch (const image::CodecError& e) {
    EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
  }
}

Bytes Truncated(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// The PNG with a chunk inserted after IHDR (signature and IHDR: 33 bytes) or
// in place of IEND (its last 12 bytes), declaring `length` bytes of which only
// `present` follow.
Bytes WithChunk(Bytes png, bool beforePixels, const char* type, std::uint32_t length, std::size_t present) {
  Bytes chunk;
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(length >> (24 - 8 * i)));
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(type[i]));
  chunk.insert(chunk.end(), present, 'h');
  if (beforePixels) {
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  } else {
    png.resize(png.size() - 12);
    png.insert(png.end(), chunk.begin(), chunk.end());
  }
  return png;
}

TEST(Png, ChunkCutOffAfterThePixelsDoesNotMatter) {
  const image::Surface photo = image::testing::CoordinatePhoto(16, 16);
  const Bytes cut = WithChunk(image::EncodePng(photo), false, "tEXt", 0x68686868, 10);
  EXPECT_EQ(image::DecodeImage(cut, kNoLimit), photo);
}

std::vector<BadCase> BadCases() {
  const image::Surface photo = image::testing::CoordinatePhoto(64, 64);
  const Bytes png = image::EncodePng(photo);
  const Bytes jpeg = image::EncodeJpeg(photo, 90);
  return {
      {"Empty", {}, "empty file"},
      {"Text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture in a format read here"},
      {"PngSignatureOnly", Truncated(png, 8), "cannot decode PNG"},
      {"TruncatedPng", Truncated(png, png.size() / 2), "cannot decode PNG"},
      // An eXIf chunk claiming 2 GB right after the header: refused before
      // libpng reserves it.
      {"PngChunkClaimingGigabytes", WithChunk(png, true, "eXIf", 0x7FFFFFF0, 0), "a chunk claims too many bytes"},
      // libpng would reserve and clear the 1.7 GB the text claims before
      // finding the file too short.
      {"PngTextLongerThanTheFile", WithChunk(png, true, "tEXt", 0x68686868, 900), "a chunk claims too many bytes"},
      {"JpegMarkerOnly", Truncated(jpeg, 3), "cannot decode JPEG"},
      {"TruncatedJpeg", Truncated(jpeg, jpeg.size() / 2), "cannot decode JPEG"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAPicture, testing::ValuesIn(BadCases()),
                         [](const testing::TestParamInfo<BadCase>& param_info) { return param_info.param.name; });

TEST(SniffFormat, TellsTheFormatBySignatureOnly) {
  EXPECT_EQ(image::SniffFormat(Bytes{0xFF, 0xD8, 0xFF, 0xE0}), image::ImageFormat::Jpeg);
  EXPECT_EQ(image::SniffFormat(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), image::ImageFormat::Png);
  EXPECT_EQ(image::SniffFormat(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}), image::ImageFormat::Unknown);
  EXPECT_EQ(image::SniffFormat(Bytes{0xFF, 0xD8}), image::ImageFormat::Unknown);
  EXPECT_EQ(image::SniffFormat(Bytes{'G', 'I', 'F', '8'}), image::ImageFormat::Unknown);
  EXPECT_EQ(image::SniffFormat(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}), image::ImageFormat::Webp);
  EXPECT_EQ(image::SniffFormat(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}), image::ImageFormat::Unknown);
  EXPECT_EQ(image::SniffFormat(Bytes{'I', 'I', 42, 0}), image::ImageFormat::Tiff);
  EXPECT_EQ(image::SniffFormat(Bytes{'M', 'M', 0, 42}), image::ImageFormat::Tiff);
  EXPECT_EQ(image::SniffFormat(Bytes{'M', 'M', 0, 43}), image::ImageFormat::Tiff);  // BigTIFF
  // ISO base media files: an iPhone photo's brands, and a video's.
  const Bytes heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                      0, 0, 0, 0,  'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  const Bytes mp4 = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm',
                     0, 0, 2, 0,  'i', 's', 'o', 'm', 'm', 'p', '4', '1'};
  EXPECT_EQ(image::SniffFormat(heic), image::ImageFormat::Heif);
  EXPECT_EQ(image::SniffFormat(mp4), image::ImageFormat::Unknown);
}

}  // namespace
