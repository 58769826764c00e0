// The CLI draws what the window draws: for a 371 x 468 photo and whole-degree
// angles and whole-pixel shifts, its modified photo and results are bit for
// bit the window's Pic1 and Pic2, both from the pipeline functions and from
// the built executable's output files.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "image/codecs/decode_image.h"
#include "image/codecs/png_codec.h"
#include "image/core/units.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"
#include "tests/support/update.h"

namespace {

using image::testing::DescribeMismatch;

constexpr int kWindowWidth = 371;
constexpr int kWindowHeight = 468;

struct WindowCase {
  int angle;
  int slide;
  image::Side side;
  bool fill;
};

std::string Describe(const WindowCase& c) {
  std::ostringstream out;
  out << "angle " << c.angle << ", slide " << c.slide << ", side " << (c.side == image::Side::Left ? "LEFT" : "RIGHT")
      << ", fill " << (c.fill ? "on" : "off");
  return out.str();
}

// Pic1 and Pic2 of the window after one update with these inputs.
struct WindowPictures {
  image::Surface pic1{kWindowWidth, kWindowHeight};
  image::Surface pic2{kWindowWidth, kWindowHeight};
};

WindowPictures WindowUpdate(image::Surface photo, const WindowCase& c) {
  WindowPictures window;
  image::PictureSize size;
  const image::oracle::UpdateInputs inputs{c.slide, static_cast<float>(c.angle),
                                           c.side == image::Side::Left ? "LEFT" : "RIGHT", c.fill};
  image::oracle::RenderUpdateLiteral(&photo, window.pic1, window.pic2, inputs, size);
  return window;
}

void ExpectWindowPictures(const image::Surface& photo, const WindowCase& c) {
  const WindowPictures window = WindowUpdate(photo, c);
  const image::testing::UpdatedPictures fast =
      image::testing::Update(photo, {static_cast<float>(c.angle), c.slide, c.side, c.fill});
  ASSERT_EQ(DescribeMismatch(window.pic1, fast.modified), "") << "modified photo, " << Describe(c);
  ASSERT_EQ(DescribeMismatch(window.pic2, fast.result), "") << "result, " << Describe(c);
}

const WindowCase kBuiltInCases[] = {
    {0, 0, image::Side::Right, false},     {0, 0, image::Side::Left, true},   {0, 25, image::Side::Left, false},
    {0, -100, image::Side::Right, true},   {1, 0, image::Side::Right, true},  {30, 0, image::Side::Left, false},
    {90, 0, image::Side::Right, false},    {-90, 0, image::Side::Left, true}, {180, 0, image::Side::Left, false},
    {-180, 100, image::Side::Right, true}, {-4, 7, image::Side::Left, true},  {13, -61, image::Side::Right, false},
};

TEST(WindowPipeline, BuiltInPhotoComesOutAsTheWindowDrawsIt) {
  const image::Surface photo = image::testing::LoadPhoto("source_photo");
  ASSERT_EQ(photo.Width(), kWindowWidth);
  ASSERT_EQ(photo.Height(), kWindowHeight);
  for (const WindowCase& c : kBuiltInCases) ExpectWindowPictures(photo, c);
}

// Pure and near white pixels and white runs inside the photo stress the fill.
TEST(WindowPipeline, NoisePhotoComesOutAsTheWindowDrawsIt) {
  std::mt19937 random(2024);
  const image::Surface photo = image::testing::NoisePhoto(kWindowWidth, kWindowHeight, random);
  std::uniform_int_distribution<int> angle(-180, 180), slide(-100, 100), coin(0, 1);
  for (int i = 0; i < 8; ++i) {
    const WindowCase c{angle(random), slide(random), coin(random) ? image::Side::Left : image::Side::Right,
                       coin(random) == 1};
    ExpectWindowPictures(photo, c);
  }
}

// The window derives the photo's size from its HiMetric size; the CLI takes
// the pixel size, which is the same for every size it can meet.
TEST(WindowPipeline, HiMetricRoundTripGivesBackEveryPixelSize) {
  for (std::int32_t pixels = 1; pixels <= 65535; ++pixels) {
    ASSERT_EQ(image::oracle::PixelsFromHiMetric(image::PixelsToHiMetric(pixels)), pixels);
  }
}

// Other sizes: the literal update on surfaces of the photo's size.
TEST(WindowPipeline, AnySizeMatchesTheLiteralUpdateOnSurfacesOfThatSize) {
  struct SizeCase {
    int width, height, angle, slide;
  };
  const SizeCase cases[] = {{512, 512, 7, -40}, {451, 300, -15, 33}, {1, 1, 45, 0},
                            {2, 3, 90, 1},      {975, 1200, 180, 0}, {217, 240, -3, 100}};
  for (const SizeCase& s : cases) {
    image::Surface photo = image::testing::CoordinatePhoto(s.width, s.height);
    for (const image::Side side : {image::Side::Left, image::Side::Right}) {
      image::Surface pic1(s.width, s.height), pic2(s.width, s.height);
      image::PictureSize size;
      const image::oracle::UpdateInputs inputs{s.slide, static_cast<float>(s.angle),
                                               side == image::Side::Left ? "LEFT" : "RIGHT", true};
      image::oracle::RenderUpdateLiteral(&photo, pic1, pic2, inputs, size);
      const image::testing::UpdatedPictures fast =
          image::testing::Update(photo, {static_cast<float>(s.angle), s.slide, side, true});
      ASSERT_EQ(DescribeMismatch(pic1, fast.modified), "") << s.width << "x" << s.height;
      ASSERT_EQ(DescribeMismatch(pic2, fast.result), "") << s.width << "x" << s.height;
    }
  }
}

// The whole way through the executable: PNG in, PNG out, nothing lost.
TEST(WindowPipeline, ExecutableWritesWhatTheWindowDraws) {
  const cli_test::ScratchFolder folder;
  const image::Surface photo = image::testing::LoadPhoto("source_photo");
  image::testing::WriteBytes(folder.Path() / "photo.png", image::EncodePng(photo));
  const WindowCase c{-7, 23, image::Side::Left, true};

  const cli_test::CliRun run = cli_test::RunCli(
      {"photo.png", "--rotate", "-7", "--slide", "23", "--side", "both", "--fill", "--modified"}, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;

  auto read = [&](const char* name) {
    return image::DecodeImage(image::testing::ReadBytes(folder.Path() / name), std::uint64_t{1} << 30);
  };
  const WindowPictures left = WindowUpdate(photo, c);
  const WindowPictures right = WindowUpdate(photo, {c.angle, c.slide, image::Side::Right, c.fill});
  EXPECT_EQ(DescribeMismatch(left.pic1, read("photo.modified.png")), "");
  EXPECT_EQ(DescribeMismatch(left.pic2, read("photo.left.png")), "");
  EXPECT_EQ(DescribeMismatch(right.pic2, read("photo.right.png")), "");
}

}  // namespace
