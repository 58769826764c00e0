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
