// HEIC and AVIF as phones and browsers write them: the rotation and mirror
// properties applied, the EXIF orientation only where there are none, grids
// of tiles read whole, their whole size checked against the limit, colour
// profiles carried or made from an nclx description, alpha over white.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "image/codecs/decode_image.h"
#include "image/codecs/heif_decode.h"
#include "tests/support/format_builders.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace {

using image::testing::Bytes;
using image::testing::DifferenceOf;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

// Lossy coding moves a channel by a few levels; a wrong turn or a misplaced
// tile moves it by tens on these pictures.
void ExpectLooksLike(const image::Surface& decoded, const image::Surface& expected, const std::string& what) {
  ASSERT_EQ(decoded.Width(), expected.Width()) << what;
  ASSERT_EQ(decoded.Height(), expected.Height()) << what;
  const image::testing::ChannelDifference d = DifferenceOf(decoded, expected);
  EXPECT_LT(d.mean, 2.0) << what;
  EXPECT_LT(d.largest, 40) << what;
}

image::Surface Portrait(int width, int height) {
  const image::Surface photo = image::testing::LoadPhoto("astronaut");
  image::Surface cut(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) cut.Row(y)[x] = photo.Row(60 + y)[150 + x];
  }
  return cut;
}

TEST(Heif, RotationAndMirrorPropertiesTurnEveryStoredFormUpright) {
  // Wider than high and without symmetry, so that any wrong turn shows.
  const image::Surface upright = image::testing::CoordinatePhoto(96, 64);
  for (int value = 1; value <= 8; ++value) {
    image::testing::HeifOptions options;
    options.quality = 100;
    options.orientation = value;
    ExpectLooksLike(image::DecodeImage(image::testing::HeifFile(upright, options), kNoLimit), upright,
                    "orientation " + std::to_string(value));
  }
}

TEST(Heif, TheExifOrientationCountsOnlyWithoutTheProperties) {
  const image::Surface upright = Portrait(160, 96);
  // iPhones write both, describing the one turn: it is made once.
  ExpectLooksLike(image::DecodeImage(
                      image::testing::HeifGrid(upright, 64, 3, image::testing::ExifWithOrientation(6, true)), kNoLimit),
                  upright, "irot and EXIF");
  // A converter that kept only the EXIF tag: the tag turns the photo.
  const image::Surface stored = image::testing::StoredAs(upright, 6);
  ExpectLooksLike(image::DecodeImage(
                      image::testing::HeifGrid(stored, 64, 0, image::testing::ExifWithOrientation(6, false)), kNoLimit),
                  upright, "EXIF alone");
  image::testing::HeifOptions single;
  single.orientation = 8;
  single.exif = image::testing::ExifWithOrientation(8, true);
  ExpectLooksLike(image::DecodeImage(image::testing::HeifFile(upright, single), kNoLimit), upright,
                  "single image, irot and EXIF");
}

TEST(Heif, AGridOfTilesIsReadWhole) {
  // 3 x 2 tiles of 64 with the last column and row cut by the grid's size.
  const image::Surface picture = Portrait(170, 100);
  const Bytes grid = image::testing::HeifGrid(picture, 64);
  EXPECT_EQ(image::SniffFormat(grid), image::ImageFormat::Heif);
  ExpectLooksLike(image::DecodeImage(grid, kNoLimit), picture, "grid");
  // Turned a quarter for viewing, the grid's sides swap.
  ExpectLooksLike(image::DecodeImage(image::testing::HeifGrid(picture, 64, 1), kNoLimit), picture, "turned grid");
  // The picture as one tile, placed on its canvas by an overlay.
  ExpectLooksLike(
      image::DecodeImage(image::testing::HeifOverlay(picture, 256, picture.Width(), picture.Height()), kNoLimit),
      picture, "overlay");
}

TEST(Heif, TheLimitCountsTheGridsWholeSizeBeforeDecoding) {
  const Bytes grid = image::testing::HeifGrid(Portrait(170, 100), 64);
  EXPECT_EQ(image::DecodeImage(grid, 17000).Width(), 170);
  try {
    image::DecodeImage(grid, 16999);
    ADD_FAILURE() << "accepted";
  } catch (const image::CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("170 x 100"), std::string::npos) << e.what();
  }
}

// libheif reserves what a grid's or an overlay's description or the HEVC
// parameter sets say, whatever size the image declares: a forged one is
// refused first.
TEST(Heif, ACodedPictureLargerThanTheDeclaredImageIsRefused) {
  const auto replace = [](Bytes file, const Bytes& from, const Bytes& to) {
    const auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
    EXPECT_NE(at, file.end());
    if (at != file.end()) std::copy(to.begin(), to.end(), at);
    return file;
  };
  // The grid's description (version, flags, rows - 1, columns - 1, width,
  // height) claiming 65535 x 65535.
  const Bytes grid = replace(image::testing::HeifGrid(Portrait(170, 100), 64), {0, 0, 1, 2, 0, 170, 0, 100},
                             {0, 0, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF});
  // An overlay placing the picture on a 30000 x 30000 canvas.
  const Bytes overlay = image::testing::HeifOverlay(Portrait(170, 100), 256, 30000, 30000);
  // A 512 x 512 picture whose 'ispe' declares 64 x 64.
  const Bytes coded = replace(image::testing::HeifFile(image::testing::CoordinatePhoto(512, 512)),
                              {'i', 's', 'p', 'e', 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0},
                              {'i', 's', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 64});
  for (const Bytes& file : {grid, overlay, coded}) {
    try {
      image::DecodeImage(file, kNoLimit);
      ADD_FAILURE() << "decoded";
    } catch (const image::CodecError& e) {
      EXPECT_STREQ(e.what(), "cannot decode HEIF: its coded picture is larger than the image it declares");
    }
  }
}

TEST(Heif, AvifAndTransparencyDecode) {
  const image::Surface picture = Portrait(96, 64);
  image::testing::HeifOptions avif;
  avif.avif = true;
  const Bytes file = image::testing::HeifFile(picture, avif);
  EXPECT_EQ(image::SniffFormat(file), image::ImageFormat::Heif);
  ExpectLooksLike(image::DecodeImage(file, kNoLimit), picture, "AVIF");

  // The left half transparent: white there, the picture on the right.
  image::testing::HeifOptions alpha;
  alpha.quality = 100;
  alpha.alpha.resize(96 * 64);
  image::Surface expected = picture;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      alpha.alpha[static_cast<std::size_t>(y * 96 + x)] = x < 48 ? 0 : 255;
      if (x < 48) expected.Row(y)[x] = image::kWhitePixel;
    }
  }
  ExpectLooksLike(image::DecodeImage(image::testing::HeifFile(picture, alpha), kNoLimit), expected, "alpha");
}

// The red colorant of a profile, adapted to D50 as profiles hold it.
cmsCIEXYZ RedColorant(const Bytes& profile) {
  cmsHPROFILE opened = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  EXPECT_NE(opened, nullptr);
  if (opened == nullptr) return {};
  const auto* const red = static_cast<const cmsCIEXYZ*>(cmsReadTag(opened, cmsSigRedColorantTag));
  const cmsCIEXYZ value = red != nullptr ? *red : cmsCIEXYZ{};
  cmsCloseProfile(opened);
  return value;
}

TEST(Heif, ColourProfilesAreCarriedAndNclxBecomesOne) {
  const image::Surface picture = Portrait(64, 64);
  // sRGB's description needs no profile: outputs without one are sRGB.
  image::testing::HeifOptions srgb;
  srgb.nclxPrimaries = 1;
  EXPECT_TRUE(image::DecodePhoto(image::testing::HeifFile(picture, srgb), kNoLimit).iccProfile.empty());

  // Display P3 (primaries 12 with sRGB's curve), as phones describe it.
  image::testing::HeifOptions p3;
  p3.nclxPrimaries = 12;
  const Bytes profile = image::DecodePhoto(image::testing::HeifFile(picture, p3), kNoLimit).iccProfile;
  ASSERT_FALSE(profile.empty());
  const cmsCIEXYZ red = RedColorant(profile);
  EXPECT_NEAR(red.X, 0.5151, 0.002);
  EXPECT_NEAR(red.Y, 0.2412, 0.002);
  EXPECT_NEAR(red.Z, -0.0011, 0.002);

  // A profile in the file is carried as it is.
  image::testing::HeifOptions carried;
  carried.icc = profile;
  EXPECT_EQ(image::DecodePhoto(image::testing::HeifFile(picture, carried), kNoLimit).iccProfile, profile);
}

// A profile made from an nclx description must not carry the time it was
// made: the same photo gives the same output bytes on every run.
TEST(Heif, AProfileMadeFromNclxIsTheSameBytesOnEveryRun) {
  image::testing::HeifOptions p3;
  p3.nclxPrimaries = 12;
  const Bytes file = image::testing::HeifFile(Portrait(32, 32), p3);
  const Bytes profile = image::DecodePhoto(file, kNoLimit).iccProfile;
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(image::DecodePhoto(file, kNoLimit).iccProfile, profile);
  cmsHPROFILE const read = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  ASSERT_NE(read, nullptr);
  std::tm made{};
  ASSERT_TRUE(cmsGetHeaderCreationDateTime(read, &made));
  EXPECT_EQ(made.tm_year + 1900, 2020);
  EXPECT_EQ(made.tm_mon + 1, 1);
  EXPECT_EQ(made.tm_mday, 1);
  EXPECT_EQ(made.tm_hour * 3600 + made.tm_min * 60 + made.tm_sec, 0);
  // Its ID is the MD5 of the profile as it stands, date included.
  cmsUInt8Number id[16], again[16];
  cmsGetHeaderProfileID(read, id);
  ASSERT_TRUE(cmsMD5computeID(read));
  cmsGetHeaderProfileID(read, again);
  EXPECT_TRUE(std::equal(std::begin(id), std::end(id), std::begin(again)));
  cmsCloseProfile(read);
}

// 8-bit pictures are converted from their YCbCr planes here, not by
// libheif: the colours must be libheif's, within its own rounding, for
// every matrix and range.
TEST(Heif, ColoursMatchLibheifsOwnConversion) {
  const image::Surface picture = Portrait(96, 64);
  const struct {
    int matrix;
    bool fullRange;
    bool avif;
  } cases[] = {{6, true, false}, {1, false, false}, {9, true, true}, {5, false, true}, {0, true, false}};
  for (const auto& c : cases) {
    image::testing::HeifOptions options;
    options.avif = c.avif;
    options.nclxPrimaries = 1;
    options.nclxMatrix = c.matrix;
    options.nclxFullRange = c.fullRange;
    if (c.matrix == 0) options.quality = 100;  // RGB planes want 4:4:4
    const Bytes file = image::testing::HeifFile(picture, options);
    heif_context* const context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* rgb = nullptr;
    ASSERT_EQ(heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code,
              heif_error_Ok);
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    ASSERT_EQ(heif_decode_image(handle, &rgb, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
              heif_error_Ok);
    int stride = 0;
    const std::uint8_t* const plane = heif_image_get_plane_readonly(rgb, heif_channel_interleaved, &stride);
    image::Surface expected(96, 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 96; ++x) {
        const std::uint8_t* const p = plane + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
        expected.Row(y)[x] = 0xFF000000u | image::Pixel{p[0]} << 16 | image::Pixel{p[1]} << 8 | p[2];
      }
    }
    heif_image_release(rgb);
    heif_image_handle_release(handle);
    heif_context_free(context);
    const image::testing::ChannelDifference d = DifferenceOf(image::DecodeImage(file, kNoLimit), expected);
    EXPECT_LE(d.largest, 3) << "matrix " << c.matrix << (c.fullRange ? " full" : " limited");
    EXPECT_LT(d.mean, 0.5) << "matrix " << c.matrix << (c.fullRange ? " full" : " limited");
  }
}

TEST(Heif, DamagedFilesFailWithAReason) {
  const Bytes file = image::testing::HeifFile(Portrait(64, 64));
  // A grid of one tile (item 1) whose reference names its Exif block (item
  // 3) as the tile: libheif itself would abort the process.
  Bytes exifAsTile = image::testing::HeifGrid(Portrait(64, 64), 64, 0, image::testing::ExifWithOrientation(1, false));
  const Bytes dimg{'d', 'i', 'm', 'g', 0, 2, 0, 1, 0, 1};
  const auto at = std::search(exifAsTile.begin(), exifAsTile.end(), dimg.begin(), dimg.end());
  ASSERT_NE(at, exifAsTile.end());
  at[9] = 3;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"cut in half", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2))},
      {"header only", Bytes(file.begin(), file.begin() + 40)},
      {"a tile that is no picture", exifAsTile},
  };
  for (const auto& c : cases) {
    try {
      image::DecodeImage(c.bytes, kNoLimit);
      ADD_FAILURE() << c.what << ": decoded";
    } catch (const image::CodecError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot decode HEIF: ", 0), 0u) << c.what << ": " << e.what();
    }
  }
}

// ---- Geometry properties: clap, irot, imir ---------------------------------

// The literal geometry, pixel by pixel: the oracle the decoder's turned and
// cropped pictures are checked against. Coordinates are the input's pixels,
// x to the right and y down from the top-left pixel.
struct Step {
  enum Kind { Crop, Turn, Mirror } kind;
  int value = 0;  // Turn: anticlockwise quarters; Mirror: 1 about the horizontal axis
};

// A clean aperture of 40 x 30 whose centre lies 4 right of and 3 above the
// picture's centre: whole pixels on every side of the 96 x 64 picture.
constexpr int kClap[] = {40, 30, 4, -3};

image::Surface Oracle(const image::Surface& in, const Step& step) {
  const int w = in.Width(), h = in.Height();
  if (step.kind == Step::Crop) {
    const int left = (w - kClap[0]) / 2 + kClap[2], top = (h - kClap[1]) / 2 + kClap[3];
    image::Surface out(kClap[0], kClap[1]);
    for (int y = 0; y < kClap[1]; ++y) {
      for (int x = 0; x < kClap[0]; ++x) out.Row(y)[x] = in.Row(top + y)[left + x];
    }
    return out;
  }
  const bool swap = step.kind == Step::Turn && step.value % 2 == 1;
  image::Surface out(swap ? h : w, swap ? w : h);
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      int sx = x, sy = y;
      if (step.kind == Step::Mirror) {
        (step.value == 1 ? sy : sx) = step.value == 1 ? h - 1 - y : w - 1 - x;
      } else if (step.value == 1) {
        sx = w - 1 - y, sy = x;  // a quarter anticlockwise: the top-right corner comes to the top left
      } else if (step.value == 2) {
        sx = w - 1 - x, sy = h - 1 - y;
      } else if (step.value == 3) {
        sx = y, sy = h - 1 - x;
      }
      out.Row(y)[x] = in.Row(sy)[sx];
    }
  }
  return out;
}

struct Coding {
  const char* name;
  bool avif;
  const char* chroma;
  int bitDepth;
};

// libheif's own decoding with its transformations, for the size it gives.
std::pair<int, int> LibheifSize(const Bytes& file) {
  heif_context* const context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* rgb = nullptr;
  std::pair<int, int> size{-1, -1};
  if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &rgb, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
          heif_error_Ok) {
    size = {heif_image_get_width(rgb, heif_channel_interleaved), heif_image_get_height(rgb, heif_channel_interleaved)};
  }
  if (rgb != nullptr) heif_image_release(rgb);
  if (handle != nullptr) heif_image_handle_release(handle);
  heif_context_free(context);
  return size;
}

class HeifGeometry : public testing::TestWithParam<Coding> {};

// Every combination of a clean aperture, a turn and a mirror, in the order
// they apply (clap, irot, imir): the picture comes out at the size libheif
// gives it, and exactly as the stored picture converted to RGB first and
// then cropped, turned and mirrored (libheif would turn the chroma planes
// before converting, which moves colours along edges).
TEST_P(HeifGeometry, PropertiesApplyAfterTheConversionInTheirOrder) {
  image::testing::HeifOptions options;
  options.avif = GetParam().avif;
  options.chroma = GetParam().chroma;
  options.bitDepth = GetParam().bitDepth;
  const Bytes coded = image::testing::HeifFile(Portrait(96, 64), options);
  const image::Surface stored = image::DecodeImage(image::testing::HeifWithProperties(coded, {}), kNoLimit);
  ASSERT_EQ(stored.Width(), 96);
  ASSERT_EQ(stored.Height(), 64);
  for (const bool crop : {false, true}) {
    for (int turn = 0; turn < 4; ++turn) {
      for (int mirror = -1; mirror <= 1; ++mirror) {
        std::vector<Bytes> properties;
        std::vector<Step> steps;
        std::string what;
        if (crop) {
          properties.push_back(image::testing::HeifCleanAperture(kClap[0], kClap[1], kClap[2], kClap[3]));
          steps.push_back({Step::Crop, 0});
          what += "clap ";
        }
        if (turn != 0) {
          properties.push_back(image::testing::HeifRotation(turn));
          steps.push_back({Step::Turn, turn});
          what += "irot " + std::to_string(turn) + " ";
        }
        if (mirror >= 0) {
          properties.push_back(image::testing::HeifMirror(mirror == 1));
          steps.push_back({Step::Mirror, mirror});
          what += mirror == 1 ? "imir upside down" : "imir left to right";
        }
        SCOPED_TRACE(what);
        image::Surface expected = stored;
        for (const Step& step : steps) expected = Oracle(expected, step);
        const Bytes file = image::testing::HeifWithProperties(coded, properties);
        const image::Surface decoded = image::DecodeImage(file, kNoLimit);
        // libheif 1.15 cannot mirror a picture of more than 8 bits itself:
        // there it gives no size to compare with.
        if (const std::pair<int, int> size = LibheifSize(file); size.first >= 0 || GetParam().bitDepth == 8) {
          EXPECT_EQ(std::pair(decoded.Width(), decoded.Height()), size);
        }
        const image::testing::ChannelDifference d = DifferenceOf(decoded, expected);
        EXPECT_EQ(d.largest, 0) << image::testing::DescribeMismatch(expected, decoded);
      }
    }
  }
}

// AV1 at 8 bits 4:2:0 only: libaom (3.6) asserts when libheif asks it for
// other forms.
INSTANTIATE_TEST_SUITE_P(Codings, HeifGeometry,
                         testing::Values(Coding{"Hevc420", false, "420", 8}, Coding{"Hevc422", false, "422", 8},
                                         Coding{"Hevc444", false, "444", 8}, Coding{"Hevc420Ten", false, "420", 10},
                                         Coding{"Hevc422Ten", false, "422", 10}, Coding{"Hevc444Ten", false, "444", 10},
                                         Coding{"Av1420", true, "420", 8}),
                         [](const testing::TestParamInfo<Coding>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(HeifGeometry, ACleanApertureOutsideThePictureIsRefused) {
  const Bytes coded = image::testing::HeifFile(Portrait(72, 48));
  for (const Bytes& clap :
       {image::testing::HeifCleanAperture(80, 30, 0, 0), image::testing::HeifCleanAperture(40, 30, 20, 0),
        image::testing::HeifCleanAperture(40, 30, 0, 0, 0)}) {
    try {
      image::DecodeImage(image::testing::HeifWithProperties(coded, {clap}), kNoLimit);
      ADD_FAILURE() << "decoded";
    } catch (const image::CodecError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot decode HEIF: ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
