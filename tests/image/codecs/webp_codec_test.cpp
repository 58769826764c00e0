// WebP in and out: lossy, lossless and with alpha, the EXIF orientation and
// ICC profile from their chunks, the first frame of an animation with a
// note, damaged files refused with a reason; written lossy or bit-exact
// lossless, with the profile.
#include <gtest/gtest.h>

#include <string>

#include "image/codecs/decode_image.h"
#include "image/codecs/encode_image.h"
#include "image/codecs/webp_codec.h"
#include "tests/support/format_builders.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace {

using image::testing::Bytes;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

// A profile's header with no tags: carried, never interpreted.
Bytes SmallProfile() {
  // 132 bytes is a profile header and a tag count of zero; ICC sizes are big-endian, so byte 3
  // holds the whole size.
  Bytes profile(132, 0);
  profile[3] = 132;
  // The signature every profile carries at offset 36.
  profile[36] = 'a', profile[37] = 'c', profile[38] = 's', profile[39] = 'p';
  return profile;
}

TEST(WebpDecode, TheExifOrientationTurnsEveryStoredFormUpright) {
  const image::Surface upright = image::testing::CoordinatePhoto(45, 28);
  for (int value = 1; value <= 8; ++value) {
    image::testing::WebpOptions options;
    options.quality = 100;
    // The helper's flag alternates between odd and even values, so both of its forms are read.
    options.exif = image::testing::ExifWithOrientation(value, value % 2 == 0);
    if (value == 7) {  // as JPEG carries it, which some writers copy
      // The six-byte prefix before the TIFF header must be skipped when present and not required
      // when absent.
      options.exif.insert(options.exif.begin(), {'E', 'x', 'i', 'f', 0, 0});
    }
    const Bytes webp = image::testing::WebpFile(image::testing::StoredAs(upright, value), options);
    EXPECT_EQ(image::DecodeImage(webp, kNoLimit), upright) << value;
  }
}

TEST(WebpDecode, LossyLosslessAndAlphaDecodeAsTheyWereMade) {
  const image::Surface picture = image::testing::LoadPhoto("chelsea");
  const Bytes lossy = image::testing::WebpFile(picture);
  EXPECT_EQ(image::SniffFormat(lossy), image::ImageFormat::Webp);
  // Lossy, so only the mean difference is bounded.
  EXPECT_LT(image::testing::DifferenceOf(image::DecodeImage(lossy, kNoLimit), picture).mean, 3.0);

  // Alpha from 0 to 255 across the width: laid over white, rounded.
  image::testing::WebpOptions options;
  options.quality = 100;
  image::Surface expected = picture;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      // Column 0 is fully transparent and the last column fully opaque; this needs a width above
      // one.
      const int alpha = x * 255 / (picture.Width() - 1);
      options.alpha.push_back(static_cast<std::uint8_t>(alpha));
      const image::Pixel p = picture.Row(y)[x];
      // Composites a channel over white, rounded to nearest: c = 100 at alpha 128 gives (12800 +
      // 32385 + 127) / 255 = 177.
      const auto over = [alpha](image::Pixel c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
      expected.Row(y)[x] = 0xFF000000u | over(p >> 16 & 0xFF) << 16 | over(p >> 8 & 0xFF) << 8 | over(p & 0xFF);
    }
  }
  const image::DecodedImage decoded = image::DecodePhoto(image::testing::WebpFile(picture, options), kNoLimit);
  // Exact equality, so colour and alpha at quality 100 must come back without loss.
  EXPECT_EQ(decoded.surface, expected) << image::testing::DescribeMismatch(expected, decoded.surface);
  // A single still picture carries no note.
  EXPECT_TRUE(decoded.note.empty());
}

TEST(WebpDecode, TheProfileIsCarried) {
  image::testing::WebpOptions options;
  options.icc = SmallProfile();
  const Bytes webp = image::testing::WebpFile(image::testing::CoordinatePhoto(16, 16), options);
  EXPECT_EQ(image::DecodePhoto(webp, kNoLimit).iccProfile, options.icc);
}

TEST(WebpDecode, AnAnimationGivesItsFirstFrameWithANote) {
  const image::Surface first = image::testing::CoordinatePhoto(40, 30);
  // A stored form of the first frame, so it differs from it and returning it would fail.
  const image::Surface second = image::testing::StoredAs(first, 3);
  const image::DecodedImage decoded = image::DecodePhoto(image::testing::AnimatedWebp(first, second), kNoLimit);
  EXPECT_EQ(decoded.surface, first);
  EXPECT_EQ(decoded.note, "animated WebP of 2 frames: the first is used");
}

TEST(WebpDecode, DamagedFilesAndLargeCanvasesAreRefusedWithAReason) {
  const Bytes good = image::testing::WebpFile(image::testing::LoadPhoto("chelsea"));
  Bytes brokenChunk = good;
  brokenChunk[16] = 0xFF, brokenChunk[17] = 0xFF;  // the first chunk's size runs past the file
  Bytes brokenData = good;
  // The header and the first chunk's start stay intact, so the failure must come from the image
  // data.
  std::fill(brokenData.begin() + 40, brokenData.begin() + 200, std::uint8_t{0x55});
  const struct {
    const char* what;
    Bytes bytes;
    std::uint64_t limit;
    const char* reason;
  } cases[] = {
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), kNoLimit,
       "cannot decode WebP: file cut short"},
      {"broken chunk size", brokenChunk, kNoLimit, "cannot decode WebP: "},
      {"overwritten image data", brokenData, kNoLimit, "cannot decode WebP: "},
      {"over the limit", good, 451 * 300 - 1, "over the limit"},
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

TEST(WebpEncode, LosslessIsBitExactAndLossyIsCloseAndSmaller) {
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  // Quality 100 is written losslessly, so the decoded surface must equal the photo.
  const Bytes lossless = image::EncodeImage("webp", photo, 100);
  EXPECT_EQ(image::DecodeImage(lossless, kNoLimit), photo);
  const Bytes lossy = image::EncodeImage("webp", photo, 80);
  // Lossy output must be under a third of the lossless size.
  EXPECT_LT(lossy.size(), lossless.size() / 3);
  EXPECT_LT(image::testing::DifferenceOf(image::DecodeImage(lossy, kNoLimit), photo).mean, 4.0);
  for (const int quality : {80, 100}) {
    // The profile is carried by both the lossy and the lossless writer.
    EXPECT_EQ(image::DecodePhoto(image::EncodeWebp(photo, quality, SmallProfile()), kNoLimit).iccProfile,
              SmallProfile())
        << quality;
  }
  // Quality 0 is refused, and so is a width of 16384, one above WebP's largest dimension of 16383.
  EXPECT_THROW(image::EncodeWebp(photo, 0), image::CodecError);
  EXPECT_THROW(image::EncodeWebp(image::Surface(16384, 1), 90), image::CodecError);
}

}  // namespace
