/*
 * Turns the network's raw per-anchor outputs into face detections. DecodeAnchors walks both layers
 * in kAnchorLayers' order, squashes each score with the sigmoid, and drops those below the
 * threshold. For each kept anchor it adds the offsets to the middle of the anchor's cell, which
 * AnchorCentre gives.
 */
#include "image/analysis/blaze_anchors.h"

#include <cmath>
#include <cstddef>

namespace image {
namespace {

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

}  // namespace

BlazePoint AnchorCentre(AnchorLayer layer, int index, int side) {
  // Anchors of one cell are consecutive. For example, layer {16, 2}, side 128, index 35 gives cell
  // 17, which is column 1 and row 1, so the middle is (1.5 * 8, 1.5 * 8) = (12, 12).
  const int cell = index / layer.perCell;
  const auto middle = [&](int at) {
    return (static_cast<float>(at) + 0.5f) * static_cast<float>(side) / static_cast<float>(layer.cells);
  };
  return {middle(cell % layer.cells), middle(cell / layer.cells)};
}

std::vector<BlazeDetection> DecodeAnchors(const std::array<AnchorOutputs, 2>& layers, int side, float minScore) {
  std::vector<BlazeDetection> found;
  for (std::size_t layer = 0; layer < layers.size(); ++layer) {
    const AnchorLayer shape = kAnchorLayers[layer];
    const AnchorOutputs& out = layers[layer];
    for (int i = 0; i < shape.cells * shape.cells * shape.perCell; ++i) {
      const float score = Sigmoid(out.scores[static_cast<std::size_t>(i)]);
      if (score < minScore) continue;
      const BlazePoint a = AnchorCentre(shape, i, side);
      const float* v = out.values.data() + static_cast<std::ptrdiff_t>(i) * kValuesPerAnchor;
      BlazeDetection d;
      d.score = score;
      d.centre = {a.x + v[0], a.y + v[1]};
      // The box's width and height are averaged into one square side.
      d.size = (v[2] + v[3]) / 2;
      for (int k = 0; k < 6; ++k) d.points[k] = {a.x + v[4 + 2 * k], a.y + v[5 + 2 * k]};
      // A box with no positive side is dropped after decoding.
      if (d.size > 0) found.push_back(d);
    }
  }
  return found;
}

}  // namespace image
