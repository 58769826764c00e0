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
constexpr double kFineAngleStep = 0.1;
constexpr int kFineAngleSteps = 10;  // each way: one degree
// Wide searches over the whole width (a photo without a face, sixty
// degrees) take every other whole degree at first: the fine stage's degree
// each way still reaches every angle between, at half the coarse cost. The
// face's frame keeps every degree: its score is too shallow for that.
constexpr double kWideAngleSpan = 5;
constexpr double kWideAngleStep = 2;
constexpr int kCandidates = 3;
constexpr int kMaxScoredRows = 200;

struct Candidate {
  double angle;
  std::int32_t shift;
  MirrorScore score;
};

bool Better(const Candidate& a, const Candidate& b) { return a.score.difference < b.score.difference; }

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
  bool Allows(double angle, std::int32_t shift) const {
    return angle >= angleLow - 1e-9 && angle <= angleHigh + 1e-9 && shift >= shiftLow && shift <= shiftHigh;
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
      if (score.Valid() && limits.Allows(angle, shift)) out.push_back({angle, shift, score});
    }
  }
}

double RoundToTenth(double degrees) { return std::round(degrees * 10.0) / 10.0; }

// The best few candidates that lie apart, so that the fine stage looks into
// more than one valley.
std::vector<Candidate> Distinct(std::vector<Candidate> all, int factor) {
  std::stable_sort(all.begin(), all.end(), Better);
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

}  // namespace

std::optional<Axis> FindAxis(const Surface& photo, const AxisSearchRange& range) {
  const int width = photo.Width(), height = photo.Height();
  if (width < 2 || height < 2) return std::nullopt;
  const std::int32_t shiftSpan = range.shiftSpan < 0 ? width / 6 : range.shiftSpan;
  const Limits limits{
      std::max(-180.0, range.angleCentre - range.angleSpan), std::min(180.0, range.angleCentre + range.angleSpan),
      std::max(-width / 2, range.shiftCentre - shiftSpan), std::min(width / 2, range.shiftCentre + shiftSpan)};
  if (limits.angleLow > limits.angleHigh || limits.shiftLow > limits.shiftHigh) return std::nullopt;

  const GreyPlane full = GreyOf(photo);
  std::optional<GreyPlane> coarseStore, fineStore;

  // Whole degrees, shifts in steps of the coarse factor.
  const int coarseFactor = FactorFor(width, height, kCoarseWidth);
  const GreyPlane& coarse = PlaneAt(coarseFactor, full, nullptr, coarseStore);
  std::vector<double> angles;
  const bool wide = range.region == ScoreRegion::WholeWidth && limits.angleHigh - limits.angleLow > 2 * kWideAngleSpan;
  const double angleStep = wide ? kWideAngleStep : 1;
  for (double a = std::ceil(limits.angleLow); a <= limits.angleHigh; a += angleStep) angles.push_back(a);
  if (angles.empty()) angles.push_back(RoundToTenth(range.angleCentre));
  std::vector<Candidate> found;
  ScoreGrid(coarse, width, height, angles, range.shiftCentre, shiftSpan / coarseFactor, limits, range.region, found);
  if (found.empty()) return std::nullopt;

  // Tenths of a degree within a degree of each candidate, and shifts in steps
  // of the fine factor within one coarse step.
  const int fineFactor = std::min(coarseFactor, FactorFor(width, height, kFineWidth));
  const GreyPlane& fine = PlaneAt(fineFactor, full, &coarse, fineStore);
  std::vector<Candidate> refined;
  for (const Candidate& c : Distinct(std::move(found), coarseFactor)) {
    std::vector<double> fineAngles;
    for (int i = -kFineAngleSteps; i <= kFineAngleSteps; ++i) {
      fineAngles.push_back(RoundToTenth(c.angle + i * kFineAngleStep));
    }
    ScoreGrid(fine, width, height, fineAngles, c.shift, (coarseFactor + fineFactor - 1) / fineFactor, limits,
              range.region, refined);
  }
  if (refined.empty()) return std::nullopt;
  Candidate best = *std::min_element(refined.begin(), refined.end(), Better);

  // Single pixels at full size, at the angle found.
  if (fineFactor > 1) {
    std::vector<Candidate> last;
    ScoreGrid(full, width, height, {best.angle}, best.shift, fineFactor, limits, range.region, last);
    if (!last.empty()) best = *std::min_element(last.begin(), last.end(), Better);
  }
  return Axis{static_cast<float>(best.angle), best.shift, best.score.difference};
}

}  // namespace image
