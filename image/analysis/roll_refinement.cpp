#include "image/analysis/roll_refinement.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "image/analysis/face_pose.h"
#include "image/analysis/face_views.h"

namespace image {
namespace {

// The cut: this many face boxes wide. Faces scored below kUprightScore in it
// are not taken.
constexpr double kUprightSpan = 2.0;
constexpr float kUprightScore = 0.75f;
// The mirror image is read in cuts of two sizes, a tenth smaller and a
// tenth larger than the direct one: the network's eye centres wander by a
// pixel or two from one cut to the next, and the mean of these readings
// with the direct one put 99 of 101 axes of real group photos right, against
// 95 with one mirror reading. A third mirror cut, of the direct one's size,
// changed no more than one axis in 700 either way (real photos and their
// copies turned through the circle) for a sixth more network runs.
constexpr double kMirrorReadingSizes[] = {0.9, 1.1};

double TurnBetween(double from, double to) { return std::remainder(to - from, 360.0); }

}  // namespace

std::optional<Candidate> ReadUpright(const BlazeFace& net, const Surface& photo, const Candidate& seen, bool mirror) {
  const int side = net.InputSide();
  const double scale = side / (kUprightSpan * seen.size);
  Affine toView = Affine::Moving(side / 2.0, side / 2.0) * Affine::Scaling(scale) * Affine::Turning(-seen.Roll()) *
                  Affine::Moving(-seen.centre.x, -seen.centre.y);
  cv::Mat view = NetworkView(photo, toView, side);
  if (mirror) {
    cv::flip(view, view, 1);
    toView = Affine{-1, 0, static_cast<double>(side), 0, 1, 0} * toView;
  }
  std::optional<Candidate> best;
  double bestDistance = 0;
  for (const BlazeDetection& d : net.Detect(view, kUprightScore)) {
    Candidate c = InPhoto(d, toView);
    if (!SameFace(c, seen)) continue;
    if (mirror) {
      std::swap(c.points[0], c.points[1]);
      std::swap(c.points[4], c.points[5]);
    }
    const double distance = std::hypot(c.centre.x - seen.centre.x, c.centre.y - seen.centre.y);
    if (!best || distance < bestDistance) best = c, bestDistance = distance;
  }
  return best;
}

Candidate MeanReading(const std::vector<Candidate>& readings) {
  const double n = static_cast<double>(readings.size());
  Candidate m = readings.front();
  m.centre = {0, 0};
  m.size = 0;
  for (PointF& p : m.points) p = {0, 0};
  for (const Candidate& r : readings) {
    m.score = std::max(m.score, r.score);
    m.centre = {m.centre.x + r.centre.x / n, m.centre.y + r.centre.y / n};
    m.size += r.size / n;
    for (std::size_t k = 0; k < m.points.size(); ++k)
      m.points[k] = {m.points[k].x + r.points[k].x / n, m.points[k].y + r.points[k].y / n};
  }
  return m;
}

Candidate QuarterTurned(const Candidate& claim, int quarters) {
  const Affine turn = Affine::Moving(claim.centre.x, claim.centre.y) * Affine::Turning(90.0 * quarters) *
                      Affine::Moving(-claim.centre.x, -claim.centre.y);
  Candidate turned = claim;
  for (PointF& p : turned.points) p = turn(p);
  return turned;
}

std::optional<Candidate> RefineRoll(const UprightReader& read, Candidate claim, bool readOtherWayUp) {
  for (int reading = 0; reading < kMostUprightReadings; ++reading) {
    std::optional<Candidate> close = read(claim, false);
    if (!close) return std::nullopt;
    if (std::abs(TurnBetween(claim.Roll(), close->Roll())) < kRollHolds) {
      if (readOtherWayUp && close->score < kWayUpSettledScore) {
        // The face read the other way up too: a face upside down can be
        // read upright with a fair score, its eyes and mouth swapped.
        const Candidate otherWay = QuarterTurned(*close, 2);
        const std::optional<Candidate> flipped = read(otherWay, false);
        if (flipped && std::abs(TurnBetween(otherWay.Roll(), flipped->Roll())) < kRollHolds &&
            flipped->score > close->score) {
          claim = otherWay, close = flipped;
        }
      }
      if (IsProfile(close->KeyPoints(), close->Roll())) return close;
      std::vector<Candidate> readings = {*close};
      for (const double size : kMirrorReadingSizes) {
        Candidate cut = claim;
        cut.size *= size;
        if (const std::optional<Candidate> mirrored = read(cut, true)) readings.push_back(*mirrored);
      }
      return MeanReading(readings);
    }
    claim = *close;
  }
  return std::nullopt;
}

// Sightings from two views or more that agree on the roll: the face's way
// up is settled.
bool WayUpSettled(const std::vector<Candidate>& claims) {
  const auto agrees = [&](const Candidate& c) {
    return std::abs(TurnBetween(claims.front().Roll(), c.Roll())) < kSameRoll;
  };
  return claims.size() >= 2 && std::count_if(claims.begin(), claims.end(), agrees) >= 2;
}

std::optional<Candidate> RefineFace(const UprightReader& read, const std::vector<Candidate>& claims,
                                    bool tryQuarterTurns) {
  std::optional<Candidate> best;
  std::vector<double> tried;
  const bool settled = WayUpSettled(claims);
  const auto tryClaim = [&](const Candidate& claim) {
    const bool seenBefore = std::any_of(tried.begin(), tried.end(),
                                        [&](double r) { return std::abs(TurnBetween(r, claim.Roll())) < kSameRoll; });
    if (seenBefore) return;
    tried.push_back(claim.Roll());
    const std::optional<Candidate> face = RefineRoll(read, claim, !settled);
    if (face && (!best || face->score > best->score)) best = face;
  };
  for (const Candidate& claim : claims) {
    if (best && best->score >= kConfidentScore) break;
    tryClaim(claim);
  }
  for (int quarters = 1; quarters < 4 && tryQuarterTurns && !best; ++quarters)
    tryClaim(QuarterTurned(claims.front(), quarters));
  return best;
}

}  // namespace image
