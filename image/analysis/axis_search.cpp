#include "image/analysis/axis_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "image/analysis/symmetry_score.h"

namespace image {
namespace {

constexpr double kCoarseWidth = 96;
constexpr double kFineWidth = 192;
// The fine stage in two steps: half degrees within a degree of each coarse
// candidate, then tenths within half a degree of the best of them (the
// score is smooth at that scale: every tenth at once found the same).
constexpr double kHalfStep = 0.5;
constexpr int kHalfSteps = 2;  // each way: one degree
constexpr double kTenthStep = 0.1;
constexpr int kTenthSteps = 4;  // each way: between the half degrees
// Wide searches over the whole width (a photo without a face, sixty
// degrees) take every other whole degree at first, on a copy 64 pixels
// wide: the fine stage's degree each way still reaches every angle between,
// and every pair of the whole width counts there, so the smaller copy still
// holds the scene's layout (together a sixth of the coarse cost). The
// face's frame keeps every degree and the finer copy: its score is too
// shallow for that.
constexpr double kWideAngleSpan = 5;
constexpr double kWideAngleStep = 2;
constexpr double kWideCoarseWidth = 64;
constexpr int kCandidates = 3;
// Rows scored at most per plane: every other one on large photos' last pass
// still leaves a hundred, as many as the fine copy has.
constexpr int kMaxScoredRows = 100;

struct Candidate {
  double angle;
  std::int32_t shift;
  MirrorScore score;
};

// The lower difference; where two tie (a uniform picture ties everywhere),
// the smaller turn, then the smaller shift, away from the range's centre.
struct Better {
  double angleCentre;
  std::int32_t shiftCentre;
  bool operator()(const Candidate& a, const Candidate& b) const {
    if (a.score.difference != b.score.difference) return a.score.difference < b.score.difference;
    const double turnA = std::abs(a.angle - angleCentre), turnB = std::abs(b.angle - angleCentre);
    if (turnA != turnB) return turnA < turnB;
    return std::abs(a.shift - shiftCentre) < std::abs(b.shift - shiftCentre);
  }
};

int FactorFor(int width, int height, double targetWidth) {
  const int factor = std::max(1, static_cast<int>(std::lround(width / targetWidth)));
  // A plane too small to turn and sample is no use.
  return (width / factor < 8 || height / factor < 8) ? 1 : factor;
}

// The plane for a factor: the full one, one already made, or a new one kept
// in `store`.
const GreyPlane& PlaneAt(int factor, const GreyPlane& full, const GreyPlane* made, std::optional<GreyPlane>& store) {
  if (factor == 1) return full;
  if (made != nullptr && made->Factor() == factor) return *made;
  return store.emplace(Reduce(full, factor));
}

struct Limits {
  double angleLow, angleHigh;
  std::int32_t shiftLow, shiftHigh;
  int width = 0, height = 0;
  std::optional<PointF> through{};
  double throughSpan = 0;
  double minCoverage = MirrorScore::kEnoughCoverage;
  bool Allows(double angle, std::int32_t shift) const {
    if (!(angle >= angleLow - 1e-9 && angle <= angleHigh + 1e-9 && shift >= shiftLow && shift <= shiftHigh))
      return false;
    return !through || std::abs(AxisGeometry(width, height, angle).DistanceFromAxis(shift, *through)) <= throughSpan;
  }
};

// Scores every angle in `angles` for shifts origin + t * factor, |t| <= steps,
// keeping the valid candidates inside the limits.
void ScoreGrid(const GreyPlane& plane, int width, int height, const std::vector<double>& angles, std::int32_t origin,
               int steps, const Limits& limits, ScoreRegion region, std::vector<Candidate>& out) {
  const int rowsInRegion = static_cast<int>((region == ScoreRegion::WholeWidth ? 0.9 : 0.6) * plane.Height()) + 1;
  const int rowStride = (rowsInRegion + kMaxScoredRows - 1) / kMaxScoredRows;
  const TurnScorer scorer(plane, width, height, origin, steps, rowStride, region);
  for (const double angle : angles) {
    const std::vector<MirrorScore> scores = scorer.Score(angle);
    for (int t = -steps; t <= steps; ++t) {
      const std::int32_t shift = origin + t * plane.Factor();
      const MirrorScore& score = scores[static_cast<std::size_t>(t + steps)];
      if (score.Valid(limits.minCoverage) && limits.Allows(angle, shift)) out.push_back({angle, shift, score});
    }
  }
}

// The best few candidates that lie apart, so that the fine stage looks into
// more than one valley.
std::vector<Candidate> Distinct(std::vector<Candidate> all, int factor, const Better& better) {
  std::stable_sort(all.begin(), all.end(), better);
  std::vector<Candidate> kept;
  for (const Candidate& c : all) {
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
      return std::abs(k.angle - c.angle) < 3 && std::abs(k.shift - c.shift) < 3 * factor;
    });
    if (!near) kept.push_back(c);
    if (static_cast<int>(kept.size()) == kCandidates) break;
  }
  return kept;
}

// Whole degrees (every other one in a wide search), shifts in steps of the
// coarse plane's factor.
std::vector<Candidate> CoarseStage(const GreyPlane& coarse, int width, int height, const AxisSearchRange& range,
                                   std::int32_t shiftSpan, const Limits& limits, bool wide) {
  std::vector<double> angles;
  const double angleStep = wide ? kWideAngleStep : 1;
  for (double a = std::ceil(limits.angleLow); a <= limits.angleHigh; a += angleStep) angles.push_back(a);
  if (angles.empty()) angles.push_back(TenthsOfDegree(range.angleCentre));
  std::vector<Candidate> found;
  ScoreGrid(coarse, width, height, angles, range.shiftCentre, shiftSpan / coarse.Factor(), limits, range.region, found);
  return found;
}

// Half degrees within a degree of each candidate, with shifts in steps of
// the fine factor within one coarse step; then tenths between the half
// degrees around the best, within one fine step of its shift.
std::optional<Candidate> FineStage(const GreyPlane& fine, int width, int height, const std::vector<Candidate>& seeds,
                                   int coarseFactor, const Limits& limits, ScoreRegion region, const Better& better) {
  const auto around = [](double centre, double step, int steps) {
    std::vector<double> angles;
    for (int i = -steps; i <= steps; ++i) angles.push_back(TenthsOfDegree(centre + i * step));
    return angles;
  };
  std::vector<Candidate> refined;
  const int span = (coarseFactor + fine.Factor() - 1) / fine.Factor();
  for (const Candidate& c : seeds) {
    ScoreGrid(fine, width, height, around(c.angle, kHalfStep, kHalfSteps), c.shift, span, limits, region, refined);
  }
  if (refined.empty()) return std::nullopt;
  const Candidate half = *std::min_element(refined.begin(), refined.end(), better);
  ScoreGrid(fine, width, height, around(half.angle, kTenthStep, kTenthSteps), half.shift, 1, limits, region, refined);
  return *std::min_element(refined.begin(), refined.end(), better);
}

}  // namespace

std::optional<Axis> FindAxis(const Surface& photo, const AxisSearchRange& range) {
  const int width = photo.Width(), height = photo.Height();
  if (width < 2 || height < 2) return std::nullopt;
  const std::int32_t shiftSpan = range.shiftSpan < 0 ? width / 6 : range.shiftSpan;
  // The angles follow the range wherever it lies (past 180 degrees too); the
  // one found is given within -180..180.
  const Limits limits{range.angleCentre - range.angleSpan,
                      range.angleCentre + range.angleSpan,
                      std::max(-width / 2, range.shiftCentre - shiftSpan),
                      std::min(width / 2, range.shiftCentre + shiftSpan),
                      width,
                      height,
                      range.through,
                      range.throughSpan,
                      range.minCoverage};
  if (limits.angleLow > limits.angleHigh || limits.shiftLow > limits.shiftHigh) return std::nullopt;
  const Better better{range.angleCentre, range.shiftCentre};

  const GreyPlane full = GreyOf(photo);
  std::optional<GreyPlane> coarseStore, fineStore;
  const bool wide = range.region == ScoreRegion::WholeWidth && limits.angleHigh - limits.angleLow > 2 * kWideAngleSpan;
  const int coarseFactor = FactorFor(width, height, wide ? kWideCoarseWidth : kCoarseWidth);
  const GreyPlane& coarse = PlaneAt(coarseFactor, full, nullptr, coarseStore);
  std::vector<Candidate> found = CoarseStage(coarse, width, height, range, shiftSpan, limits, wide);
  if (found.empty()) return std::nullopt;

  const int fineFactor = std::min(coarseFactor, FactorFor(width, height, kFineWidth));
  const GreyPlane& fine = PlaneAt(fineFactor, full, &coarse, fineStore);
  std::optional<Candidate> best = FineStage(fine, width, height, Distinct(std::move(found), coarseFactor, better),
                                            coarseFactor, limits, range.region, better);
  if (!best) return std::nullopt;

  // Single pixels at full size, at the angle found.
  if (fineFactor > 1) {
    std::vector<Candidate> last;
    ScoreGrid(full, width, height, {best->angle}, best->shift, fineFactor, limits, range.region, last);
    if (!last.empty()) best = *std::min_element(last.begin(), last.end(), better);
  }
  return Axis{TenthsOfDegree(std::remainder(best->angle, 360.0)), best->shift};
}

}  // namespace image
