// The detector's raw outputs read as faces: each anchor's offsets taken
// from its own cell's middle, at the corners of both grids and both input
// sizes, with the score and size that decide whether it counts.
#include "image/analysis/blaze_anchors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace image {
namespace {

// Both layers' outputs, every anchor scoring far below any threshold and
// every value zero; `Set` gives one anchor a score and values.
struct Outputs {
  std::array<std::vector<float>, 2> scores, values;
  Outputs() {
    for (std::size_t l = 0; l < 2; ++l) {
      const int anchors = kAnchorLayers[l].cells * kAnchorLayers[l].cells * kAnchorLayers[l].perCell;
      scores[l].assign(anchors, -50.0f);
      values[l].assign(static_cast<std::size_t>(anchors) * kValuesPerAnchor, 0.0f);
    }
  }
  // Anchor `k` of the cell in column `cx`, row `cy`: the box centre 1 right
  // and 2 up of the cell's middle, 20 wide and 30 high, point p at (p, -p)
  // from the middle.
  void Set(int layer, int cx, int cy, int k, float logit) {
    const AnchorLayer shape = kAnchorLayers[layer];
    const int index = (cy * shape.cells + cx) * shape.perCell + k;
    scores[layer][index] = logit;
    float* v = values[layer].data() + static_cast<std::size_t>(index) * kValuesPerAnchor;
    v[0] = 1, v[1] = -2, v[2] = 20, v[3] = 30;
    for (int p = 0; p < 6; ++p) v[4 + 2 * p] = static_cast<float>(p), v[5 + 2 * p] = static_cast<float>(-p);
  }
  std::array<AnchorOutputs, 2> View() const {
    return {AnchorOutputs{scores[0], values[0]}, AnchorOutputs{scores[1], values[1]}};
  }
};

struct CornerCase {
  const char* corner;
  int side, layer, cx, cy;
  float middleX, middleY;  // the cell's middle, in input pixels
};

const CornerCase kCorners[] = {
    {"128, 16 x 16, top left", 128, 0, 0, 0, 4, 4},       {"128, 16 x 16, top right", 128, 0, 15, 0, 124, 4},
    {"128, 16 x 16, bottom left", 128, 0, 0, 15, 4, 124}, {"128, 16 x 16, bottom right", 128, 0, 15, 15, 124, 124},
    {"128, 8 x 8, top left", 128, 1, 0, 0, 8, 8},         {"128, 8 x 8, top right", 128, 1, 7, 0, 120, 8},
    {"128, 8 x 8, bottom left", 128, 1, 0, 7, 8, 120},    {"128, 8 x 8, bottom right", 128, 1, 7, 7, 120, 120},
    {"256, 16 x 16, top left", 256, 0, 0, 0, 8, 8},       {"256, 16 x 16, bottom right", 256, 0, 15, 15, 248, 248},
    {"256, 8 x 8, top right", 256, 1, 7, 0, 240, 16},     {"256, 8 x 8, bottom left", 256, 1, 0, 7, 16, 240},
};

TEST(DecodeAnchors, OffsetsAreFromTheCellsMiddleAtEveryCornerOfBothGrids) {
  for (const CornerCase& c : kCorners) {
    for (const int k : {0, kAnchorLayers[c.layer].perCell - 1}) {
      SCOPED_TRACE(std::string(c.corner) + ", anchor " + std::to_string(k) + " of the cell");
      Outputs out;
      out.Set(c.layer, c.cx, c.cy, k, 5.0f);
      const std::vector<BlazeDetection> found = DecodeAnchors(out.View(), c.side, 0.5f);
      ASSERT_EQ(found.size(), 1u);
      const BlazeDetection& d = found[0];
      EXPECT_FLOAT_EQ(d.centre.x, c.middleX + 1);
      EXPECT_FLOAT_EQ(d.centre.y, c.middleY - 2);
      EXPECT_FLOAT_EQ(d.size, 25);
      for (int p = 0; p < 6; ++p) {
        EXPECT_FLOAT_EQ(d.points[p].x, c.middleX + static_cast<float>(p)) << "point " << p;
        EXPECT_FLOAT_EQ(d.points[p].y, c.middleY - static_cast<float>(p)) << "point " << p;
      }
      EXPECT_FLOAT_EQ(d.score, 1.0f / (1.0f + std::exp(-5.0f)));
    }
  }
}

// A logit of 0 is a score of exactly one half: kept at 0.5, not above.
TEST(DecodeAnchors, KeepsScoresFromTheThresholdUpAndBoxesOfPositiveSize) {
  Outputs out;
  out.Set(0, 3, 4, 1, 0.0f);
  EXPECT_EQ(DecodeAnchors(out.View(), 128, 0.5f).size(), 1u);
  EXPECT_TRUE(DecodeAnchors(out.View(), 128, 0.51f).empty());
  // Width and height that cancel: no box.
  out.values[0][static_cast<std::size_t>((4 * 16 + 3) * 2 + 1) * kValuesPerAnchor + 3] = -20;
  EXPECT_TRUE(DecodeAnchors(out.View(), 128, 0.5f).empty());
}

// Not yet blended, in the anchors' order: the 16 x 16 layer first, each in
// its cells' order, whatever the scores.
TEST(DecodeAnchors, GivesTheAnchorsInTheirOrder) {
  Outputs out;
  out.Set(1, 2, 2, 0, 1.0f);
  out.Set(0, 9, 1, 0, 2.0f);
  out.Set(0, 1, 9, 1, 3.0f);
  const std::vector<BlazeDetection> found = DecodeAnchors(out.View(), 128, 0.5f);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_FLOAT_EQ(found[0].points[0].x, 76);  // cell (9, 1) of 16
  EXPECT_FLOAT_EQ(found[1].points[0].x, 12);  // cell (1, 9) of 16
  EXPECT_FLOAT_EQ(found[2].points[0].x, 40);  // cell (2, 2) of 8
}

TEST(AnchorCentre, EveryAnchorOfACellSharesItsMiddle) {
  const AnchorLayer six = kAnchorLayers[1];
  for (int k = 0; k < six.perCell; ++k) {
    const BlazePoint p = AnchorCentre(six, (2 * six.cells + 5) * six.perCell + k, 128);
    EXPECT_FLOAT_EQ(p.x, 88);
    EXPECT_FLOAT_EQ(p.y, 40);
  }
}

}  // namespace
}  // namespace image
