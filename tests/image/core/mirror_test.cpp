/*
 * Checks the fast MirrorHalf against the step-by-step oracle::MirrorHalfLiteral, and checks both
 * against expected surfaces built from column rules. Each run works on a copy of a start surface,
 * so one start can serve both implementations and both sides. Pic1 is usually a CoordinatePhoto,
 * whose pixels encode their own coordinates, so a mismatch shows which source column landed where.
 * The tests cover the built-in 371 x 468 picture, even widths, zero and negative picture sizes,
 * repeated and re-applied mirroring, and int32 overflow of the loop counter.
 */
#include "image/core/mirror.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/core/numeric.h"
#include "tests/support/oracle.h"
#include "tests/support/photos.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePhoto;
using testing::DescribeMismatch;

// Runs the literal mirror on a copy of `start`.
Surface MirrorLiteral(const Surface& photo, const Surface& start, std::int32_t w, std::int32_t h,
                      const std::string& side) {
  // Copying keeps `start` untouched, so the loops below can reuse one start for the literal run,
  // the fast run and both sides.
  Surface result = start;
  oracle::MirrorHalfLiteral(photo, result, w, h, side);
  return result;
}

// The fast counterpart of MirrorLiteral: it takes the Side enum where the oracle takes the side's
// name as text.
Surface MirrorFast(const Surface& photo, const Surface& start, std::int32_t w, std::int32_t h, Side side) {
  Surface result = start;
  MirrorHalf(photo, result, w, h, side);
  return result;
}

// Which column of Pic1 a column of Pic2 shows, for rows 1..467.
struct ColumnRule {
  int first, last;
  // kWhite writes nothing and leaves the fresh surface as it is, kSame copies the column's own
  // colour, kPartner copies column picWidth - x, and kColumn copies the fixed `column`.
  enum Kind { kWhite, kSame, kPartner, kColumn } kind;
  int column = 0;  // for kColumn
};

Surface FromRules(const std::vector<ColumnRule>& rules, int width, int height, int picWidth) {
  Surface s(width, height);
  // Row 0 is never written, so it stays as the fresh surface has it. Rules apply in order, so
  // where ranges overlap, a later rule overwrites an earlier one.
  for (int y = 1; y < height; ++y) {
    for (const ColumnRule& r : rules) {
      for (int x = r.first; x <= r.last; ++x) {
        switch (r.kind) {
          case ColumnRule::kWhite: break;
          case ColumnRule::kSame: s.SetPixel(x, y, CoordinateColour(x, y)); break;
          // With picWidth 371, column 187 takes Pic1's column 184 and column 370 takes column 1.
          case ColumnRule::kPartner: s.SetPixel(x, y, CoordinateColour(picWidth - x, y)); break;
          case ColumnRule::kColumn: s.SetPixel(x, y, CoordinateColour(r.column, y)); break;
        }
      }
    }
  }
  return s;
}

struct ModeCase {
  const char* side;
  Side fastSide;
  std::vector<ColumnRule> rules;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << '"' << c.side << '"'; }

class BuiltInPhotoMirror : public ::testing::TestWithParam<ModeCase> {};

// Pic1 holds a 371 x 468 photo whose pixels name their coordinates.
TEST_P(BuiltInPhotoMirror, EachColumnShowsItselfOrItsPartner) {
  const ModeCase& c = GetParam();
  Surface pic1 = CoordinatePhoto(371, 468);
  const Surface white(371, 468);
  // The rules are read with picture width 371, the same width the mirror calls below are given.
  const Surface expected = FromRules(c.rules, 371, 468, 371);
  EXPECT_EQ(DescribeMismatch(expected, MirrorLiteral(pic1, white, 371, 468, c.side)), "") << "literal";
  EXPECT_EQ(DescribeMismatch(expected, MirrorFast(pic1, white, 371, 468, c.fastSide)), "") << "fast";
}

// With width 371, columns 185 and 186 are each other's partner (371 - 185 = 186), so in either
// mode the last write leaves both showing Pic1's column 186.
INSTANTIATE_TEST_SUITE_P(Modes, BuiltInPhotoMirror,
                         ::testing::Values(ModeCase{"LEFT",
                                                    Side::Left,
                                                    {{0, 0, ColumnRule::kWhite},
                                                     {1, 184, ColumnRule::kSame},
                                                     {185, 186, ColumnRule::kColumn,
                                                      186},  // the partner write of 186 comes last
                                                     {187, 370, ColumnRule::kPartner}}},
                                           // Column 0 receives the outside read of column 371, no colour,
                                           // which leaves it white.
                                           ModeCase{"RIGHT",
                                                    Side::Right,
                                                    {{0, 0, ColumnRule::kWhite},
                                                     {1, 184, ColumnRule::kPartner},
                                                     {185, 186, ColumnRule::kColumn, 186},
                                                     {187, 370, ColumnRule::kSame}}}),
                         [](const auto& param) { return std::string(param.param.side); });

// Side::None writes nothing, so the white start comes back unchanged.
TEST(MirrorHalf, SideNoneLeavesTheResultAsItWas) {
  Surface pic1 = CoordinatePhoto(371, 468);
  const Surface white(371, 468);
  EXPECT_EQ(DescribeMismatch(white, MirrorFast(pic1, white, 371, 468, Side::None)), "");
}

// The half selector's names only, exactly as written.
TEST(SideNamed, OnlyTheExactNamesPickAHalf) {
  // Only these two exact, case-sensitive spellings select a half; anything with other case, spaces
  // or another word gives Side::None.
  EXPECT_EQ(SideNamed("LEFT"), Side::Left);
  EXPECT_EQ(SideNamed("RIGHT"), Side::Right);
  for (const char* side : {"left", "", "Right", "LEFT ", " RIGHT", "MIDDLE"}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(SideNamed(side), Side::None);
  }
}

TEST(MirrorHalf, NoPhotoDrawnYetOnlyClears) {
  Surface pic1 = CoordinatePhoto(371, 468);
  const Surface white(371, 468);
  for (const char* side : {"LEFT", "RIGHT"}) {
    SCOPED_TRACE(side);
    // A zero picture area writes no pixels, so the result equals the white start for either side.
    EXPECT_EQ(DescribeMismatch(white, MirrorLiteral(pic1, white, 0, 0, side)), "");
    EXPECT_EQ(DescribeMismatch(white, MirrorFast(pic1, white, 0, 0, SideNamed(side))), "");
  }
}

// An even width w: m = w / 2 is its own partner; column w is never written.
TEST(MirrorHalf, EvenWidthCentreColumnIsItsOwnPartner) {
  // The surfaces are 20 rows high and the picture height passed below is 19. The expected surface
  // colours rows 1 to 19, and FromRules gives column 185 no rule, so it stays white.
  Surface pic1 = CoordinatePhoto(370, 20);
  const Surface white(370, 20);
  struct Case {
    const char* side;
    std::vector<ColumnRule> rules;
  };
  for (const Case& c :
       {Case{"LEFT", {{0, 0, ColumnRule::kWhite}, {1, 185, ColumnRule::kSame}, {186, 369, ColumnRule::kPartner}}},
        Case{"RIGHT",
             {{0, 0, ColumnRule::kWhite},  // read of column 370 is outside
              {1, 184, ColumnRule::kPartner},
              {185, 369, ColumnRule::kSame}}}}) {
    SCOPED_TRACE(c.side);
    const Surface expected = FromRules(c.rules, 370, 20, 370);
    // With width 370, column 185 is its own partner (370 - 185 = 185). LEFT copies columns 1..185
    // and reflects them into 186..369, for example 186 takes 184.
    EXPECT_EQ(DescribeMismatch(expected, MirrorLiteral(pic1, white, 370, 19, c.side)), "");
    EXPECT_EQ(DescribeMismatch(expected, MirrorFast(pic1, white, 370, 19, SideNamed(c.side))), "");
  }
}

// Fill(kWhite) restores the start before the second call, so any difference would have to come
// from state carried between calls.
TEST(MirrorHalf, TwoCallsGiveTheSameResult) {
  std::mt19937 random(7);
  const Surface pic1 = testing::NoisePhoto(371, 468, random);
  for (const Side side : {Side::Left, Side::Right}) {
    Surface result(371, 468);
    MirrorHalf(pic1, result, 371, 468, side);
    const Surface first = result;
    result.Fill(kWhite);
    MirrorHalf(pic1, result, 371, 468, side);
    EXPECT_EQ(DescribeMismatch(first, result), "");
  }
}

// A result is symmetric about the mirror axis, so mirroring it again, from
// either half, gives it back: only column 0, which no mirroring writes, stays
// as the fresh picture has it.
TEST(MirrorHalf, MirroringAMirroredResultChangesNothing) {
  // The widths include odd and even sizes down to 2. Each mirror starts from a fresh surface, so
  // column 0 keeps the new surface's value in both results.
  std::mt19937 random(11);
  for (const int width : {371, 370, 9, 2}) {
    const Surface pic1 = testing::NoisePhoto(width, 40, random);
    for (const Side first : {Side::Left, Side::Right}) {
      const Surface mirrored = MirrorFast(pic1, Surface(width, 40), width, 40, first);
      for (const Side again : {Side::Left, Side::Right}) {
        SCOPED_TRACE(::testing::Message()
                     << "width " << width << ", sides " << static_cast<int>(first) << ", " << static_cast<int>(again));
        EXPECT_EQ(DescribeMismatch(mirrored, MirrorFast(mirrored, Surface(width, 40), width, 40, again)), "");
      }
    }
  }
}

// Sizes of photo, result and picture area that differ from each other, even
// and odd widths, starting from a result that is not white so that dropped
// writes show.
struct SizeCase {
  // The photo, the result and the picture area get separate sizes, so reads past the photo and
  // writes past the result are both exercised.
  int photoWidth, photoHeight, resultWidth, resultHeight;
  std::int32_t picWidth, picHeight;
};

std::string Describe(const SizeCase& c) {
  std::ostringstream out;
  out << "photo " << c.photoWidth << "x" << c.photoHeight << ", result " << c.resultWidth << "x" << c.resultHeight
      << ", picture " << c.picWidth << "x" << c.picHeight;
  return out.str();
}

// The start is noise, not white, so a write that one implementation makes and the other drops
// shows up as a mismatch.
TEST(MirrorHalf, MatchesTheLiteralLoopForAnySizes) {
  std::vector<SizeCase> cases = {
      {371, 468, 371, 468, 371, 468},
      {370, 468, 370, 468, 370, 468},
      {11, 5, 11, 5, 11, 5},
      {11, 5, 11, 5, 10, 4},
      {11, 5, 11, 5, 12, 6},
      {20, 8, 11, 5, 20, 8},
      {11, 5, 20, 8, 11, 5},
      {5, 5, 30, 6, 29, 6},
      {30, 6, 5, 5, 29, 6},
      {8, 4, 8, 4, 1, 3},
      {8, 4, 8, 4, 2, 3},
      {8, 4, 8, 4, 0, 3},
      {8, 4, 8, 4, -1, 3},
      {8, 4, 8, 4, -7, 3},
      {8, 4, 8, 4, 7, -2},
      {8, 4, 8, 4, 1000, 100},
      {1, 1, 1, 1, 1, 1},
      {3, 9, 17, 2, 16, 9},
  };
  // A fixed seed makes the random cases and the noise photos repeatable from run to run.
  std::mt19937 random(11);
  for (int i = 0; i < 150; ++i) {
    // The picture sizes range over -3..45, past the 1..40 surface sizes on both sides, so
    // negative, zero and oversized areas all appear.
    std::uniform_int_distribution<int> size(1, 40), pic(-3, 45);
    cases.push_back({size(random), size(random), size(random), size(random), pic(random), pic(random)});
  }
  for (const SizeCase& c : cases) {
    Surface photo = testing::NoisePhoto(c.photoWidth, c.photoHeight, random);
    const Surface start = testing::NoisePhoto(c.resultWidth, c.resultHeight, random);
    for (const char* side : {"LEFT", "RIGHT"}) {
      const Surface literal = MirrorLiteral(photo, start, c.picWidth, c.picHeight, side);
      const Surface fast = MirrorFast(photo, start, c.picWidth, c.picHeight, SideNamed(side));
      ASSERT_EQ(DescribeMismatch(literal, fast), "") << side << ", " << Describe(c);
    }
  }
}

// A picture dimension of INT32_MAX pushes the mirror's int32 loop counter past its limit, which
// must raise OverflowError, not wrap.
TEST(MirrorHalf, LoopCounterPastInt32IsAnOverflow) {
  const Surface photo(4, 4);
  Surface result(4, 4);
  EXPECT_THROW(MirrorHalf(photo, result, 4, 2147483647, Side::Left), OverflowError);
  EXPECT_THROW(MirrorHalf(photo, result, 2147483647, 3, Side::Right), OverflowError);
  // With Side::None no loop runs, so even this size raises nothing.
  EXPECT_NO_THROW(MirrorHalf(photo, result, 4, 2147483647, Side::None));
}

}  // namespace
}  // namespace image
