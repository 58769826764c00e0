// Expanding the inputs: folders, patterns, and what cannot be expanded.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/batch/inputs.h"
#include "tests/cli/run_cli.h"

namespace {

namespace fs = std::filesystem;

// Creates a small non-empty file at path, replacing any file already there.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(Inputs, FolderGivesItsPicturesInNameOrder) {
  const cli_test::ScratchFolder scratch;
  const fs::path dir = scratch.Path();
  // Only a.png, b.JPG and c.jpeg should count. The text and GIF files are left out, and sub.png is
  // skipped because it is a folder, though its name looks like a picture.
  for (const char* name : {"b.JPG", "a.png", "c.jpeg", "notes.txt", "d.gif"}) Touch(dir / name);
  fs::create_directory(dir / "sub.png");
  const std::vector<cli::Input> inputs = cli::ExpandInputs({dir.string()});
  // Sorted by name, so a.png comes before b.JPG, and b.JPG before c.jpeg.
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].path, (dir / "a.png").string());
  EXPECT_EQ(inputs[1].path, (dir / "b.JPG").string());
  EXPECT_EQ(inputs[2].path, (dir / "c.jpeg").string());
  for (const cli::Input& input : inputs) EXPECT_EQ(input.error, "");
}

TEST(Inputs, FolderWithoutPicturesIsAnInputThatFails) {
  const cli_test::ScratchFolder scratch;
  Touch(scratch.Path() / "notes.txt");
  const std::vector<cli::Input> inputs = cli::ExpandInputs({scratch.Path().string()});
  ASSERT_EQ(inputs.size(), 1u);
  // The folder still yields one input, carrying the error, rather than no input at all.
  EXPECT_EQ(inputs[0].error, "the folder holds no JPEG or PNG file");
}

TEST(Inputs, PatternIsExpandedWhenTheShellLeftItAlone) {
  const cli_test::ScratchFolder scratch;
  for (const char* name : {"x1.jpg", "x2.jpg", "y.jpg"}) Touch(scratch.Path() / name);
  const std::vector<cli::Input> inputs =
      cli::ExpandInputs({(scratch.Path() / "x*.jpg").string(), (scratch.Path() / "z*.png").string()});
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].path, (scratch.Path() / "x1.jpg").string());
  EXPECT_EQ(inputs[1].path, (scratch.Path() / "x2.jpg").string());
  EXPECT_EQ(inputs[2].error, "no file matches the pattern");
}

TEST(Inputs, FilesAndMissingPathsStayAsGiven) {
  const cli_test::ScratchFolder scratch;
  Touch(scratch.Path() / "[odd].txt");  // a real file whose name looks like a pattern
  const std::string odd = (scratch.Path() / "[odd].txt").string();
  // Duplicates are kept, and missing plain paths get no error here. A name with brackets that
  // exists as a file is taken as that file, not as a pattern.
  const std::vector<cli::Input> inputs = cli::ExpandInputs({"missing.jpg", odd, "missing.jpg"});
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].path, "missing.jpg");
  EXPECT_EQ(inputs[0].error, "");  // reading it will tell
  EXPECT_EQ(inputs[1].path, odd);
  EXPECT_EQ(inputs[2].path, "missing.jpg");
}

TEST(Inputs, ImageExtensionsInAnyCase) {
  for (const char* yes :
       {"a.jpg", "a.JPEG", "dir/a.Png", "IMG_0001.HEIC", "a.heif", "a.avif", "a.webp", "scan.tif", "scan.TIFF"}) {
    EXPECT_TRUE(cli::HasImageExtension(yes)) << yes;
  }
  // A name without a dot does not count, nor one that is only a dot and an extension; only the
  // last extension is looked at.
  for (const char* no : {"a.gif", "jpg", "a.jpg.txt", ".png"}) EXPECT_FALSE(cli::HasImageExtension(no)) << no;
}

}  // namespace
