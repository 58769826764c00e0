#include "image/core/fill.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/core/mirror.h"
#include "image/core/numeric.h"
#include "tests/support/colours.h"
#include "tests/support/oracle.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

using testing::CoordinateColour;
using testing::DescribeMismatch;

constexpr Rgb kA{0xAA, 0x10, 0x10};
constexpr Rgb kB{0x10, 0xBB, 0x10};
constexpr Rgb kNearWhite{255, 255, 254};

// Runs both the fast fill and the literal one; they must agree before the
// result is worth checking.
Surface FillBoth(const Surface& start, std::int32_t w, std::int32_t h) {
  Surface fast = start;
  FillBackground(fast, w, h);
  Surface literal = start;
  oracle::FillBackgroundLiteral(literal, w, h);
  EXPECT_EQ(DescribeMismatch(literal, fast), "") << "fast against literal";
  return fast;
}

// Rows as text: 'W' white, 'A', 'B' colours, 'N' near-white.
Rgb Letter(char c) {
  switch (c) {
    case 'A': return kA;
    case 'B': return kB;
    case 'N': return kNearWhite;
    default: return kWhite;
  }
}
char LetterOf(std::optional<Rgb> c) {
  if (c == kA) return 'A';
  if (c == kB) return 'B';
  if (c == kNearWhite) return 'N';
  if (c == kWhite) return 'W';
  return '?';
}
std::string RowText(const Surface& s, int y) {
  std::string out;
  for (int x = 0; x < s.Width(); ++x) out += LetterOf(s.GetPixel(x, y));
  return out;
}

struct RowCase {
  const char* name;
  std::string before;
  std::string after;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name << " " << c.before; }

class SmallRow : public ::testing::TestWithParam<RowCase> {};

// One-row surfaces as wide as the picture; row 0 only.
TEST_P(SmallRow, FillsAsTheStepsSay) {
  const RowCase& c = GetParam();
  Surface s(static_cast<int>(c.before.size()), 1);
  for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, 0, Letter(c.before[static_cast<std::size_t>(x)]));
  const Surface filled = FillBoth(s, s.Width(), 0);
  EXPECT_EQ(RowText(filled, 0), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, SmallRow,
                         ::testing::Values(
                             // w 11: edge scan stops at 3 (A), fills 1..3 and 10..8; centre scan
                             // reads 5, stops at 4 (B), fills 5..6 and their partners 6..5.
                             RowCase{"WorkedExample", "WWWABWWBAWW", "WAAABBBBAAA"},
                             RowCase{"NearWhiteStopsTheEdgeScan", "WWNAAAAAANW", "WNNAAAAAANN"},
                             RowCase{"NearWhiteStopsTheCentreScan", "WAANWWWWAAW", "WAANNNNNAAA"},
                             // All white: the edge fill rewrites white, the centre scan reads -1
                             // and its writes of no colour change nothing.
                             RowCase{"AllWhite", "WWWWWWWWWWW", "WWWWWWWWWWW"},
                             // White up to the first column past the half: the right half goes white.
                             RowCase{"WhiteLeftHalfWipesTheRight", "WWWWWWWABAB", "WWWWWWWWWWW"},
                             // Column 0 coloured: the edge fill writes nothing, the centre scan runs
                             // down to column 0 and fills from there.
                             RowCase{"ColumnZeroColoured", "AWWWWWWWWWW", "AAAAAAAAAAA"},
                             RowCase{"PureWhiteInsideIsPaintedOver", "WABWWWWWBAW", "WABBBBBBBAA"},
                             // w 10: half 5, centre-scan start round(6) = 6, centre-fill end 5.
                             RowCase{"EvenWidth", "WWAWWWWBWW", "WAAAAAAAAA"},
                             RowCase{"EvenWidthCentreWhite", "WABWWWWWBA", "WABBBBBBBA"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The built-in picture area, 371 x 468, on a 371 x 468 surface.
class BuiltInSizeFill : public ::testing::Test {
 protected:
  static constexpr int kW = 371, kH = 468;
  Surface pic2{kW, kH};

  // A LEFT-mode result row: symmetric, column 0 white.
  void SymmetricRow(int y) {
    for (int x = 1; x <= 185; ++x) {
      pic2.SetPixel(x, y, CoordinateColour(x, y));
      pic2.SetPixel(kW - x, y, CoordinateColour(x, y));
    }
  }
};

TEST_F(BuiltInSizeFill, RowWhiteOnlyAtColumnZeroIsUnchanged) {
  for (int y = 1; y < kH; ++y) SymmetricRow(y);
  const Surface before = pic2;
  const Surface filled = FillBoth(pic2, kW, kH);
  for (int y = 1; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(filled.GetPixel(x, y), before.GetPixel(x, y)) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(BuiltInSizeFill, RowZeroAndUntouchedRowsStayWhite) {
  for (int y = 100; y < 200; ++y) SymmetricRow(y);
  const Surface filled = FillBoth(pic2, kW, kH);
  for (const int y : {0, 1, 99, 200, 467}) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(filled.GetPixel(x, y), kWhite) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(BuiltInSizeFill, RowWhiteFromZeroTo186EndsAllWhite) {
  const int y = 50;
  for (int x = 187; x < kW; ++x) pic2.SetPixel(x, y, CoordinateColour(x, y));
  const Surface filled = FillBoth(pic2, kW, kH);
  for (int x = 0; x < kW; ++x) ASSERT_EQ(filled.GetPixel(x, y), kWhite) << "column " << x;
}

TEST_F(BuiltInSizeFill, EdgeAndCentreRunsTakeTheirBoundingColours) {
  const int y = 7;
  SymmetricRow(y);
  // Left run 0..9 and centre run 170..185 white, mirrored on the right.
  for (int x = 1; x <= 9; ++x) {
    pic2.SetPixel(x, y, kWhite);
    pic2.SetPixel(kW - x, y, kWhite);
  }
  for (int x = 170; x <= 185; ++x) {
    pic2.SetPixel(x, y, kWhite);
    pic2.SetPixel(kW - x, y, kWhite);
  }
  const Surface filled = FillBoth(pic2, kW, kH);
  for (int x = 0; x < kW; ++x) {
    const int k = x <= 185 ? x : kW - x;  // the column on the left that x mirrors
    Rgb expected = CoordinateColour(k, y);
    if (x == 0)
      expected = kWhite;
    else if (k <= 10)
      expected = CoordinateColour(10, y);
    else if (k >= 169)
      expected = CoordinateColour(169, y);
    ASSERT_EQ(filled.GetPixel(x, y), expected) << "column " << x;
  }
}

TEST_F(BuiltInSizeFill, NearWhiteStopsBothScans) {
  const int y = 9;
  SymmetricRow(y);
  for (int x = 1; x <= 185; ++x) {
    const Rgb c = (x == 4 || x == 180) ? kNearWhite : (x < 4 || x > 180) ? kWhite : kA;
    pic2.SetPixel(x, y, c);
    pic2.SetPixel(kW - x, y, c);
  }
  const Surface filled = FillBoth(pic2, kW, kH);
  for (int x = 1; x < kW; ++x) {
    const int k = x <= 185 ? x : kW - x;
    const Rgb expected = (k <= 4 || k >= 180) ? kNearWhite : kA;
    ASSERT_EQ(filled.GetPixel(x, y), expected) << "column " << x;
  }
}

// In RIGHT mode column 0 was written with no colour, which left it white:
// the edge scan passes it and stops at column 1.
TEST_F(BuiltInSizeFill, RightModeColumnZeroReadsWhite) {
  Surface pic1 = testing::CoordinatePhoto(kW, kH);
  oracle::MirrorHalfLiteral(pic1, pic2, kW, kH, "RIGHT");
  for (int y = 1; y < kH; ++y) ASSERT_EQ(pic2.GetPixel(0, y), kWhite) << "row " << y;
  const Surface mirrored = pic2;
  const Surface filled = FillBoth(pic2, kW, kH);
  // Column 1 and its partner 370 already hold Pic1's column 370; the centre
  // fill rewrites 185 and 186 with Pic1's column 186. Nothing changes.
  EXPECT_EQ(DescribeMismatch(mirrored, filled), "");
}

TEST(FillBackground, RowsPastTheSurfaceHaveNoEffect) {
  Surface pic(11, 3);
  for (int y = 0; y < 3; ++y) pic.SetPixel(4, y, kA);
  const Surface few = FillBoth(pic, 11, 2);
  const Surface many = FillBoth(pic, 11, 500);
  EXPECT_EQ(DescribeMismatch(few, many), "");
}

TEST(FillBackground, LoopCounterPastInt32IsAnOverflow) {
  Surface pic(4, 4);
  EXPECT_THROW(FillBackground(pic, 4, 2147483647), OverflowError);
}

// Random content, widths even and odd, picture areas narrower and wider than
// the surface, many white runs and near-white pixels.
TEST(FillBackground, MatchesTheLiteralStepsOnRandomSurfaces) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> size(1, 30), pic(-4, 36), kind(0, 3);
  for (int i = 0; i < 400; ++i) {
    const int width = size(random), height = size(random);
    const std::int32_t w = kind(random) == 0 ? width : pic(random);
    const std::int32_t h = kind(random) == 0 ? height : pic(random);
    testing::NoiseOptions options;
    options.whiteShare = 0.5;
    options.whiteRunShare = 0.6;
    Surface start = testing::NoisePhoto(width, height, random, options);
    if (kind(random) == 0) {  // symmetric rows as the mirroring leaves them
      Surface photo = start;
      start.Fill(kWhite);
      MirrorHalf(photo, start, w, h, kind(random) < 2 ? Side::Left : Side::Right);
    }
    SCOPED_TRACE(::testing::Message() << "surface " << width << "x" << height << ", picture " << w << "x" << h);
    FillBoth(start, w, h);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace image
