// trelvik-cli on the free portrait as phones, browsers and scanners save it:
// every format gives the JPEG's axis and composites; damaged files give one
// error line and no output while the batch goes on; an animation's first
// frame is used with a note; WebP is written lossy or bit-exact lossless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <optional>
#include <string>

#include "image/analysis/axis_search.h"
#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/format_builders.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"
#include "tests/support/update.h"

namespace {

namespace fs = std::filesystem;
using image::testing::Bytes;
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

image::Surface Decoded(const fs::path& path) { return image::DecodeImage(image::testing::ReadBytes(path), kNoLimit); }

// The free portrait made symmetric, then turned by 5 degrees and shifted by
// 30 pixels: an axis the search finds sharply, whose signs would show a
// mirrored or turned decoding.
TEST(PhotoFormats, EveryFormatGivesTheJpegsAxisAndComposites) {
  cli_test::ScratchFolder folder;
  const image::Surface portrait = image::testing::LoadPhoto("vice-president-portrait");
  const image::Surface photo = image::testing::Update(image::testing::SymmetricComposite(portrait), {5, 30}).modified;
  const int width = photo.Width(), height = photo.Height();
  // Half transparent in the bottom rows, below the rows the search compares.
  Bytes alpha(static_cast<std::size_t>(width) * height, 255);
  std::fill(alpha.end() - 10 * width, alpha.end(), 128);
  image::testing::HeifOptions avif;
  avif.avif = true;
  image::testing::WebpOptions lossless;
  lossless.quality = 100;
  lossless.alpha = alpha;
  image::testing::TiffOptions deep, inks;
  deep.form = image::testing::TiffForm::Rgb16;
  inks.form = image::testing::TiffForm::Cmyk;
  const std::map<std::string, Bytes> files = {
      {"jpeg.jpg", image::EncodeJpeg(photo, 92)},
      {"heic.heic", image::testing::HeifFile(photo)},
      // Tiles of 512, as iPhones store their photos.
      {"grid.heic", image::testing::HeifGrid(photo, 512)},
      {"avif.avif", image::testing::HeifFile(photo, avif)},
      {"lossy.webp", image::testing::WebpFile(photo)},
      {"lossless.webp", image::testing::WebpFile(photo, lossless)},
      {"deep.tif", image::testing::TiffFile(photo, deep)},
      {"inks.tif", image::testing::TiffFile(photo, inks)},
      {"deep16.png", image::testing::PngFile(photo, image::testing::PngForm::Rgb16)},
  };
  // The search trelvik-cli runs where it finds no face: on this portrait the
  // face-aware search's window follows the eyes the detector places, which
  // move with any re-encoding, so it would test the detector rather than
  // the decoding.
  std::map<std::string, image::Axis> axes;
  for (const auto& [name, bytes] : files) {
    image::testing::WriteBytes(folder.Path() / name, bytes);
    const std::optional<image::Axis> axis = image::FindAxis(image::DecodeImage(bytes, kNoLimit));
    ASSERT_TRUE(axis.has_value()) << name;
    axes[name] = *axis;
  }
  const image::Axis reference = axes.at("jpeg.jpg");
  EXPECT_NEAR(reference.angle, -5, 1.0);
  EXPECT_NEAR(reference.shift, -30 * std::cos(5 * std::numbers::pi / 180), 2.0);
  for (const auto& [name, axis] : axes) {
    EXPECT_LE(std::abs(axis.angle - reference.angle), 0.2 + 1e-6) << name << ": " << axis.angle;
    EXPECT_LE(std::abs(axis.shift - reference.shift), 1) << name << ": " << axis.shift;
  }

  // The composites trelvik-cli writes at the JPEG's axis, read from each file.
  std::vector<std::string> args{
      "-o", "out", "--rotate", std::to_string(reference.angle), "--slide", std::to_string(reference.shift)};
  for (const auto& [name, bytes] : files) args.push_back(name);
  const cli_test::CliRun run = cli_test::RunCli(args, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [name, bytes] : files) {
    const std::string stem = fs::path(name).stem().string();
    for (const char* side : {"left", "right"}) {
      const image::Surface expected = Decoded(folder.Path() / "out" / (std::string("jpeg.") + side + ".png"));
      const image::Surface actual = Decoded(folder.Path() / "out" / (stem + "." + side + ".png"));
      EXPECT_LT(image::testing::DifferenceOf(actual, expected).mean, 2.5) << name << " " << side;
    }
  }
}

TEST(PhotoFormats, DamagedAndOversizedFilesGiveOneErrorLineEachAndNoOutput) {
  cli_test::ScratchFolder folder;
  const image::Surface picture = image::testing::LoadPhoto("chelsea");
  const Bytes heic = image::testing::HeifFile(picture);
  image::testing::WriteBytes(folder.Path() / "cut.heic", Bytes(heic.begin(), heic.begin() + 500));
  Bytes webp = image::testing::WebpFile(picture);
  webp[16] = 0xFF, webp[17] = 0xFF, webp[18] = 0xFF;  // the first chunk's size runs past the file
  image::testing::WriteBytes(folder.Path() / "broken.webp", webp);
  // 451 x 300 is 0.135 megapixels; the good one is cut to 0.12.
  image::testing::WriteBytes(folder.Path() / "large.tif", image::testing::TiffFile(picture));
  image::Surface smaller(400, 300);
  for (int y = 0; y < 300; ++y) std::copy_n(picture.Row(y), 400, smaller.Row(y));
  image::testing::WriteBytes(folder.Path() / "good.webp", image::testing::WebpFile(smaller));
  const cli_test::CliRun run = cli_test::RunCli(
      {"--max-megapixels", "0.13", "-o", "out", "cut.heic", "broken.webp", "large.tif", "good.webp"}, folder.Path());
  EXPECT_EQ(run.status, 1);
  // In the order the inputs finish, which parallel jobs leave open.
  std::vector<std::string> errors = run.ErrorLines();
  std::sort(errors.begin(), errors.end());
  ASSERT_EQ(errors.size(), 3u) << run.err;
  EXPECT_EQ(errors[0].rfind("error: broken.webp: cannot decode WebP: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("error: cut.heic: cannot decode HEIF: ", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2],
            "error: large.tif: picture of 451 x 300 (0.135 megapixels) is over the limit of 0.13 megapixels");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder.Path() / "out")) written.push_back(entry.path().filename());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"good.left.png", "good.right.png"}));
}

TEST(PhotoFormats, AnAnimationsFirstFrameIsUsedWithANote) {
  cli_test::ScratchFolder folder;
  const image::Surface first = image::testing::CoordinatePhoto(40, 30);
  image::testing::WriteBytes(folder.Path() / "anim.webp",
                             image::testing::AnimatedWebp(first, image::testing::StoredAs(first, 3)));
  const cli_test::CliRun run = cli_test::RunCli({"--modified", "anim.webp"}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(cli_test::Count(run.err, "note: anim.webp: animated WebP of 2 frames: the first is used\n"), 1u) << run.err;
  EXPECT_EQ(Decoded(folder.Path() / "anim.modified.png"), first);
}

// A JPEG with stray bytes between its segments (a cut metadata segment
// leaves them) is read whole, in bands or drawn whole: the batch succeeds,
// the terminal tells what was skipped, the report's record keeps it and the
// review page shows it among the row's notes.
TEST(PhotoFormats, AJpegWithStrayBytesIsDoneWithANoteInItsRecord) {
  cli_test::ScratchFolder folder;
  Bytes jpeg = image::EncodeJpeg(image::testing::LoadPhoto("chelsea"), 90);
  // After the SOI and the JFIF segment: before the first quantisation table.
  const std::size_t afterJfif = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
  ASSERT_EQ(jpeg[afterJfif + 1], 0xDB);
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(afterJfif), {'<', 'b', '>'});
  image::testing::WriteBytes(folder.Path() / "stray.jpg", jpeg);
  const std::string note =
      "damaged data outside the picture skipped (Corrupt JPEG data: 3 extraneous bytes before marker 0xdb)";

  const cli_test::CliRun banded = cli_test::RunCli({"--ext", "jpg", "-o", "banded", "stray.jpg"}, folder.Path());
  ASSERT_EQ(banded.status, 0) << banded.err;
  EXPECT_EQ(cli_test::Count(banded.err, "note: stray.jpg: " + note + "\n"), 1u) << banded.err;

  const cli_test::CliRun whole =
      cli_test::RunCli({"-o", "whole", "--report", "report.json", "--sheet", "page.html", "stray.jpg"}, folder.Path());
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(cli_test::Count(whole.err, "note: stray.jpg: " + note + "\n"), 1u) << whole.err;
  const std::string report = image::testing::ReadText(folder.Path() / "report.json");
  EXPECT_NE(report.find("\"read_note\":\"" + note + "\""), std::string::npos) << report;
  const std::string page = image::testing::ReadText(folder.Path() / "page.html");
  EXPECT_NE(page.find("<p class=note>Read with a note: " + note + "</p>"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder.Path() / "whole" / "stray.left.png"));
}

// The same input and options give the same bytes on every run, also when
// an output carries a profile made for the input (an AVIF whose colours are
// Display P3 by code points): two runs, compared byte for byte.
TEST(PhotoFormats, TheSameInputGivesTheSameBytesOnEveryRun) {
  cli_test::ScratchFolder folder;
  image::testing::HeifOptions p3;
  p3.avif = true;
  p3.nclxPrimaries = 12;
  image::testing::WriteBytes(folder.Path() / "p3.avif",
                             image::testing::HeifFile(image::testing::CoordinatePhoto(64, 48), p3));
  for (const char* out : {"first", "second"}) {
    const cli_test::CliRun run = cli_test::RunCli({"--modified", "-o", out, "p3.avif"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (const char* name : {"p3.left.png", "p3.right.png", "p3.modified.png"}) {
    const Bytes first = image::testing::ReadBytes(folder.Path() / "first" / name);
    const std::string kind = "iCCP";
    EXPECT_NE(std::search(first.begin(), first.end(), kind.begin(), kind.end()), first.end()) << name << ": no profile";
    EXPECT_TRUE(first == image::testing::ReadBytes(folder.Path() / "second" / name)) << name;
  }
}

TEST(PhotoFormats, WebpOutputIsBitExactAtQualityHundredAndCarriesTheProfile) {
  cli_test::ScratchFolder folder;
  fs::copy_file(image::testing::PhotoDir() / "vice-president-portrait.jpg", folder.Path() / "portrait.jpg");
  const image::DecodedImage input =
      image::DecodePhoto(image::testing::ReadBytes(folder.Path() / "portrait.jpg"), kNoLimit);
  for (const char* quality : {"100", "80"}) {
    const cli_test::CliRun run = cli_test::RunCli(
        {"portrait.jpg", "--rotate", "3", "--modified", "-o", quality, "--ext", "WEBP", "-q", quality}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const cli_test::CliRun png =
      cli_test::RunCli({"portrait.jpg", "--rotate", "3", "--modified", "-o", "png"}, folder.Path());
  ASSERT_EQ(png.status, 0) << png.err;
  for (const char* kind : {"left", "right", "modified"}) {
    const image::Surface exact = Decoded(folder.Path() / "png" / (std::string("portrait.") + kind + ".png"));
    const Bytes lossless =
        image::testing::ReadBytes(folder.Path() / "100" / (std::string("portrait.") + kind + ".webp"));
    const Bytes lossy = image::testing::ReadBytes(folder.Path() / "80" / (std::string("portrait.") + kind + ".webp"));
    const image::DecodedImage decoded = image::DecodePhoto(lossless, kNoLimit);
    EXPECT_EQ(decoded.surface, exact) << kind;
    EXPECT_EQ(decoded.iccProfile, input.iccProfile) << kind;
    EXPECT_EQ(image::DecodePhoto(lossy, kNoLimit).iccProfile, input.iccProfile) << kind;
    EXPECT_LT(lossy.size(), lossless.size() / 3) << kind;
    EXPECT_LT(image::testing::DifferenceOf(image::DecodeImage(lossy, kNoLimit), exact).mean, 3.0) << kind;
  }
}

}  // namespace
