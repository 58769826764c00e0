// Where the face search looks: the tiles over photos of every size (the
// smallest eyes they bring into reach, their count, overlap and cover) and
// the quarter turns the tiles are read at.
#include "image/analysis/face_search_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/analysis/faces.h"

namespace image {
namespace {

struct TileCase {
  const char* name;
  int width, height, side, mostTiles;
  double smallestEyes;
  double eyesInReach;  // the smallest eye distance, in photo pixels, that comes to TileEyeDistance
  int across, down;
};

constexpr int kEvery = FaceFinder::kSmallestEyeDistance, kLargest = FaceFinder::kSmallestLargestEyeDistance;

const TileCase kTiles[] = {
    {"every face, 1792 long: 16 pixels between the eyes", 1792, 1344, 256, kMostTilesForEvery, kEvery, 16, 5, 4},
    {"every face, 4000 long: a 114th", 4000, 3000, 256, kMostTilesForEvery, kEvery, 4000 * 9.0 / 1024, 5, 4},
    {"every face, 1000 long", 1000, 800, 256, kMostTilesForEvery, kEvery, 16, 3, 3},
    {"the largest, 1280 long: 20 pixels", 960, 1280, 128, kMostTilesForLargest, kLargest, 20, 4, 5},
    {"the largest, 4000 long: a 64th", 4000, 2000, 128, kMostTilesForLargest, kLargest, 62.5, 5, 3},
    {"the largest, 451 x 300: two tiles", 451, 300, 128, kMostTilesForLargest, kLargest, 20, 2, 1},
    {"smaller than one tile at that scale", 100, 60, 256, kMostTilesForEvery, kEvery, 9.0 * 100 / 256, 1, 1},
};

// Along a side: one tile centred, or tiles from edge to edge, evenly
// spread, overlapping by a quarter or more.
void ExpectCover(const std::vector<double>& starts, int length, double side) {
  ASSERT_FALSE(starts.empty());
  if (starts.size() == 1) {
    EXPECT_DOUBLE_EQ(starts[0], (length - side) / 2);
    return;
  }
  EXPECT_DOUBLE_EQ(starts.front(), 0);
  EXPECT_NEAR(starts.back(), length - side, 1e-9);
  const double step = starts[1] - starts[0];
  EXPECT_LE(step, side * (1 - kTileOverlap) + 1e-9);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], step, 1e-9);
}

TEST(TilesFor, BringTheSmallestEyesWantedIntoReachWithAtMostFiveTilesAlong) {
  for (const TileCase& c : kTiles) {
    SCOPED_TRACE(c.name);
    const TileLayout tiles = TilesFor(c.width, c.height, c.side, c.mostTiles, c.smallestEyes);
    EXPECT_NEAR(TileEyeDistance(c.side) / tiles.scale, c.eyesInReach, 1e-9);
    EXPECT_NEAR(tiles.side, c.side / tiles.scale, 1e-9);
    EXPECT_EQ(static_cast<int>(tiles.xs.size()), c.across);
    EXPECT_EQ(static_cast<int>(tiles.ys.size()), c.down);
    ExpectCover(tiles.xs, c.width, tiles.side);
    ExpectCover(tiles.ys, c.height, tiles.side);
  }
}

struct TurnCase {
  const char* name;
  std::vector<double> rolls;
  std::vector<int> turns;
};

// A face standing at a quarter turn clockwise is brought upright by the
// view turned three quarters; the order is that of the faces' own quarter
// turns, upright first.
const TurnCase kTurns[] = {
    {"no face: every turn", {}, {0, 3, 2, 1}},
    {"upright", {0}, {0}},
    {"just under half way to a quarter", {44.9}, {0}},
    {"half way rounds away from upright", {45}, {0, 3}},
    {"half way the other way", {-45}, {0, 1}},
    {"a quarter clockwise", {90}, {0, 3}},
    {"a quarter anticlockwise", {-90}, {0, 1}},
    {"upside down", {180}, {0, 2}},
    {"upside down the other way", {-180}, {0, 2}},
    {"several, once each", {90, -90, 10, 95, -170}, {0, 3, 2, 1}},
    {"two faces", {-88, 92}, {0, 3, 1}},
};

TEST(TileTurns, TurnsTheTilesAsTheFacesFoundStand) {
  for (const TurnCase& c : kTurns) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TileTurns(c.rolls), c.turns);
  }
}

}  // namespace
}  // namespace image
