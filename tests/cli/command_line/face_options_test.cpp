// The face options: --faces largest|all, --crop, --overlay, and the names
// of the outputs they add.
#include <gtest/gtest.h>

#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"

namespace {

TEST(FaceOptions, DefaultsAndChoices) {
  // The second argument is the number of cores; it does not matter for these options.
  const cli::ParseOutcome plain = cli::ParseCommandLine({"a.jpg"}, 2);
  ASSERT_TRUE(plain.options.has_value());
  EXPECT_FALSE(plain.options->allFaces);
  EXPECT_FALSE(plain.options->crop);
  EXPECT_FALSE(plain.options->overlay);

  // ALL in capitals is accepted, so the choice is matched without regard to case.
  const cli::ParseOutcome all = cli::ParseCommandLine({"--faces", "ALL", "--crop", "--overlay", "a.jpg"}, 2);
  ASSERT_TRUE(all.options.has_value()) << all.err;
  EXPECT_TRUE(all.options->allFaces);
  EXPECT_TRUE(all.options->crop);
  EXPECT_TRUE(all.options->overlay);

  const cli::ParseOutcome largest = cli::ParseCommandLine({"--faces", "largest", "a.jpg"}, 2);
  ASSERT_TRUE(largest.options.has_value());
  EXPECT_FALSE(largest.options->allFaces);

  // A value other than largest or all is a usage error whose message names --faces.
  const cli::ParseOutcome bad = cli::ParseCommandLine({"--faces", "two", "a.jpg"}, 2);
  EXPECT_FALSE(bad.options.has_value());
  EXPECT_EQ(bad.exitCode, cli::kExitUsage);
  EXPECT_NE(bad.err.find("--faces"), std::string::npos) << bad.err;
}

TEST(FaceOptions, OverlayIsAlwaysPngAndFacesAreNumberedBeforeTheKind) {
  // Even with jpg asked for, the overlay is a png named .axis, and the input's folder gives way to
  // the output folder.
  EXPECT_EQ(cli::OutputPath("shots/p.jpg", "out", cli::OutputKind::Overlay, "jpg"), "out/p.axis.png");
  EXPECT_EQ(cli::FaceOutputPath("out/p.left.jpg", 2), "out/p.face2.left.jpg");
  // The face number goes just before the last kind part, so dots earlier in the name stay as they
  // are.
  EXPECT_EQ(cli::FaceOutputPath("my.photo.right.png", 1), "my.photo.face1.right.png");
}

}  // namespace
