// The axis given on the command line, taken without looking at the photo:
// the values as written, and a --slide of more than half the width refused
// with the width it was measured against.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch/axis_choice.h"
#include "cli/batch/input_error.h"
#include "cli/command_line/options.h"

namespace {

cli::Options Parsed(std::vector<std::string> args) {
  args.push_back("photo.jpg");
  cli::ParseOutcome outcome = cli::ParseCommandLine(args, 1);
  if (!outcome.options) throw std::runtime_error("unparsed: " + outcome.err);
  return *outcome.options;
}

TEST(GivenAxis, TakesTheValuesAsWrittenWithinHalfTheWidth) {
  struct Case {
    std::vector<std::string> args;
    int width;
    double angle;
    int shift;
  };
  const Case cases[] = {
      {{}, 100, 0, 0},
      {{"--rotate", "-12.35"}, 100, -12.35, 0},  // not rounded: drawn and reported as given
      {{"--slide", "50"}, 100, 0, 50},           // exactly half the width
      {{"--slide", "-50"}, 101, 0, -50},         // half of an odd width, rounded down
      {{"--rotate", "3", "--slide", "-7"}, 15, 3, -7},
      {{"--slide", "0"}, 1, 0, 0},  // a photo one pixel wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " width " + std::to_string(c.width));
    const cli::AxisChoice choice = cli::GivenAxis(c.width, Parsed(c.args));
    EXPECT_EQ(choice.axis.angle, c.angle);
    EXPECT_EQ(choice.axis.shift, c.shift);
    EXPECT_FALSE(choice.face.has_value());
    EXPECT_FALSE(choice.landmarkAngle.has_value());
    EXPECT_EQ(choice.warning, "");
  }
}

TEST(GivenAxis, RefusesASlideBeyondHalfTheWidthNamingIt) {
  struct Case {
    const char* slide;
    int width;
    const char* error;
  };
  const Case cases[] = {
      {"51", 100, "--slide 51 is more than half the width (50 pixels)"},
      {"-51", 101, "--slide -51 is more than half the width (50 pixels)"},
      {"1", 1, "--slide 1 is more than half the width (0 pixels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slide);
    try {
      cli::GivenAxis(c.width, Parsed({"--slide", c.slide}));
      ADD_FAILURE() << "accepted";
    } catch (const cli::InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

// The whole photo's search ends at the edge of its range where the best
// lies beyond it: the record says so, once the angle (compared the short way
// round, as a range may reach past 180 degrees) or the shift is within half
// a tenth or on the pixel of it.
TEST(EdgeOfRangeWarning, NamesAnAxisOnTheRangesEdge) {
  struct Case {
    double angle;
    int shift;
    double angleCentre, angleSpan;
    int shiftCentre, shiftSpan;
    int width;
    std::string warning;
  };
  const std::string none;
  const Case cases[] = {
      {-30.0, 0, 0, 30, 0, -1, 600, "axis at the edge of the searched range (-30.0°): check it"},
      {30.0, 12, 0, 30, 0, -1, 600, "axis at the edge of the searched range (30.0°): check it"},
      {-29.9, 0, 0, 30, 0, -1, 600, none},
      {29.96, 0, 0, 30, 0, -1, 600, "axis at the edge of the searched range (30.0°): check it"},
      {0, -100, 0, 30, 0, -1, 600, "axis at the edge of the searched range (shift -100): check it"},  // a sixth
      {0, 99, 0, 30, 0, -1, 600, none},
      {-5.0, 10, 5, 10, 20, 20, 600, "axis at the edge of the searched range (-5.0°): check it"},  // near a hint
      {4.9, 40, 5, 10, 20, 20, 600, "axis at the edge of the searched range (shift 40): check it"},
      {-175.0, 0, 175, 10, 0, 20, 600, "axis at the edge of the searched range (-175.0°): check it"},  // past 180
      {179.0, 0, 175, 10, 0, 20, 600, none},
      {0, 50, 0, 30, 40, 20, 100, "axis at the edge of the searched range (shift 50): check it"},  // half the width
      {0, 0, 0, 30, 0, -1, 1, none},  // too narrow to shift: no edge to be at
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.shift));
    image::AxisSearchRange range;
    range.angleCentre = c.angleCentre;
    range.angleSpan = c.angleSpan;
    range.shiftCentre = c.shiftCentre;
    range.shiftSpan = c.shiftSpan;
    EXPECT_EQ(cli::EdgeOfRangeWarning({c.angle, c.shift}, range, c.width), c.warning);
  }
}

// Every face's record gets the photo's score before: it scores the photo
// as it is, whichever axis is then drawn.
TEST(DescribeChoice, EveryFaceGetsTheScoreOfThePhotoAsItIs) {
  cli::Record input;
  input.file = "group.png";
  input.scoreBefore = 41.27;
  cli::Record further;
  cli::DescribeChoice({{3.5, -40}, std::nullopt, std::nullopt, {}}, input, further);
  EXPECT_EQ(further.file, "group.png");
  EXPECT_EQ(further.scoreBefore, 41.27);
  EXPECT_EQ(further.angle, 3.5);
  EXPECT_EQ(further.shift, -40);
}

TEST(ChoiceNeedsPixels, OnlyWhenFacesOrTheSearchAreAskedFor) {
  struct Case {
    std::vector<std::string> args;
    bool needs;
  };
  const Case cases[] = {
      {{}, false},           {{"--rotate", "2", "--slide", "3"}, false},
      {{"--auto"}, true},    {{"--crop"}, true},
      {{"--overlay"}, true}, {{"--faces", "all"}, false},  // faces counted only where they are looked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(cli::ChoiceNeedsPixels(Parsed(c.args)), c.needs);
  }
}

}  // namespace
