/*
 * Checks the embedded JPEG pictures against their expected properties: decoded size with every
 * pixel opaque, the header info the decoder reports, the JFIF and frame header fields, and whether
 * the picture is left-right symmetric. kPictures drives the parameterised suite, with one instance
 * per picture named after it. A second suite checks that DemoPicture rejects indices outside its
 * range with std::out_of_range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "image/codecs/jpeg_decode.h"
#include "tests/support/channels.h"
#include "tests/support/jfif_header.h"

namespace {

using image::testing::Sampling;

struct PictureCase {
  const char* name;
  assets::Bytes (*bytes)();
  int width;
  int height;
  bool progressive;
  int dpi;
  bool mirrored;  // the samples are symmetric; the source photo must not be
};

// Each row gives width, height, the progressive flag, dots per inch and the mirrored flag, in that
// order. Only demo_4 is progressive and only demo_3 is stored at 300 dpi.
const PictureCase kPictures[] = {
    {"source_photo", [] { return assets::SourcePhoto(); }, 371, 468, false, 72, false},
    {"demo_0", [] { return assets::DemoPicture(0); }, 480, 640, false, 72, true},
    {"demo_1", [] { return assets::DemoPicture(1); }, 975, 1200, false, 72, true},
    {"demo_2", [] { return assets::DemoPicture(2); }, 217, 240, false, 72, true},
    {"demo_3", [] { return assets::DemoPicture(3); }, 662, 772, false, 300, true},
    {"demo_4", [] { return assets::DemoPicture(4); }, 354, 423, true, 72, true},
};

// Mean difference per channel between each pixel and its partner across the
// centre column.
double MirrorDifference(const image::Surface& s) {
  using namespace image::testing;
  long long total = 0;
  long long count = 0;
  for (int y = 0; y < s.Height(); ++y) {
    const image::Pixel* const row = s.Row(y);
    // Only the left half is walked, each pixel paired with the one at the same distance from the
    // right edge. For an odd width the centre column is never visited, since x stops below Width()
    // / 2. Each pair adds three to count, so the result is an average per channel.
    for (int x = 0; x < s.Width() / 2; ++x) {
      const image::Pixel a = row[x];
      const image::Pixel b = row[s.Width() - 1 - x];
      total += std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
      count += 3;
    }
  }
  return static_cast<double>(total) / static_cast<double>(count);
}

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class EmbeddedPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(EmbeddedPicture, DecodesToItsExactSizeWithOpaquePixels) {
  const PictureCase& c = GetParam();
  const image::Surface surface = image::DecodeJpeg(c.bytes());
  ASSERT_EQ(surface.Width(), c.width);
  ASSERT_EQ(surface.Height(), c.height);
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) {
      // ASSERT rather than EXPECT, so the first non-opaque pixel ends the test instead of one
      // failure being reported per pixel.
      ASSERT_EQ(image::testing::Alpha(surface.Row(y)[x]), 0xFF) << "at " << x << ", " << y;
    }
  }
}

TEST_P(EmbeddedPicture, HeaderInfoNamesOnlyTheLastSampleProgressive) {
  const PictureCase& c = GetParam();
  const image::JpegInfo info = image::ReadJpegInfo(c.bytes());
  EXPECT_EQ(info.width, c.width);
  EXPECT_EQ(info.height, c.height);
  EXPECT_EQ(info.progressive, c.progressive);
  EXPECT_EQ(info.components, 3);
}

TEST_P(EmbeddedPicture, IsJfif101YCbCr420WithItsDensity) {
  const PictureCase& c = GetParam();
  const image::testing::JfifHeader header = image::testing::ReadJfifHeader(c.bytes());
  EXPECT_EQ(header.version_major, 1);
  EXPECT_EQ(header.version_minor, 1);
  EXPECT_EQ(header.density_units, 1);
  EXPECT_EQ(header.x_density, c.dpi);
  EXPECT_EQ(header.y_density, c.dpi);
  // 0xC2 is the progressive DCT frame marker and 0xC0 the baseline one, so the marker must agree
  // with the progressive flag.
  EXPECT_EQ(header.frame_marker, c.progressive ? 0xC2 : 0xC0);
  EXPECT_EQ(header.precision, 8);
  EXPECT_EQ(header.width, c.width);
  EXPECT_EQ(header.height, c.height);
  // Luma is sampled 2x2 and both chroma components 1x1, which is 4:2:0 chroma subsampling.
  const std::vector<Sampling> yuv420{{2, 2}, {1, 1}, {1, 1}};
  EXPECT_EQ(header.sampling, yuv420);
}

TEST_P(EmbeddedPicture, IsMirroredExactlyWhenItIsASample) {
  const PictureCase& c = GetParam();
  const double difference = MirrorDifference(image::DecodeJpeg(c.bytes()));
  if (c.mirrored) {
    // Only compression noise separates the halves (about 4 at most, in the
    // smallest and most compressed sample); unmirrored photos score 30 and more.
    EXPECT_LT(difference, 8.0);
  } else {
    // The operator is meant to find something to straighten.
    EXPECT_GT(difference, 20.0);
  }
}

INSTANTIATE_TEST_SUITE_P(All, EmbeddedPicture, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

class DemoPictureIndex : public testing::TestWithParam<int> {};

TEST_P(DemoPictureIndex, OutsideZeroToFourIsOutOfRange) {
  EXPECT_THROW(assets::DemoPicture(GetParam()), std::out_of_range);
}

// Covers both sides of the valid range, including the first index past the end, and the int
// extremes.
INSTANTIATE_TEST_SUITE_P(Invalid, DemoPictureIndex, testing::Values(-1, assets::kDemoPictureCount, INT_MIN, INT_MAX));

}  // namespace
