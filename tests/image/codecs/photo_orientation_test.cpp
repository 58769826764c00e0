// Photos stored sideways with an EXIF orientation tag: the tag is read safely
// in both byte orders, applied when decoding JPEG and PNG, and left alone by
// the window's own decoding of its built-in pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/codecs/decode_image.h"
#include "image/codecs/exif_orientation.h"
#include "image/codecs/jpeg_decode.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "tests/support/files.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"

namespace {

using image::Orientation;
using image::testing::Bytes;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

using image::testing::OrientLiterally;
using image::testing::StoredAs;

TEST(ExifOrientation, EveryValueIsReadInBothByteOrders) {
  for (const bool bigEndian : {false, true}) {
    for (int value = 1; value <= 8; ++value) {
      EXPECT_EQ(image::ReadExifOrientation(image::testing::ExifWithOrientation(value, bigEndian)),
                static_cast<Orientation>(value))
          << value << (bigEndian ? " big-endian" : " little-endian");
    }
  }
}

TEST(ExifOrientation, DamagedStructuresCountAsUpright) {
  const Bytes good = image::testing::ExifWithOrientation(6, true);
  const auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* what;
    Bytes tiff;
  } cases[] = {
      {"empty", {}},
      {"header only", Bytes(good.begin(), good.begin() + 8)},
      {"cut inside the orientation entry", Bytes(good.begin(), good.begin() + 30)},
      {"unknown byte order", with(0, 'X')},
      {"not 42", with(3, 43)},
      {"directory beyond the end", with(4, 0x7F)},
      {"directory offset at the very end", with(7, static_cast<std::uint8_t>(good.size()))},
      {"no entries", with(9, 0)},
      {"value 0", with(31, 0)},
      {"value 9", with(31, 9)},
      {"value of type LONG", with(25, 4)},
      {"two values", with(29, 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image::ReadExifOrientation(c.tiff), Orientation::Upright) << c.what;
  }
  EXPECT_EQ(image::ReadExifOrientation(good), Orientation::TurnedRight);
}

TEST(ExifOrientation, ApplyingMatchesTheTagsMeaningPixelForPixel) {
  // Wider than a tile and not a multiple of one, so that partial tiles count.
  const image::Surface stored = image::testing::CoordinatePhoto(131, 70);
  for (int value = 1; value <= 8; ++value) {
    EXPECT_EQ(image::ApplyOrientation(stored, static_cast<Orientation>(value)), OrientLiterally(stored, value))
        << value;
  }
  EXPECT_TRUE(image::ApplyOrientation(image::Surface(), Orientation::TurnedLeft).Empty());
  EXPECT_EQ(image::ApplyOrientation(image::testing::CoordinatePhoto(1, 5), Orientation::TurnedRight),
            OrientLiterally(image::testing::CoordinatePhoto(1, 5), 6));
}

TEST(ExifOrientation, EightStoredFormsOfOnePngDecodeToTheSameUprightPicture) {
  const image::Surface upright = image::testing::CoordinatePhoto(37, 22);
  for (int value = 1; value <= 8; ++value) {
    const Bytes png = image::testing::WithExifChunk(image::EncodePng(StoredAs(upright, value)),
                                                    image::testing::ExifWithOrientation(value, value % 2 == 0));
    EXPECT_EQ(image::DecodeImage(png, kNoLimit), upright) << value;
  }
}

TEST(ExifOrientation, JpegsAreTurnedAsTheTagSaysAndTheWindowsDecodingIgnoresTheTag) {
  // Taller than the bands the rows are turned in, and not a multiple of one.
  const image::Surface stored = image::testing::CoordinatePhoto(48, 150);
  const Bytes plain = image::EncodeJpeg(stored, 90);
  const image::Surface decoded = image::DecodeImage(plain, kNoLimit);
  for (int value = 1; value <= 8; ++value) {
    const Bytes tagged = image::testing::WithExifSegment(plain, image::testing::ExifWithOrientation(value, value < 5));
    EXPECT_EQ(image::DecodeImage(tagged, kNoLimit), OrientLiterally(decoded, value)) << value;
    // The built-in pictures carry no tag; the window's decoding stays as it was.
    EXPECT_EQ(image::DecodeJpeg(tagged), decoded) << value;
  }
}

TEST(ExifOrientation, TheFirstExifSegmentCountsAndOtherApp1SegmentsAreSkipped) {
  const image::Surface stored = image::testing::CoordinatePhoto(16, 8);
  const Bytes plain = image::EncodeJpeg(stored, 90);
  // Another APP1 segment (an XMP packet starts "http:/") before the Exif one:
  // an empty Exif segment is put first and its name overwritten.
  Bytes withXmp = image::testing::WithExifSegment(
      image::testing::WithExifSegment(plain, image::testing::ExifWithOrientation(3, false)), {});
  const char kXmp[] = "http:/";
  std::copy(kXmp, kXmp + 6, withXmp.begin() + 6);  // after SOI, marker and length
  const Bytes twoTags = image::testing::WithExifSegment(
      image::testing::WithExifSegment(plain, image::testing::ExifWithOrientation(3, false)),
      image::testing::ExifWithOrientation(6, true));
  const image::Surface decoded = image::DecodeImage(plain, kNoLimit);
  EXPECT_EQ(image::DecodeImage(withXmp, kNoLimit), OrientLiterally(decoded, 3));
  EXPECT_EQ(image::DecodeImage(twoTags, kNoLimit), OrientLiterally(decoded, 6));
}

}  // namespace
