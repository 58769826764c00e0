// trelvik-cli on photos as cameras store them: turned by their orientation
// tag before anything else, written upright without it, with the input's
// colour profile kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image/codecs/decode_image.h"
#include "image/codecs/jpeg_encode.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photo_metadata_builders.h"
#include "tests/support/photos.h"

namespace {

namespace fs = std::filesystem;
using image::testing::Bytes;
// Passed as the decoder's limit: 2 to the 40th is far above any size these small test photos
// reach, so no decode here is refused for size.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 40;

// A plain byte search, used to find a metadata chunk's name in an encoded file; an empty part
// matches at the start and gives true.
bool Holds(const Bytes& bytes, const std::string& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(PhotosAsStored, EightOrientationsOfOnePhotoGiveTheSameUprightOutputs) {
  cli_test::ScratchFolder folder;
  // Not symmetric, and wider than high, so that a wrong turn shows.
  const image::Surface upright = image::testing::CoordinatePhoto(60, 44);
  fs::create_directory(folder.Path() / "out");
  std::vector<std::string> args{"-o", "out", "--modified"};
  for (int value = 1; value <= 8; ++value) {
    const std::string name = "photo" + std::to_string(value) + ".png";
    // Each file holds the same picture stored as orientation value would store it, tagged with
    // that value; odd values pass true and even values false as the second argument, so both forms
    // are met.
    image::testing::WriteBytes(folder.Path() / name, image::testing::WithExifChunk(
                                                         image::EncodePng(image::testing::StoredAs(upright, value)),
                                                         image::testing::ExifWithOrientation(value, value % 2 == 1)));
    args.push_back(name);
  }
  const cli_test::CliRun run = cli_test::RunCli(args, folder.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  // Orientation 1 is already upright, so photo1's outputs are the reference that the seven turned
  // files must match byte for byte.
  for (const char* kind : {"left", "right", "modified"}) {
    const Bytes first = image::testing::ReadBytes(folder.Path() / "out" / (std::string("photo1.") + kind + ".png"));
    // 60 wide rather than 44 shows the reference itself came out upright.
    EXPECT_EQ(image::DecodeImage(first, kNoLimit).Width(), 60) << kind;
    // eXIf is PNG's Exif chunk; an upright output keeping the tag would be turned a second time by
    // a viewer.
    EXPECT_FALSE(Holds(first, "eXIf")) << kind;
    for (int value = 2; value <= 8; ++value) {
      const fs::path output = folder.Path() / "out" / ("photo" + std::to_string(value) + "." + kind + ".png");
      EXPECT_EQ(image::testing::ReadBytes(output), first) << output;
    }
  }
}

TEST(PhotosAsStored, ASidewaysJpegWithAProfileComesOutUprightWithTheProfile) {
  cli_test::ScratchFolder folder;
  const Bytes camera = image::testing::ReadBytes(image::testing::PhotoDir() / "vice-president-portrait.jpg");
  const image::DecodedImage original = image::DecodePhoto(camera, kNoLimit);
  // Without a profile, the comparison of profiles below would pass on two empty ones.
  ASSERT_FALSE(original.iccProfile.empty());
  // Stored turned left with the tag to turn it right for viewing, as a phone held sideways does.
  const image::Surface small = image::testing::CoordinatePhoto(40, 24);
  // Orientation 6 here: the 40 x 24 picture is stored turned and must come out 40 wide and 24 high
  // again.
  const Bytes sideways =
      image::testing::WithExifSegment(image::EncodeJpeg(image::testing::StoredAs(small, 6), 95, original.iccProfile),
                                      image::testing::ExifWithOrientation(6, false));
  image::testing::WriteBytes(folder.Path() / "phone.jpg", sideways);
  // Both runs write beside the input, so the two outputs differ only by extension.
  for (const char* ext : {"jpg", "png"}) {
    const cli_test::CliRun run = cli_test::RunCli({"phone.jpg", "--ext", ext, "--force"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes left = image::testing::ReadBytes(folder.Path() / (std::string("phone.left.") + ext));
    const image::DecodedImage decoded = image::DecodePhoto(left, kNoLimit);
    EXPECT_EQ(decoded.surface.Width(), 40) << ext;
    EXPECT_EQ(decoded.surface.Height(), 24) << ext;
    EXPECT_EQ(decoded.iccProfile, original.iccProfile) << ext;
    EXPECT_FALSE(Holds(left, "Exif")) << ext;
  }
}

}  // namespace
