// A face's roll refined by reading it again upright, with a stand-in for
// the network: a face at a true roll that it reads rightly only from a cut
// turned near upright, the way the network does, and a count of what was
// read.
#include "image/analysis/roll_refinement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/image/analysis/face_fixtures.h"

namespace image {
namespace {

double TurnBetween(double from, double to) { return std::remainder(to - from, 360.0); }

// The face at `truth`. Read from a cut turned to within `reach` degrees of
// it: the face at its true roll; from further off: nothing, or (with
// `wrongStep`) the face misread that many degrees on from the cut. The
// mirror's reading lies one pixel to the right of the plain one.
struct StandIn {
  testing::FaceShape truth;
  double reach = 30;
  std::optional<double> wrongStep{};
  // Read from a cut within `reach` of upside down: the face read the wrong
  // way up, upright in the cut, with this score.
  std::optional<float> upsideDownScore{};
  std::vector<double> cutsAt{};  // the rolls of the plain readings' cuts
  int mirrored = 0;

  UprightReader Reader() {
    return [this](const Candidate& seen, bool mirror) -> std::optional<Candidate> {
      if (mirror) {
        ++mirrored;
      } else {
        cutsAt.push_back(seen.Roll());
      }
      testing::FaceShape read = truth;
      if (upsideDownScore && std::abs(TurnBetween(seen.Roll(), truth.roll + 180)) <= reach) {
        read.roll = truth.roll + 180;
        read.score = *upsideDownScore;
      } else if (std::abs(TurnBetween(seen.Roll(), truth.roll)) > reach) {
        if (!wrongStep) return std::nullopt;
        read.roll = seen.Roll() + *wrongStep;
      }
      if (mirror) read.centre.x += 1;
      return testing::Sighting(read);
    };
  }
};

void ExpectRolls(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(TurnBetween(actual[i], expected[i]), 0, 1e-9) << i;
}

TEST(FaceFixture, TurnsTheFaceByItsRoll) {
  for (const double roll : {0.0, 30.0, -100.0, 180.0})
    EXPECT_NEAR(testing::Sighting({.roll = roll}).Roll(), roll, 1e-9);
}

struct ReadingsCase {
  const char* name;
  double claim, truth;
  std::optional<double> wrongStep{};
  std::vector<double> cutsAt;
  bool found;
};

// kRollHolds is 8 degrees, kMostUprightReadings 3. The face reads at 0.8,
// below kWayUpSettledScore: a reading that holds is read the other way up as
// well (its roll + 180), which finds nothing here.
const ReadingsCase kReadings[] = {
    {"the claim right", 12, 12, {}, {12, 192}, true},
    {"the claim just inside the hold", 19.9, 12, {}, {19.9, 192}, true},
    {"the claim just outside it: read again", 20.1, 12, {}, {20.1, 12, 192}, true},
    {"the claim far off, within reach", -15, 12, {}, {-15, 12, 192}, true},
    {"the claim out of reach", 100, 12, {}, {100}, false},
    {"misread on and on: three readings", 100, 12, 20.0, {100, 120, 140}, false},
    {"misread, then read rightly", 50, 12, -25.0, {50, 25, 12, 192}, true},
    {"across the half turn", 178, -176, {}, {178, 4}, true},
};

TEST(RefineRoll, ReadsAgainUntilTheRollHolds) {
  for (const ReadingsCase& c : kReadings) {
    SCOPED_TRACE(c.name);
    StandIn net{.truth = {.roll = c.truth, .score = 0.8f}, .wrongStep = c.wrongStep};
    const std::optional<Candidate> face = RefineRoll(net.Reader(), testing::Sighting({.roll = c.claim}));
    ExpectRolls(net.cutsAt, c.cutsAt);
    ASSERT_EQ(face.has_value(), c.found);
    if (!face) continue;
    EXPECT_NEAR(TurnBetween(face->Roll(), c.truth), 0, 1e-9);
    // The plain reading and the mirror's, read in cuts of two sizes, averaged.
    EXPECT_EQ(net.mirrored, 2);
    EXPECT_NEAR(face->centre.x, 100 + 2.0 / 3, 1e-9);
    EXPECT_NEAR(face->points[2].x, testing::Sighting(net.truth).points[2].x + 2.0 / 3, 1e-9);
  }
}

// A face upside down that the network also reads upright in a cut turned
// the wrong way (as it does with some portraits turned by 135 degrees): the
// reading the other way up scores better and wins; a face read at
// kWayUpSettledScore (0.85) or more is taken the way up it was read (the
// network's score is all there is to go by); and a face whose way up its
// sightings settle is read one way only.
TEST(RefineRoll, ReadsEachFaceBothWaysUpAndKeepsTheBetter) {
  struct WayUpCase {
    const char* name;
    float upsideDownScore;
    bool readOtherWayUp;
    double roll;
    std::vector<double> cutsAt;
  };
  const WayUpCase cases[] = {
      {"read upside down at 0.8, upright at 0.9", 0.8f, true, 140, {-40, 140}},
      {"read upside down at 0.84, upright at 0.9", 0.84f, true, 140, {-40, 140}},
      {"read at 0.85: its way up settled by the score", 0.85f, true, -40, {-40}},
      {"the way up settled", 0.8f, false, -40, {-40}},
  };
  for (const WayUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn net{.truth = {.roll = 140}, .reach = 20, .upsideDownScore = c.upsideDownScore};
    const std::optional<Candidate> face = RefineRoll(net.Reader(), testing::Sighting({.roll = -40}), c.readOtherWayUp);
    ASSERT_TRUE(face.has_value());
    EXPECT_NEAR(TurnBetween(face->Roll(), c.roll), 0, 1e-9);
    ExpectRolls(net.cutsAt, c.cutsAt);
  }
}

// Two sightings of one face from views at other turns that agree on its
// roll settle its way up: no reading the other way up (the face reads at
// 0.8, which would not settle it).
TEST(RefineFace, ReadsTheOtherWayUpOnlyWhereTheSightingsLeaveItOpen) {
  for (const bool agree : {true, false}) {
    SCOPED_TRACE(agree ? "two sightings agree" : "one sighting");
    StandIn net{.truth = {.roll = 12, .score = 0.8f}};
    std::vector<Candidate> claims = {testing::Sighting({.roll = 12, .score = 0.9f})};
    if (agree) claims.push_back(testing::Sighting({.roll = 14, .score = 0.85f}));
    ASSERT_TRUE(RefineFace(net.Reader(), claims, false).has_value());
    ExpectRolls(net.cutsAt, agree ? std::vector<double>{12} : std::vector<double>{12, 192});
  }
}

// No mirror axis on a face seen from the side: no mirror reading for it.
TEST(RefineRoll, ReadsNoMirrorOfASideView) {
  StandIn net{.truth = {.noseShift = 30}};
  const std::optional<Candidate> face = RefineRoll(net.Reader(), testing::Sighting({}));
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ(net.mirrored, 0);
  EXPECT_EQ(face->centre.x, 100);
}

TEST(MeanReading, AveragesEveryPointAndKeepsTheBestScore) {
  const Candidate a = testing::Sighting({.centre = {10, 20}, .size = 30, .score = 0.7f});
  const Candidate b = testing::Sighting({.centre = {12, 24}, .size = 34, .roll = 10, .score = 0.9f});
  const Candidate m = MeanReading({a, b});
  EXPECT_FLOAT_EQ(m.score, 0.9f);
  EXPECT_DOUBLE_EQ(m.size, 32);
  EXPECT_DOUBLE_EQ(m.centre.x, 11);
  EXPECT_DOUBLE_EQ(m.centre.y, 22);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_DOUBLE_EQ(m.points[k].x, (a.points[k].x + b.points[k].x) / 2) << k;
    EXPECT_DOUBLE_EQ(m.points[k].y, (a.points[k].y + b.points[k].y) / 2) << k;
  }
}

// Four quarter turns give the claim back; each turns its roll by 90
// degrees about its middle.
TEST(QuarterTurned, TurnsTheClaimAboutItsMiddle) {
  const Candidate claim = testing::Sighting({.centre = {30, 40}, .roll = 20});
  Candidate turned = claim;
  for (int q = 1; q <= 4; ++q) {
    turned = QuarterTurned(turned, 1);
    EXPECT_NEAR(TurnBetween(turned.Roll(), 20 + 90.0 * q), 0, 1e-9);
    EXPECT_NEAR(QuarterTurned(claim, q).points[3].x, turned.points[3].x, 1e-9);
    EXPECT_EQ(turned.centre.x, 30);
  }
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(turned.points[k].x, claim.points[k].x, 1e-9);
    EXPECT_NEAR(turned.points[k].y, claim.points[k].y, 1e-9);
  }
}

struct ClaimsCase {
  const char* name;
  std::vector<testing::FaceShape> claims;
  bool quarterTurns;
  double truth;
  float truthScore;
  std::vector<double> cutsAt;
  bool found;
};

// With the stand-in's reach of 30 degrees, and kSameRoll of 10. A claim that
// holds is read the other way up too, unless the claims agree on the roll
// or it reads at kWayUpSettledScore (0.85) or more.
const ClaimsCase kClaims[] = {
    {"a confident face ends the search", {{.roll = 0}, {.roll = 60}}, false, 0, 0.9f, {0}, true},
    {"a face just short of settling its way up", {{.roll = 0}, {.roll = 60}}, false, 0, 0.84f, {0, 180}, true},
    {"a doubtful face: the next claim tried", {{.roll = 0}, {.roll = 60}}, false, 0, 0.78f, {0, 180, 60}, true},
    {"a claim like one tried is not tried",
     {{.roll = 0}, {.roll = 9}, {.roll = -9.5}, {.roll = 50}},
     false,
     50,
     0.9f,
     {0, 50},
     true},
    {"claims across the half turn are alike", {{.roll = 175}, {.roll = -176}}, false, 90, 0.9f, {175}, false},
    {"no claim holds", {{.roll = 0}}, false, 90, 0.9f, {0}, false},
    {"then its quarter turns", {{.roll = 0}}, true, 90, 0.9f, {0, 90}, true},
    {"all of them", {{.roll = 5}}, true, -85, 0.8f, {5, 95, 185, 275, 95}, true},
    {"none of them holds", {{.roll = 45}}, true, 0, 0.9f, {45, 135, 225, 315}, false},
};

TEST(RefineFace, TriesEachDistinctClaimBestFirstUntilOneIsConfident) {
  for (const ClaimsCase& c : kClaims) {
    SCOPED_TRACE(c.name);
    StandIn net{.truth = {.roll = c.truth, .score = c.truthScore}};
    std::vector<Candidate> claims;
    for (const testing::FaceShape& s : c.claims) claims.push_back(testing::Sighting(s));
    const std::optional<Candidate> face = RefineFace(net.Reader(), claims, c.quarterTurns);
    ExpectRolls(net.cutsAt, c.cutsAt);
    ASSERT_EQ(face.has_value(), c.found);
    if (face) {
      EXPECT_NEAR(TurnBetween(face->Roll(), c.truth), 0, 1e-9);
    }
  }
}

// Of two claims that hold, the better-scored reading wins, not the first.
TEST(RefineFace, KeepsTheBestScoredReading) {
  int reads = 0;
  const UprightReader read = [&](const Candidate& seen, bool) -> std::optional<Candidate> {
    ++reads;
    return testing::Sighting(
        {.roll = seen.Roll(), .score = std::abs(TurnBetween(seen.Roll(), 60)) < 30 ? 0.79f : 0.76f});
  };
  const std::vector<Candidate> claims = {testing::Sighting({.roll = 0}), testing::Sighting({.roll = 60})};
  const std::optional<Candidate> face = RefineFace(read, claims, false);
  ASSERT_TRUE(face.has_value());
  EXPECT_NEAR(face->Roll(), 60, 1e-9);
  EXPECT_EQ(reads, 8);  // each claim read plainly, the other way up and in two mirror cuts
}

}  // namespace
}  // namespace image
