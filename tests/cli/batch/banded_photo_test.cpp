// Whether an input's outputs are drawn in bands, decided by the options
// (anything that needs the whole pictures at once draws them whole); and
// whether its photo is read in bands too, decided once before any pixel is
// read: by the options (the axis given, no overlay) and by the file's header
// (a JPEG or PNG stored upright, rows not interlaced, a turn that keeps rows
// as they are).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch/banded_render.h"
#include "cli/batch/input_error.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "tests/support/format_builders.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"

namespace {

using image::testing::Bytes;

cli::Options Parsed(std::vector<std::string> args) {
  args.push_back("photo.jpg");
  cli::ParseOutcome outcome = cli::ParseCommandLine(args, 1);
  if (!outcome.options) throw std::runtime_error("unparsed: " + outcome.err);
  return *outcome.options;
}

// The outputs the options ask for, beside a photo that need not exist.
cli::Plan PlanFor(const cli::Options& options) {
  return cli::PlanOutputs({{"/nonexistent-folder/photo.jpg", {}}}, options).at(0);
}

TEST(BandsCanServe, EveryBatchToJpegWithoutReportOrPage) {
  struct Case {
    std::vector<std::string> args;
    bool bands;
  };
  const Case cases[] = {
      {{"--ext", "jpg"}, true},
      {{"--ext", "JPEG", "--modified", "--side", "left", "--fill"}, true},
      {{"--ext", "jpg", "--rotate", "12", "--slide", "-3"}, true},  // the header says whether rows stay
      {{}, false},                                                  // PNG outputs
      {{"--ext", "webp"}, false},
      {{"--ext", "jpg", "--auto"}, true},  // the photo decoded whole, its outputs in bands
      {{"--ext", "jpg", "--auto", "--faces", "all", "--crop", "--fill"}, true},
      {{"--ext", "jpg", "--overlay"}, true},            // a PNG of the photo, apart
      {{"--ext", "jpg", "--report", "r.json"}, false},  // scores of the whole photo
      {{"--ext", "jpg", "--sheet", "r.html"}, false},   // small pictures of the whole photo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const cli::Options options = Parsed(c.args);
    EXPECT_EQ(cli::BandsCanServe(options, PlanFor(options)), c.bands);
  }
}

TEST(BandedPhoto, OpensOnlyWhatIsStoredUprightInRowsKeptByTheTurn) {
  const image::Surface photo = image::testing::CoordinatePhoto(40, 24);
  const Bytes jpeg = image::EncodeJpeg(photo, 90);
  const Bytes png = image::EncodePng(photo);
  const Bytes upright = image::testing::ExifWithOrientation(1, false);
  const Bytes sideways = image::testing::ExifWithOrientation(6, true);
  using image::testing::PngForm;
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> args;
    bool bands;
  };
  const Case cases[] = {
      {"jpeg", jpeg, {}, true},
      {"jpeg shifted", jpeg, {"--slide", "-20"}, true},
      {"jpeg tagged upright", image::testing::WithExifSegment(jpeg, upright), {}, true},
      {"jpeg stored sideways", image::testing::WithExifSegment(jpeg, sideways), {}, false},
      {"jpeg turned", jpeg, {"--rotate", "5"}, false},
      {"png", png, {}, true},
      {"png 16-bit", image::testing::PngFile(photo, PngForm::Rgb16), {}, true},
      {"png interlaced",
       image::testing::PngFile(photo, PngForm::Rgb16, {}, {.interlaced = true, .exifAfterPixels = {}}),
       {},
       false},
      {"png stored sideways", image::testing::WithExifChunk(png, sideways), {}, false},
      // Known only once the rows are read: drawn whole, whatever it says.
      {"png tag after the pixels",
       image::testing::PngFile(photo, PngForm::Rgb16, {}, {.interlaced = false, .exifAfterPixels = upright}),
       {},
       false},
      {"not a photo", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'}, {}, false},
      {"the options want the whole photo", jpeg, {"--report", "r.json"}, false},
      {"the axis to be found", jpeg, {"--auto"}, false},
      {"an overlay of the photo", jpeg, {"--overlay"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--ext", "jpg"});
    const cli::Options options = Parsed(args);
    const std::optional<cli::BandedPhoto> banded = cli::BandedPhoto::Open(c.file, PlanFor(options), options);
    ASSERT_EQ(banded.has_value(), c.bands);
    if (banded) {
      EXPECT_EQ(banded->Choice().axis.shift, options.slide);
    }
  }
}

TEST(BandedPhoto, ASlideBeyondHalfTheWidthFailsAsTheWholeDrawingWould) {
  const Bytes jpeg = image::EncodeJpeg(image::testing::CoordinatePhoto(40, 24), 90);
  const cli::Options options = Parsed({"--ext", "jpg", "--slide", "21"});
  EXPECT_THROW(cli::BandedPhoto::Open(jpeg, PlanFor(options), options), cli::InputError);
}

}  // namespace
