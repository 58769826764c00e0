// Anchors that see one face blended into one: the overlap at the threshold
// itself, just below it, and the weights of the blend.
#include "image/analysis/blaze_blending.h"

#include <gtest/gtest.h>

#include <vector>

namespace image {
namespace {

BlazeDetection Box(float score, float x, float y, float size) {
  BlazeDetection d;
  d.score = score;
  d.centre = {x, y};
  d.size = size;
  for (int k = 0; k < 6; ++k) d.points[k] = {x + static_cast<float>(k), y - static_cast<float>(k)};
  return d;
}

// Two boxes of one size, the second moved along x or y: their overlap is
// (size - move) / (size + move), exact in floats for these.
struct OverlapCase {
  const char* name;
  float size, dx, dy, minOverlap;
  bool blended;
};

const OverlapCase kOverlaps[] = {
    {"0.3 at the detector's threshold", 13, 7, 0, kBlendOverlap, true},
    {"0.3 along y", 13, 0, 7, kBlendOverlap, true},
    {"a quarter pixel below the detector's threshold", 13, 7.25f, 0, kBlendOverlap, false},
    {"0.5 at a threshold of 0.5", 12, 4, 0, 0.5f, true},
    {"a quarter pixel below 0.5", 12, 4.25f, 0, 0.5f, false},
    {"edges touching", 12, 12, 0, 0.01f, false},
    {"apart", 12, 0, 30, 0.01f, false},
};

TEST(BlendOverlapping, BlendsFromTheThresholdUp) {
  for (const OverlapCase& c : kOverlaps) {
    SCOPED_TRACE(c.name);
    const BlazeDetection a = Box(0.9f, 50, 50, c.size), b = Box(0.7f, 50 + c.dx, 50 + c.dy, c.size);
    EXPECT_EQ(Overlap(a, b), Overlap(b, a));
    EXPECT_EQ(BlendOverlapping({a, b}, c.minOverlap).size(), c.blended ? 1u : 2u);
  }
  EXPECT_EQ(Overlap(Box(1, 50, 50, 13), Box(1, 57, 50, 13)), 0.3f);
  EXPECT_EQ(Overlap(Box(1, 50, 50, 12), Box(1, 50, 54, 12)), 0.5f);
}

// Every value weighted by the score, the best score kept, whatever order
// the detections come in.
TEST(BlendOverlapping, WeighsEachValueByItsScore) {
  for (const bool bestFirst : {true, false}) {
    SCOPED_TRACE(bestFirst ? "best first" : "best last");
    const BlazeDetection best = Box(0.9f, 0, 0, 12), other = Box(0.6f, 4, 0, 16);
    const std::vector<BlazeDetection> in = bestFirst ? std::vector{best, other} : std::vector{other, best};
    const std::vector<BlazeDetection> out = BlendOverlapping(in, kBlendOverlap);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].score, 0.9f);
    EXPECT_FLOAT_EQ(out[0].centre.x, (0.6f * 4) / 1.5f);
    EXPECT_FLOAT_EQ(out[0].size, (0.9f * 12 + 0.6f * 16) / 1.5f);
    EXPECT_FLOAT_EQ(out[0].points[5].x, (0.9f * 5 + 0.6f * 9) / 1.5f);
    EXPECT_FLOAT_EQ(out[0].points[5].y, -5);
  }
}

// Each later detection is measured against the best one, not against the
// blend so far: the third overlaps the blend of the first two by more than
// the threshold but the first by less, and stays apart.
TEST(BlendOverlapping, MeasuresAgainstTheBestNotTheBlend) {
  const BlazeDetection a = Box(0.9f, 0, 0, 12), b = Box(0.8f, 4, 0, 12), c = Box(0.7f, 8, 0, 12);
  ASSERT_LT(Overlap(a, c), kBlendOverlap);
  const std::vector<BlazeDetection> out = BlendOverlapping({c, b, a}, kBlendOverlap);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_GE(Overlap(out[0], c), kBlendOverlap);
  EXPECT_FLOAT_EQ(out[0].centre.x, (0.8f * 4) / 1.7f);
  EXPECT_FLOAT_EQ(out[1].centre.x, 8);
  EXPECT_FLOAT_EQ(out[1].score, 0.7f);
}

}  // namespace
}  // namespace image
