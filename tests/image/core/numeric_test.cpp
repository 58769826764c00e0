/*
 * Checks the numeric helpers. RoundToInt32 rounds to the nearest integer with ties to even, and
 * throws OverflowError outside the int32 range and on NaN. ToSingle rounds to the nearest float
 * and throws when the result would be infinite. CheckedAdd and CheckedSub throw when an int32 sum
 * or difference overflows. The error is caught as std::overflow_error with the message "Overflow".
 */
#include "image/core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>

namespace image {
namespace {

struct RoundCase {
  double value;
  std::int32_t expected;
};

void PrintTo(const RoundCase& c, std::ostream* out) {
  *out << std::setprecision(17) << c.value << " -> " << c.expected;
}

class RoundToInt32Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Test, NearestWithTiesToEven) { EXPECT_EQ(RoundToInt32(GetParam().value), GetParam().expected); }

// On exact halves the even neighbour wins: 185.5 goes to 186 and 186.5 also goes to 186, while
// -1.5 goes to -2.
INSTANTIATE_TEST_SUITE_P(Ties, RoundToInt32Test,
                         ::testing::Values(RoundCase{185.5, 186}, RoundCase{186.5, 186}, RoundCase{24.5, 24},
                                           RoundCase{371.5, 372}, RoundCase{0.5, 0}, RoundCase{-0.5, 0},
                                           RoundCase{-48.5, -48}, RoundCase{-1.5, -2}, RoundCase{419.5, 420},
                                           RoundCase{2147483646.5, 2147483646}, RoundCase{-2147483648.5, -2147483648}));

// Values just off a half round to the nearer integer: 0.5000000001 goes to 1 and -0.49999999 goes
// to 0. Negative zero gives 0.
INSTANTIATE_TEST_SUITE_P(NotTies, RoundToInt32Test,
                         ::testing::Values(RoundCase{185.49999999985, 185}, RoundCase{0.5000000001, 1},
                                           RoundCase{-0.5000000001, -1}, RoundCase{-0.49999999, 0},
                                           RoundCase{2147483647.0, 2147483647}, RoundCase{-2147483648.0, -2147483648},
                                           RoundCase{1e-300, 0}, RoundCase{-0.0, 0}));

TEST(RoundToInt32, OverflowsOutsideTheRangeAndOnNaN) {
  // 2147483647.5 is a tie whose even neighbour is 2147483648, one past the maximum. -2147483648.6
  // rounds to -2147483649, below the minimum.
  for (const double value :
       {2147483647.5, 2147483648.0, -2147483648.6, -2147483649.5, 1e19, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(RoundToInt32(value), OverflowError);
  }
}

// The windows report it as run-time error 6, "Overflow"; the CLI prints the message.
TEST(RoundToInt32, OverflowIsAStandardOverflowNamedOverflow) {
  try {
    RoundToInt32(3e9);
    FAIL() << "no overflow";
  } catch (const std::overflow_error& e) {
    EXPECT_STREQ(e.what(), "Overflow");
  }
}

TEST(ToSingle, RoundsToNearestFloat) {
  EXPECT_EQ(ToSingle(3.14159), 3.14159f);
  // 3.1415901184082031 is the exact value of the float nearest to 3.14159.
  EXPECT_EQ(static_cast<double>(ToSingle(3.14159)), 3.1415901184082031);
  EXPECT_EQ(static_cast<double>(ToSingle(1.570795)), 1.5707950592041016);
  EXPECT_EQ(ToSingle(185.5), 185.5f);
  // Just below the halfway point to 2^128 still rounds down to the largest float.
  EXPECT_EQ(ToSingle(0x1.fffffefffffffp+127), std::numeric_limits<float>::max());
  EXPECT_EQ(ToSingle(-0x1.fffffefffffffp+127), -std::numeric_limits<float>::max());
}

TEST(ToSingle, OverflowToInfinityThrows) {
  // 0x1.ffffffp+127 lies exactly halfway between the largest float and 2^128. Ties to even round
  // it up to infinity, which throws.
  EXPECT_THROW(ToSingle(0x1.ffffffp+127), OverflowError);
  EXPECT_THROW(ToSingle(-1e39), OverflowError);
  EXPECT_THROW(ToSingle(std::numeric_limits<double>::infinity()), OverflowError);
}

TEST(CheckedArithmetic, ResultsInRange) {
  EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
  // int.
  EXPECT_EQ(CheckedAdd(-2147483647, -1), -2147483647 - 1);
  EXPECT_EQ(CheckedSub(371, 186), 185);
  EXPECT_EQ(CheckedSub(-1, 2147483647), -2147483647 - 1);
}

TEST(CheckedArithmetic, OverflowThrows) {
  EXPECT_THROW(CheckedAdd(2147483647, 1), OverflowError);
  EXPECT_THROW(CheckedAdd(-2147483647 - 1, -1), OverflowError);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), OverflowError);
  // Subtracting INT32_MIN from 0 would give 2147483648, one past the maximum.
  EXPECT_THROW(CheckedSub(0, -2147483647 - 1), OverflowError);
}

}  // namespace
}  // namespace image
