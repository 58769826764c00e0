#pragma once
// The mirror-difference score: how far a photo is from being symmetric about
// the axis the half mirroring uses, over the central region where the face is.
//
// Coordinates: photo pixel (x, y) covers [x, x + 1) x [y, y + 1); the mirror
// pairs columns x and w - x (as the half mirroring does), so its axis lies at
// (w + 1) / 2. A grey plane reduced by a factor f has pixels f x f photo
// pixels large: plane point (X, Y) is photo point (f X, f Y).
//
// The score of a candidate turn and shift compares, for pairs of points placed
// symmetrically about that axis in the modified photo the candidate would
// draw, the grey levels there. The modified photo is never drawn: each point
// is mapped back into the (reduced) photo and sampled between pixel centres.
//   region   where a portrait has the face: pairs up to a quarter of the
//            photo's width apart (the central quarter), rows from 5 % to 65 %
//            of the height;
//   weights  a tent over the pair distance (1 next to the axis, falling
//            towards the region's edge) times a tent over the row (1 at 35 %
//            of the height, 0.4 at the region's top and bottom);
//   gaps     pure white pixels (what turning and shifting leave) and points
//            outside the photo are left out, with their weight;
//   score    the weighted mean absolute grey difference, 0 (symmetric) to 255,
//            valid only where at least half of the weight was compared.
// A photo without a face is not a portrait: there the whole width counts
// (ScoreRegion::WholeWidth): pairs up to the photo's width apart and rows from
// 5 % to 95 % of the height, all weighted alike, so that a symmetric object
// beside the true axis cannot win by lying near it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/core/pixel_allocator.h"
#include "image/core/surface.h"

namespace image {

enum class ScoreRegion { Portrait, WholeWidth };

// Grey levels 0 to 255, or kGap.
class GreyPlane {
 public:
  static constexpr float kGap = -1.0f;

  GreyPlane(int width, int height, int factor);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Factor() const { return factor_; }
  float* Row(int y) { return values_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
  const float* Row(int y) const { return values_.data() + static_cast<std::ptrdiff_t>(y) * width_; }

  // Bilinear between pixel centres (pixel x, y has its centre at x + 0.5,
  // y + 0.5); kGap when a pixel it needs is a gap or lies outside.
  float Sample(double x, double y) const;

 private:
  int width_, height_, factor_;
  // A full-size plane is as large as a photo: it lives where the pixels do,
  // which spares a page fault per 4 KiB on first touch.
  std::vector<float, PixelAllocator<float>> values_;
};

// Inline: the score takes millions of samples per search.
inline float GreyPlane::Sample(double x, double y) const {
  const double u = x - 0.5, v = y - 0.5;
  // Written so that NaN fails too. The last column and row are reached with
  // the weight all on them.
  if (!(u >= 0 && v >= 0 && u <= width_ - 1 && v <= height_ - 1) || width_ < 2 || height_ < 2) {
    return kGap;
  }
  const int i = std::min(static_cast<int>(u), width_ - 2);
  const int j = std::min(static_cast<int>(v), height_ - 2);
  const float* top = Row(j) + i;
  const float* bottom = top + width_;
  const float a = top[0], b = top[1], c = bottom[0], d = bottom[1];
  if (std::min(std::min(a, b), std::min(c, d)) < 0) return kGap;
  const auto fu = static_cast<float>(u - i), fv = static_cast<float>(v - j);
  const float upper = a + (b - a) * fu;
  const float lower = c + (d - c) * fu;
  return upper + (lower - upper) * fv;
}

// Luma of each pixel; pure white is a gap.
GreyPlane GreyOf(const Surface& photo);
// Box average over factor x factor pixels (the last partial ones dropped); a
// box with a gap in it is a gap.
GreyPlane Reduce(const GreyPlane& full, int factor);

struct MirrorScore {
  // Half the region's weight compared: less, and a score says little.
  static constexpr double kEnoughCoverage = 0.5;
  double difference = 0;  // weighted mean absolute difference, 0 to 255
  double coverage = 0;    // share of the region's weight that was compared
  bool Valid(double minCoverage = kEnoughCoverage) const;
};

// Scores one turn of the photo for a run of shifts at once: shift
// origin + t * plane.Factor() for t from -steps to steps. Pixel rows of the
// plane are taken every rowStride.
class TurnScorer {
 public:
  TurnScorer(const GreyPlane& plane, int photoWidth, int photoHeight, double shiftOrigin, int steps, int rowStride,
             ScoreRegion region = ScoreRegion::Portrait);
  // Result i belongs to t = i - steps.
  std::vector<MirrorScore> Score(double angleDegrees) const;

 private:
  const GreyPlane& plane_;
  int photoWidth_, photoHeight_;
  int steps_;
  std::vector<int> rows_;
  std::vector<std::int32_t> pairWeights_;  // by pair index j
  std::vector<double> rowWeights_;
  int leftOffset_, rightOffset_;  // pair j: axis index - leftOffset - j, + rightOffset + j
  int half_;                      // N: the sampled row has 2 N points
  double gridStart_;              // plane x of the first point at t = 0
};

// The score of a photo as it stands: angle 0, shift 0, every row. NaN when
// too little of the region can be compared (a photo that is nearly all gap).
double MirrorDifference(const Surface& photo);

}  // namespace image
