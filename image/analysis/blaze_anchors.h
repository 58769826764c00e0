#pragma once
// BlazeFace's raw outputs read as faces. The network gives 896 anchors in
// two layers: 16 x 16 cells of two anchors and 8 x 8 cells of six, cells
// in rows from the top left, a cell's anchors one after the other. Each
// anchor has a score (before the sigmoid) and 16 values: the box's centre
// as an offset from the cell's middle, its width and height, then six
// points as offsets from the cell's middle, all in input pixels (x to the
// right, y down, the input's top-left corner at (0, 0)).
#include <array>
#include <span>
#include <vector>

#include "image/analysis/blaze_face.h"

namespace image {

struct AnchorLayer {
  int cells, perCell;  // cells along a side, anchors in each cell
};
inline constexpr std::array<AnchorLayer, 2> kAnchorLayers = {{{16, 2}, {8, 6}}};
inline constexpr int kValuesPerAnchor = 16;  // box centre and size, then six points

// One layer's outputs: a score per anchor, kValuesPerAnchor values per
// anchor.
struct AnchorOutputs {
  std::span<const float> scores, values;
};

// The middle of the cell that holds anchor `index` of `layer`, on an input
// `side` pixels square.
BlazePoint AnchorCentre(AnchorLayer layer, int index, int side);

// Every anchor of both layers (kAnchorLayers' order) scoring at least
// `minScore` after the sigmoid and with a box of positive size, in the
// anchors' order, not yet blended.
std::vector<BlazeDetection> DecodeAnchors(const std::array<AnchorOutputs, 2>& layers, int side, float minScore);

}  // namespace image
