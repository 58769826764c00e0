// The terminal's lines for inputs done: one per face when an input has
// several, each with its own axis and outputs; one for an input with a
// single face or none. Names from outside stay shown safely on every line.
#include "cli/command_line/progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

cli::Record Face(double angle, int shift, std::string output) {
  cli::Record face;
  face.angle = angle;
  face.shift = shift;
  face.outputs = {std::move(output)};
  return face;
}

std::string Shown(const cli::Record& record) {
  std::ostringstream err;
  cli::Progress progress(err, false, 1);
  progress.Done(record);
  return err.str();
}

TEST(ProgressDoneLines, OneLinePerFaceWithItsOwnAxisAndOutputs) {
  cli::Record group = Face(-2.5, 14, "group.face1.left.png");
  group.file = "group.png";
  group.outputs.push_back("group.axis.png");
  group.otherFaces = {Face(1.2, -220, "group.face2.left.png"), Face(0, 301, "group.face3.left.png")};
  group.otherFaces[0].file = group.otherFaces[1].file = "group.png";
  EXPECT_EQ(Shown(group),
            "done: group.png face 1 of 3 (angle -2.5, shift 14) -> group.face1.left.png group.axis.png\n"
            "done: group.png face 2 of 3 (angle 1.2, shift -220) -> group.face2.left.png\n"
            "done: group.png face 3 of 3 (angle 0, shift 301) -> group.face3.left.png\n");
}

TEST(ProgressDoneLines, ASingleFaceOrNoneKeepsOneLineWithoutANumber) {
  cli::Record single = Face(-12.35, -7, "a.face1.left.png");
  single.file = "a.png";
  EXPECT_EQ(Shown(single), "done: a.png (angle -12.35, shift -7) -> a.face1.left.png\n");
}

TEST(ProgressDoneLines, EveryFaceLineShowsNamesFromOutsideSafely) {
  cli::Record group = Face(0, 0, "out/b\033[2J.face1.left.png");
  group.file = "b\033[2J.jpg";
  group.otherFaces = {Face(0, 5, "out/b\033[2J.face2.left.png")};
  group.otherFaces[0].file = group.file;
  const std::string shown = Shown(group);
  EXPECT_EQ(shown.find('\033'), std::string::npos) << shown;
  EXPECT_NE(
      shown.find("done: 'b'$'\\033''[2J.jpg' face 2 of 2 (angle 0, shift 5) -> 'out/b'$'\\033''[2J.face2.left.png'\n"),
      std::string::npos)
      << shown;
}

}  // namespace
