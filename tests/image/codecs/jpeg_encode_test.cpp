// The JPEG writer against libjpeg asked plainly for the same file: fitted
// Huffman tables (optimize_coding) over the whole picture at once. The
// writer codes with the standard tables and refits them afterwards; the files
// must be the same byte for byte, whatever the picture, the quality, the
// profile and the bands the rows come in.
#include <gtest/gtest.h>

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/jpeg_huffman.h"
#include "tests/support/photos.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// libjpeg in one call with optimize_coding, as the writer once did it; a
// failure aborts the test program, which is enough for an oracle.
Bytes LibjpegOptimized(const image::Surface& surface, int quality, const Bytes& profile) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = static_cast<JDIMENSION>(surface.Width());
  cinfo.image_height = static_cast<JDIMENSION>(surface.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  if (!profile.empty()) jpeg_write_icc_profile(&cinfo, profile.data(), static_cast<unsigned int>(profile.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row =
        reinterpret_cast<JSAMPROW>(const_cast<image::Pixel*>(surface.Row(static_cast<int>(cinfo.next_scanline))));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(data, data + size);
  std::free(data);
  return out;
}

// A profile-shaped block: the writer carries any bytes it is given.
Bytes SomeProfile(std::size_t size) {
  Bytes profile(size);
  for (std::size_t i = 0; i < size; ++i) profile[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return profile;
}

// The position of the first differing byte, for the failure message.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
  const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(mismatch.first - a.begin());
}

struct PictureCase {
  const char* name;
  image::Surface (*make)();
};

image::Surface Noise(int width, int height) {
  std::mt19937 random(static_cast<unsigned>(width * 31 + height));
  image::testing::NoiseOptions options;
  options.whiteShare = 0.02;
  return image::testing::NoisePhoto(width, height, random, options);
}

const PictureCase kPictures[] = {
    {"Portrait", [] { return image::testing::LoadPhoto("vice-president-portrait"); }},
    {"Coordinates", [] { return image::testing::CoordinatePhoto(300, 200); }},
    // Every coefficient busy: long codes, runs of 0xFF in the data.
    {"Noise", [] { return Noise(97, 61); }},
    // Nothing but end-of-block symbols after the first block.
    {"White", [] { return image::Surface(64, 48); }},
    {"OnePixel", [] { return image::testing::CoordinatePhoto(1, 1); }},
    {"OneRow", [] { return Noise(37, 1); }},
    {"OneColumn", [] { return Noise(1, 29); }},
    // Partial blocks and MCUs on both edges.
    {"OddSize", [] { return image::testing::CoordinatePhoto(33, 17); }},
};

class JpegWriterMatchesLibjpeg : public testing::TestWithParam<PictureCase> {};

TEST_P(JpegWriterMatchesLibjpeg, AtEveryQualityWithAndWithoutProfile) {
  const image::Surface picture = GetParam().make();
  for (const int quality : {1, 50, 90, 100}) {
    for (const std::size_t profileSize : {std::size_t{0}, std::size_t{3144}, std::size_t{70000}}) {
      SCOPED_TRACE("quality " + std::to_string(quality) + ", profile of " + std::to_string(profileSize) + " bytes");
      const Bytes profile = SomeProfile(profileSize);
      const Bytes expected = LibjpegOptimized(picture, quality, profile);
      const Bytes written = image::EncodeJpeg(picture, quality, profile);
      ASSERT_EQ(written, expected) << FirstDifference(written, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegWriterMatchesLibjpeg, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& c) { return c.param.name; });

// Bands of any height, and buffers reused from one picture to the next, give
// the same file.
TEST(JpegWriter, BandsAndReusedBuffersGiveTheSameFile) {
  const image::Surface big = image::testing::LoadPhoto("chelsea");
  const image::Surface small = image::testing::CoordinatePhoto(50, 40);
  image::JpegScratch scratch;
  Bytes out;
  for (const image::Surface* picture : {&big, &small, &big}) {
    const Bytes expected = LibjpegOptimized(*picture, 90, {});
    for (const int band : {1, 7, 16, 64, picture->Height()}) {
      SCOPED_TRACE("bands of " + std::to_string(band) + " rows");
      image::JpegWriter writer(picture->Width(), picture->Height(), 90, {}, scratch);
      for (int y = 0; y < picture->Height(); y += band) {
        writer.WriteRows(picture->Row(y), picture->Stride(), std::min(band, picture->Height() - y));
      }
      writer.Finish(out);
      ASSERT_EQ(out, expected) << FirstDifference(out, expected);
    }
  }
}

TEST(JpegWriter, RefusesWhatJpegCannotHold) {
  image::JpegScratch scratch;
  EXPECT_THROW(image::JpegWriter(0, 10, 90, {}, scratch), image::CodecError);
  EXPECT_THROW(image::JpegWriter(70000, 10, 90, {}, scratch), image::CodecError);
  EXPECT_THROW(image::JpegWriter(10, 10, 0, {}, scratch), image::CodecError);
}

// The Huffman writer's first step, which marks the coefficients that are not
// zero in zigzag order, in both its forms (the plain one is what builds
// without SSE2 use) against the literal reading of the zigzag table.
TEST(JpegHuffman, BothFormsOfTheNonZeroMaskFollowTheZigzagOrder) {
  static constexpr int kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::vector<std::array<std::int16_t, 64>> blocks(2);
  blocks[1].fill(-32768);
  for (int i = 0; i < 64; ++i) {
    blocks.emplace_back()[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 2 == 0 ? 1 : -1);
  }
  std::mt19937 random(26);
  for (const int density : {5, 30, 80}) {
    for (int n = 0; n < 200; ++n) {
      std::array<std::int16_t, 64>& block = blocks.emplace_back();
      for (std::int16_t& c : block) {
        if (static_cast<int>(random() % 100) < density)
          c = static_cast<std::int16_t>(static_cast<int>(random() % 2047) - 1023);
      }
    }
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::uint64_t expected = 0;
    for (int k = 0; k < 64; ++k) {
      if (blocks[b][static_cast<std::size_t>(kNatural[k])] != 0) expected |= std::uint64_t{1} << k;
    }
    EXPECT_EQ(image::jpeg_huffman::NonZeroInZigzagOrderPlain(blocks[b].data()), expected) << "block " << b;
#if defined(__SSE2__)
    EXPECT_EQ(image::jpeg_huffman::NonZeroInZigzagOrderSse2(blocks[b].data()), expected) << "block " << b;
#endif
  }
}

}  // namespace
