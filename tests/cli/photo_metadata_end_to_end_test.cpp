// trelvik-cli on photos as cameras store them: turned by their orientation
// tag before anything else, written upright without it, with the input's
// colour profile kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/photo_fixtures.h"
#include "tests/cli/photo_metadata_builders.h"
#include "tests/cli/run_cli.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Bytes;
// 2^40 pixels, so no test picture is refused for its size.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

// A plain byte search for a chunk or segment name, used to show that orientation metadata is not
// copied to the outputs.
bool Holds(const Bytes& bytes, const std::string& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(PhotosAsStored, EightOrientationsOfOnePhotoGiveTheSameUprightOutputs) {
  cli_test::ScratchFolder folder;
  // Not symmetric, and wider than high, so that a wrong turn shows.
  const image::Surface upright = cli_test::CoordinatePhoto(60, 44);
  fs::create_directory(folder.Path() / "out");
  std::vector<std::string> args{"-o", "out", "--modified"};
  // Each photo is stored turned as its orientation value says, so that once turned back all eight
  // show the same upright picture.
  for (int value = 1; value <= 8; ++value) {
    const std::string name = "photo" + std::to_string(value) + ".png";
    cli_test::WriteBytes(folder.Path() / name,
                         cli_test::WithExifChunk(image::EncodePng(cli_test::StoredAs(upright, value)),
                                                 cli_test::ExifWithOrientation(value, value % 2 == 1)));
    args.push_back(name);
  }
  const cli_test::CliRun run = cli_test::RunCli(args, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Photo 1 needs no turn, so its outputs are the reference: they must be 60 wide and carry no
  // eXIf chunk, and every other photo's outputs must match them byte for byte.
  for (const char* kind : {"left", "right", "modified"}) {
    const Bytes first = cli_test::ReadBytes(folder.Path() / "out" / (std::string("photo1.") + kind + ".png"));
    EXPECT_EQ(image::DecodeImage(first, kNoLimit).Width(), 60) << kind;
    EXPECT_FALSE(Holds(first, "eXIf")) << kind;
    for (int value = 2; value <= 8; ++value) {
      const fs::path output = folder.Path() / "out" / ("photo" + std::to_string(value) + "." + kind + ".png");
      EXPECT_EQ(cli_test::ReadBytes(output), first) << output;
    }
  }
}

TEST(PhotosAsStored, ASidewaysJpegWithAProfileComesOutUprightWithTheProfile) {
  cli_test::ScratchFolder folder;
  const Bytes camera = cli_test::ReadBytes(cli_test::DataDir() / "vice-president-portrait.jpg");
  const image::DecodedImage original = image::DecodePhoto(camera, kNoLimit);
  ASSERT_FALSE(original.iccProfile.empty());
  // Stored turned left with the tag to turn it right for viewing, as a phone held sideways does.
  const image::Surface small = cli_test::CoordinatePhoto(40, 24);
  // Orientation 6 with the portrait's colour profile embedded, so one run must both turn the
  // pixels and carry the profile over.
  const Bytes sideways = cli_test::WithExifSegment(
      image::EncodeJpeg(cli_test::StoredAs(small, 6), 95, false, original.iccProfile),
      cli_test::ExifWithOrientation(6, false));
  cli_test::WriteBytes(folder.Path() / "phone.jpg", sideways);
  for (const char* ext : {"jpg", "png"}) {
    // Each run writes phone.left with the chosen extension; --force keeps outputs already present
    // from failing the run.
    const cli_test::CliRun run = cli_test::RunCli({"phone.jpg", "--ext", ext, "--force"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes left = cli_test::ReadBytes(folder.Path() / (std::string("phone.left.") + ext));
    const image::DecodedImage decoded = image::DecodePhoto(left, kNoLimit);
    // Stored sideways, the picture is 24 wide and 40 high; 40 by 24 here shows the turn was made.
    EXPECT_EQ(decoded.surface.Width(), 40) << ext;
    EXPECT_EQ(decoded.surface.Height(), 24) << ext;
    // The profile is kept, but the Exif segment with its orientation is dropped, because the
    // pixels are already upright.
    EXPECT_EQ(decoded.iccProfile, original.iccProfile) << ext;
    EXPECT_FALSE(Holds(left, "Exif")) << ext;
  }
}

}  // namespace
