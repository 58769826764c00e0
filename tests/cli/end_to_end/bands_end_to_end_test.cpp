// A batch to JPEG draws its outputs a band of rows at a time, in buffers each
// worker keeps from one input to the next: a plain batch's JPEGs and PNGs
// straight from the decoder to the writers, every other photo (turned,
// stored turned, interlaced, its axis found) decoded whole and drawn from it
// in bands. Its outputs must be those of the whole pictures drawn at once
// (which a report asks for) and those of each input run on its own, byte for
// byte: for photos read in bands (also of an odd height, which the drawing
// squeezes or stretches by a row), for those that must be decoded whole (a
// turn, an orientation tag, wherever the file stores it, an interlaced PNG),
// for turns of every kind, with the background filled and cut to the face,
// and in any order of sizes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "image/core/crop.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/format_builders.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"

namespace {

namespace fs = std::filesystem;
using image::testing::Bytes;

// Largest first, then smaller ones, then a large one again, so that every
// buffer a worker keeps is reused by an input of another size.
const char* const kInputs[] = {"portrait.jpg",      "odd.jpg",           "sideways.jpg",   "cmyk.jpg",
                               "astronaut.png",     "grey-alpha.png",    "interlaced.png", "stretched.png",
                               "sideways-late.png", "portrait-again.jpg"};
const char* const kKinds[] = {"left", "right", "modified"};

void WriteInputs(const fs::path& folder) {
  const fs::path camera = image::testing::PhotoDir() / "vice-president-portrait.jpg";
  fs::copy_file(camera, folder / "portrait.jpg");
  fs::copy_file(camera, folder / "portrait-again.jpg");
  // Inks turned into light a few rows at a time.
  fs::copy_file(image::testing::PhotoDir() / "chelsea_cmyk.jpg", folder / "cmyk.jpg");
  // Odd heights, which the drawing squeezes (45 rows into 44) or stretches
  // (47 into 48).
  image::testing::WriteBytes(folder / "odd.jpg", image::EncodeJpeg(image::testing::CoordinatePhoto(101, 45), 92));
  image::testing::WriteBytes(folder / "stretched.png", image::EncodePng(image::testing::CoordinatePhoto(120, 47)));
  // Stored turned, as a phone held sideways stores it: drawn whole.
  const image::Surface chelsea = image::testing::LoadPhoto("chelsea");
  const image::Surface sideways = image::testing::StoredAs(chelsea, 6);
  const Bytes turn = image::testing::ExifWithOrientation(6, false);
  image::testing::WriteBytes(folder / "sideways.jpg",
                             image::testing::WithExifSegment(image::EncodeJpeg(sideways, 90), turn));
  image::testing::WriteBytes(folder / "astronaut.png", image::EncodePng(image::testing::LoadPhoto("astronaut")));
  // Transparent pixels laid over white band by band.
  Bytes alpha(static_cast<std::size_t>(chelsea.Width()) * chelsea.Height());
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(i * 7 % 256);
  image::testing::WriteBytes(folder / "grey-alpha.png",
                             image::testing::PngFile(chelsea, image::testing::PngForm::GreyAlpha, alpha));
  // Rows in seven passes: drawn whole.
  image::testing::WriteBytes(folder / "interlaced.png",
                             image::testing::PngFile(chelsea, image::testing::PngForm::Rgb16, {},
                                                     {.interlaced = true, .exifAfterPixels = {}}));
  // The orientation told only after the pixels, of a picture stored with an
  // even height: read in bands, then drawn whole once the tag is read.
  const image::Surface evenSideways = image::testing::StoredAs(image::Crop(chelsea, {0, 0, 450, 300}), 6);
  image::testing::WriteBytes(folder / "sideways-late.png",
                             image::testing::PngFile(evenSideways, image::testing::PngForm::Rgb16, {},
                                                     {.interlaced = false, .exifAfterPixels = turn}));
}

cli_test::CliRun RunInto(const fs::path& folder, std::vector<std::string> inputs,
                         const std::vector<std::string>& options, const std::string& out, bool report) {
  fs::create_directories(folder / out);
  std::vector<std::string> args = std::move(inputs);
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--ext", "jpg", "--modified", "-j", "1", "-o", out});
  if (report) args.insert(args.end(), {"--report", out + "/report.json"});
  return cli_test::RunCli(args, folder);
}

struct OptionsCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> inputs = std::vector<std::string>(std::begin(kInputs), std::end(kInputs));
};

// Tests name a case by its name alone.
void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

class PlainBatchBands : public testing::TestWithParam<OptionsCase> {};

TEST_P(PlainBatchBands, OutputsAreThoseOfTheWholeDrawingOfEachInputAlone) {
  cli_test::ScratchFolder folder;
  WriteInputs(folder.Path());
  const std::vector<std::string>& all = GetParam().inputs;
  const std::vector<std::string>& options = GetParam().options;

  const cli_test::CliRun banded = RunInto(folder.Path(), all, options, "banded", false);
  ASSERT_EQ(banded.status, 0) << banded.err;
  const cli_test::CliRun whole = RunInto(folder.Path(), all, options, "whole", true);
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const std::string& input : all) {
    const std::string own = "alone-" + input;
    const cli_test::CliRun alone = RunInto(folder.Path(), {input}, options, own, true);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string stem = fs::path(input).stem().string();
    for (const char* kind : kKinds) {
      const std::string name = stem + "." + kind + ".jpg";
      SCOPED_TRACE(name);
      const Bytes expected = image::testing::ReadBytes(folder.Path() / own / name);
      ASSERT_FALSE(expected.empty());
      EXPECT_TRUE(image::testing::ReadBytes(folder.Path() / "banded" / name) == expected) << "plain batch";
      EXPECT_TRUE(image::testing::ReadBytes(folder.Path() / "whole" / name) == expected) << "batch with a report";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Options, PlainBatchBands,
                         testing::Values(OptionsCase{"AsTheyAre", {}},
                                         OptionsCase{"ShiftedAndFilled", {"--slide", "-37", "--fill", "-q", "75"}},
                                         // Rows that move: every photo decoded whole.
                                         OptionsCase{"Turned", {"--rotate", "0.5"}},
                                         OptionsCase{"TurnedATenth", {"--rotate", "0.1", "--slide", "3"}},
                                         OptionsCase{"TurnedAThirdAndFilled", {"--rotate", "30", "--fill"}},
                                         OptionsCase{"TurnedAQuarterAndShifted", {"--rotate", "90", "--slide", "5"}},
                                         OptionsCase{"TurnedBackAndFilled", {"--rotate", "-135", "--fill"}},
                                         OptionsCase{"UpsideDown", {"--rotate", "180", "--slide", "-2"}},
                                         // Each face's axis, its outputs cut to its head and
                                         // shoulders; without a face, the whole photo's axis.
                                         OptionsCase{"FacesCutAndFilled",
                                                     {"--auto", "--crop", "--fill"},
                                                     {"portrait.jpg", "odd.jpg", "sideways.jpg", "astronaut.png",
                                                      "interlaced.png", "portrait-again.jpg"}}),
                         [](const testing::TestParamInfo<OptionsCase>& c) { return c.param.name; });

// A damaged JPEG or PNG fails in the middle of its bands as it fails drawn
// whole: one error line, and nothing written.
TEST(BandsOfADamagedFile, FailWithOneLineAndLeaveNothing) {
  cli_test::ScratchFolder folder;
  for (const char* name : {"corrupt.jpg", "truncated.jpg"}) {
    fs::copy_file(image::testing::PhotoDir() / name, folder.Path() / name);
  }
  Bytes png = image::EncodePng(image::testing::LoadPhoto("chelsea"));
  png.resize(png.size() / 2);
  image::testing::WriteBytes(folder.Path() / "cut-short.png", png);
  const cli_test::CliRun run =
      RunInto(folder.Path(), {"corrupt.jpg", "truncated.jpg", "cut-short.png"}, {}, "out", false);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 3u) << run.err;
  EXPECT_EQ(cli_test::Count(run.err, "error: corrupt.jpg: cannot decode JPEG: Corrupt JPEG data"), 1u) << run.err;
  EXPECT_EQ(cli_test::Count(run.err, "error: truncated.jpg: cannot decode JPEG: Premature end of JPEG file"), 1u)
      << run.err;
  EXPECT_EQ(cli_test::Count(run.err, "error: cut-short.png: cannot decode PNG: file cut short"), 1u) << run.err;
  EXPECT_TRUE(fs::is_empty(folder.Path() / "out"));
}

}  // namespace
