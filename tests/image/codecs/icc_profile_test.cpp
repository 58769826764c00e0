// The input's ICC colour profile read from JPEG (APP2 segments, split when
// large) and PNG (iCCP), and written into both kinds of output unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

// Random bytes under a display profile's header (its size, version 2.1,
// class "mntr", RGB to XYZ, "acsp" at byte 36, perceptual intent, no tags):
// the bytes are only carried, never interpreted, though libpng checks that
// a PNG's profile is an RGB one.
Bytes MadeUpProfile(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  Bytes profile(size);
  for (std::uint8_t& b : profile) b = static_cast<std::uint8_t>(random());
  const auto put = [&](std::size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), profile.begin() + at);
  };
  put(0, {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
          static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
  put(8, {2, 0x10, 0, 0});
  put(12, {'m', 'n', 't', 'r', 'R', 'G', 'B', ' ', 'X', 'Y', 'Z', ' '});
  put(36, {'a', 'c', 's', 'p'});
  put(64, {0, 0, 0, 0});
  put(128, {0, 0, 0, 0});
  return profile;
}

TEST(IccProfile, RoundTripsThroughBothEncoders) {
  const image::Surface photo = image::testing::CoordinatePhoto(40, 30);
  // One segment, and three (a JPEG segment holds under 64 KiB).
  for (const std::size_t size : {std::size_t{3144}, std::size_t{150'000}}) {
    const Bytes profile = MadeUpProfile(size);
    for (const bool png : {false, true}) {
      const Bytes bytes = png ? image::EncodePng(photo, profile) : image::EncodeJpeg(photo, 90, profile);
      const image::DecodedImage decoded = image::DecodePhoto(bytes, kNoLimit);
      EXPECT_EQ(decoded.iccProfile, profile) << size << (png ? " PNG" : " JPEG");
      if (png) {
        EXPECT_EQ(decoded.surface, photo);
      }
    }
  }
  EXPECT_TRUE(image::DecodePhoto(image::EncodePng(photo), kNoLimit).iccProfile.empty());
  EXPECT_TRUE(image::DecodePhoto(image::EncodeJpeg(photo, 90), kNoLimit).iccProfile.empty());
}

TEST(IccProfile, ACamerasProfileIsReadAndCarriedOn) {
  const Bytes jpeg = image::testing::ReadBytes(image::testing::PhotoDir() / "vice-president-portrait.jpg");
  const image::DecodedImage decoded = image::DecodePhoto(jpeg, kNoLimit);
  const Bytes& profile = decoded.iccProfile;
  ASSERT_EQ(profile.size(), 3144u);
  // A profile starts with its own size and has "acsp" at byte 36.
  EXPECT_EQ(profile[2] << 8 | profile[3], 3144);
  EXPECT_EQ(std::string(profile.begin() + 36, profile.begin() + 40), "acsp");
  const image::Surface small = image::testing::CoordinatePhoto(8, 8);
  EXPECT_EQ(image::DecodePhoto(image::EncodePng(small, profile), kNoLimit).iccProfile, profile);
  EXPECT_EQ(image::DecodePhoto(image::EncodeJpeg(small, 90, profile), kNoLimit).iccProfile, profile);
}

TEST(IccProfile, BytesThatAreNotAProfileAreLeftOut) {
  const image::Surface photo = image::testing::CoordinatePhoto(24, 16);
  const Bytes good = MadeUpProfile(3000);
  const auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* what;
    Bytes profile;
  } cases[] = {
      {"too short for a header", Bytes(good.begin(), good.begin() + 100)},
      {"declared size too large", with(3, static_cast<std::uint8_t>(good[3] + 1))},
      {"cut short", Bytes(good.begin(), good.end() - 1)},
      {"no signature", with(36, 'x')},
      {"more tags than bytes", with(130, 1)},
  };
  for (const auto& c : cases) {
    for (const bool png : {false, true}) {
      const Bytes bytes = png ? image::EncodePng(photo, c.profile) : image::EncodeJpeg(photo, 90, c.profile);
      const image::DecodedImage decoded = image::DecodePhoto(bytes, kNoLimit);
      EXPECT_TRUE(decoded.iccProfile.empty()) << c.what << (png ? " PNG" : " JPEG");
      EXPECT_EQ(decoded.surface.Width(), 24) << c.what;
    }
  }
}

TEST(IccProfile, AnIncompleteSplitProfileIsLeftOutAndThePhotoStillDecodes) {
  const image::Surface photo = image::testing::CoordinatePhoto(24, 16);
  Bytes jpeg = image::EncodeJpeg(photo, 90, MadeUpProfile(150'000));
  // Renames the second of the three segments, which leaves a gap in the numbers.
  const Bytes name = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 2};
  const auto second = std::search(jpeg.begin(), jpeg.end(), name.begin(), name.end());
  ASSERT_NE(second, jpeg.end());
  *second = 'X';
  const image::DecodedImage decoded = image::DecodePhoto(jpeg, kNoLimit);
  EXPECT_TRUE(decoded.iccProfile.empty());
  EXPECT_EQ(decoded.surface, image::DecodeImage(image::EncodeJpeg(photo, 90), kNoLimit));
}

}  // namespace
