#include "image/analysis/symmetry_score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "image/analysis/axis_geometry.h"

namespace image {
namespace {

// A portrait has the face in the upper middle: the region takes rows from 5 %
// to 65 % of the height, weighted most at 35 %, and pairs up to a quarter of
// the width apart. Wider or lower, the body and the background outweigh the
// face (and a symmetric object beside it can win).
constexpr double kRegionTop = 0.05;
constexpr double kRegionBottom = 0.65;
constexpr double kRegionPeak = 0.35;
constexpr double kRegionWidth = 0.25;
constexpr double kWholeTop = 0.05;
constexpr double kWholeBottom = 0.95;
// Samples are compared in sixteenths of a grey level, as 16-bit integers, so
// that the pair loop stays in integer lanes; a gap is negative.
constexpr float kSampleScale = 16.0f;
constexpr std::int16_t kSampleGap = -1;
constexpr int kPairWeightOne = 256;
// Pairs summed in 32 bits before a flush: 2048 * 256 * 4080 < 2^31.
constexpr int kPairChunk = 2048;

float Luma(Pixel p) {
  const auto r = static_cast<float>((p >> 16) & 0xFF), g = static_cast<float>((p >> 8) & 0xFF),
             b = static_cast<float>(p & 0xFF);
  return 0.299f * r + 0.587f * g + 0.114f * b;
}

// Grey levels along one row of the drawing, carried back into the plane:
// from `first`, each next point one `step` further, as sixteenths or
// kSampleGap; and the same reversed.
void SampleRow(const GreyPlane& plane, PointF first, PointF step, std::vector<std::int16_t>& samples,
               std::vector<std::int16_t>& reversed) {
  const std::size_t points = samples.size();
  double px = first.x, py = first.y;
  for (std::size_t i = 0; i < points; ++i) {
    const float value = plane.Sample(px, py);
    // Levels are not negative: adding a half before cutting rounds them.
    samples[i] = value < 0 ? kSampleGap : static_cast<std::int16_t>(value * kSampleScale + 0.5f);
    reversed[points - 1 - i] = samples[i];
    px += step.x;
    py += step.y;
  }
}

struct PairSums {
  std::int64_t weight = 0, difference = 0;
};

// Pair j compares left[j] with right[j], weighted by weights[j]; a pair with
// a gap counts for nothing.
PairSums SumPairs(const std::int16_t* left, const std::int16_t* right, const std::vector<std::int32_t>& weights) {
  const int pairs = static_cast<int>(weights.size());
  PairSums sums;
  for (int chunk = 0; chunk < pairs; chunk += kPairChunk) {
    const int end = std::min(pairs, chunk + kPairChunk);
    std::int32_t chunkWeight = 0, chunkDifference = 0;
    // Without branches, so that the compiler runs it in vector lanes: the
    // sign of a | b is a gap's, and all ones shifted down from it masks the
    // weight away.
    for (int j = chunk; j < end; ++j) {
      const std::int32_t a = left[j], b = right[j];
      const std::int32_t weight = weights[static_cast<std::size_t>(j)] & ~((a | b) >> 31);
      const std::int32_t d = a - b;
      chunkWeight += weight;
      chunkDifference += weight * std::abs(d);
    }
    sums.weight += chunkWeight;
    sums.difference += chunkDifference;
  }
  return sums;
}

}  // namespace

GreyPlane::GreyPlane(int width, int height, int factor)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      factor_(factor),
      values_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kGap) {}

GreyPlane GreyOf(const Surface& photo) {
  GreyPlane plane(photo.Width(), photo.Height(), 1);
  for (int y = 0; y < photo.Height(); ++y) {
    const Pixel* in = photo.Row(y);
    float* out = plane.Row(y);
    for (int x = 0; x < photo.Width(); ++x) {
      out[x] = (in[x] & 0xFFFFFFu) == 0xFFFFFFu ? GreyPlane::kGap : Luma(in[x]);
    }
  }
  return plane;
}

GreyPlane Reduce(const GreyPlane& full, int factor) {
  GreyPlane reduced(full.Width() / factor, full.Height() / factor, full.Factor() * factor);
  const float area = static_cast<float>(factor) * static_cast<float>(factor);
  std::vector<float> sums(static_cast<std::size_t>(reduced.Width()));
  std::vector<char> gaps(sums.size());
  for (int y = 0; y < reduced.Height(); ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    std::fill(gaps.begin(), gaps.end(), 0);
    for (int fy = 0; fy < factor; ++fy) {
      const float* in = full.Row(y * factor + fy);
      for (int x = 0; x < reduced.Width(); ++x) {
        for (int fx = 0; fx < factor; ++fx) {
          const float value = in[x * factor + fx];
          gaps[static_cast<std::size_t>(x)] |= value < 0 ? 1 : 0;
          sums[static_cast<std::size_t>(x)] += value;
        }
      }
    }
    float* out = reduced.Row(y);
    for (int x = 0; x < reduced.Width(); ++x) {
      const auto i = static_cast<std::size_t>(x);
      out[x] = gaps[i] != 0 ? GreyPlane::kGap : sums[i] / area;
    }
  }
  return reduced;
}

bool MirrorScore::Valid(double minCoverage) const { return coverage >= minCoverage && std::isfinite(difference); }

TurnScorer::TurnScorer(const GreyPlane& plane, int photoWidth, int photoHeight, double shiftOrigin, int steps,
                       int rowStride, ScoreRegion region)
    : plane_(plane), photoWidth_(photoWidth), photoHeight_(photoHeight), steps_(std::max(steps, 0)) {
  const int f = plane.Factor();
  // At full size the points fall on pixel centres: between two columns when
  // the axis does (odd widths), on a column when it lies on one.
  const bool betweenColumns = f > 1 || photoWidth % 2 == 1;
  leftOffset_ = 1;
  rightOffset_ = betweenColumns ? 0 : 1;
  const double phase = betweenColumns ? 0.5 : 0.0;

  const bool whole = region == ScoreRegion::WholeWidth;
  const double regionWidth = whole ? 1.0 : kRegionWidth;
  const double maxDistance = regionWidth * photoWidth / f;  // in plane pixels
  const int firstDistance = leftOffset_ + rightOffset_;
  const int pairs = maxDistance < firstDistance ? 0 : static_cast<int>((maxDistance - firstDistance) / 2) + 1;
  for (int j = 0; j < pairs; ++j) {
    const double distance = static_cast<double>(firstDistance + 2 * j) * f;
    const double weight = whole ? 1.0 : 1.0 - distance / (kRegionWidth * photoWidth + f);
    pairWeights_.push_back(static_cast<std::int32_t>(std::lround(kPairWeightOne * weight)));
  }
  half_ = steps_ + pairs + 1;
  const double axis = ((photoWidth + 1) / 2.0 - shiftOrigin) / f;
  gridStart_ = axis + phase - half_;

  const double peak = kRegionPeak * photoHeight, halfHeight = photoHeight / 2.0;
  const int stride = std::max(rowStride, 1);
  for (int y = 0; y < plane.Height(); y += stride) {
    const double photoY = (y + 0.5) * f;
    const double top = whole ? kWholeTop : kRegionTop, bottom = whole ? kWholeBottom : kRegionBottom;
    if (photoY < top * photoHeight || photoY > bottom * photoHeight) continue;
    rows_.push_back(y);
    rowWeights_.push_back(whole ? 1.0 : 1.0 - std::abs(photoY - peak) / halfHeight);
  }
}

std::vector<MirrorScore> TurnScorer::Score(double angleDegrees) const {
  const int shifts = 2 * steps_ + 1;
  std::vector<double> compared(static_cast<std::size_t>(shifts), 0.0);
  std::vector<double> differences(static_cast<std::size_t>(shifts), 0.0);
  double regionWeight = 0;
  std::int64_t pairWeightSum = 0;
  for (const std::int32_t w : pairWeights_) pairWeightSum += w;

  // The plane is the photo reduced f times: the same turn about its centre.
  const int f = plane_.Factor();
  const AxisGeometry geometry(static_cast<double>(photoWidth_) / f, static_cast<double>(photoHeight_) / f,
                              angleDegrees);
  const int points = 2 * half_;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(points));
  std::vector<std::int16_t> reversed(samples.size());

  for (std::size_t r = 0; r < rows_.size(); ++r) {
    // Grid point i of this row, turned back into the plane: the photo point
    // that the candidate's modified photo shows there (before the shift,
    // which only moves the axis along the grid). Each next point lies one
    // step along the axis's normal.
    SampleRow(plane_, geometry.Undrawn(0, {gridStart_, rows_[r] + 0.5}), geometry.Normal(), samples, reversed);

    const double rowWeight = rowWeights_[r];
    regionWeight += rowWeight * static_cast<double>(pairWeightSum);
    for (int t = -steps_; t <= steps_; ++t) {
      const int axis = half_ - t;
      // Left partners run leftwards from the axis; read them forwards from the
      // reversed row so that both run the same way.
      const std::int16_t* left = reversed.data() + (points - 1 - (axis - leftOffset_));
      const std::int16_t* right = samples.data() + (axis + rightOffset_);
      const PairSums sums = SumPairs(left, right, pairWeights_);
      const auto slot = static_cast<std::size_t>(t + steps_);
      compared[slot] += rowWeight * static_cast<double>(sums.weight);
      differences[slot] += rowWeight * static_cast<double>(sums.difference);
    }
  }

  std::vector<MirrorScore> scores(static_cast<std::size_t>(shifts));
  for (std::size_t i = 0; i < scores.size(); ++i) {
    scores[i].coverage = regionWeight > 0 ? compared[i] / regionWeight : 0.0;
    scores[i].difference =
        compared[i] > 0 ? differences[i] / compared[i] / kSampleScale : std::numeric_limits<double>::infinity();
  }
  return scores;
}

double MirrorDifference(const Surface& photo) {
  const GreyPlane grey = GreyOf(photo);
  const TurnScorer scorer(grey, photo.Width(), photo.Height(), 0.0, 0, 1);
  const MirrorScore score = scorer.Score(0.0).front();
  return score.Valid() ? score.difference : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace image
