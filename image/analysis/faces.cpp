#include "image/analysis/faces.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>

#include "image/analysis/affine_view.h"
#include "image/analysis/blaze_face.h"
#include "image/analysis/face_models.h"

namespace image {
namespace {

// The whole and upright looks' network and the close look's (blaze_face.h).
constexpr int kNearSide = 128, kFarSide = 256;
// The close look shrinks the photo so that eyes kSmallestEyeDistance apart
// come to this many pixels apart: the 256-pixel network finds the
// astronaut's face alone on white with its eyes 4 pixels apart, but at 6
// missed one of two such faces in the composed group of the tests; the
// 128-pixel one finds all of that group's faces at 8.
constexpr double kCloseEyeDistance = 8.0;
constexpr double kTileOverlap = 0.25;  // of a tile's side: a face cut by one tile is whole in the next
// At most this many tiles along a side: on larger photos the close look
// shrinks the tiles further, and the smallest face found has its eyes apart
// by a share of the longer side. Looking for every face, 5 tiles of 256
// pixels along a side (a run each, about 16 ms of one core, at each turn the
// faces found stand at), for faces down to 16 pixels between the eyes up to
// 2048 pixels on the longer side, a 128th of it beyond (31 pixels at 4000).
// Looking for the largest face in a photo where the whole look found none,
// 5 tiles of 128 pixels (3 ms each, upright only), for faces down to 20
// pixels up to 1280, a 64th beyond (62 at 4000): on the small photos where
// that costs most next to the rest of the work (a 451 x 300 photo takes 2
// tiles where 16 pixels would take 6), faces that small are seldom the one
// a portrait is of.
constexpr int kMostTilesForAll = 5, kMostTilesForLargest = 5;
// Scores below these are no face: the cat and the camera photo stay under
// 0.5 at every turn, faces score 0.8 and more.
constexpr float kLookScore = 0.6f, kUprightScore = 0.75f;
// The upright look's cut: this many face boxes wide, the face in its middle,
// as large in the 128 pixels as faces close to a phone's camera are.
constexpr double kUprightSpan = 2.0;
// The upright looks: a claim of a face's roll holds when a look cut at it
// finds the face within kSettled of upright (the network reads a face that
// near upright as well as an upright one: on the portraits turned every 5
// degrees the key points came out the same as with 4 degrees, within a
// twentieth of a pixel, the roll within 0.1 degree on average, and one look
// fewer per face); up to kMostLooks looks follow a claim. A face scored
// kSure or more in an upright look is taken without trying the further
// claims; claims within kSameRoll of one tried are the same.
constexpr double kSettled = 8, kSameRoll = 10;
constexpr int kMostLooks = 3;
constexpr float kSure = 0.8f;
// Faces found whose eyes lie closer than this are dropped: the network's
// guesses on textures are mostly that small.
constexpr double kSmallestKept = 0.75 * FaceFinder::kSmallestEyeDistance;

// Networks of each size a finder builds at most: one per core, as many as
// workers that run at once.
int MostNetworks() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// A square picture of `side` turned by a multiple of 90 degrees as cv::rotate
// turns it: clockwise as seen.
Affine QuarterTurns(int quarters, int side) {
  const double n = side;
  switch (quarters & 3) {
    case 1: return {0, -1, n, 1, 0, 0};
    case 2: return {-1, 0, n, 0, -1, n};
    case 3: return {0, 1, 0, -1, 0, n};
    default: return {};
  }
}

// The network's input: the `side` x `side` view (red, green, blue) that
// `toView` makes of the photo, black where it shows nothing of it.
cv::Mat NetworkView(const Surface& photo, const Affine& toView, int side) {
  Surface view = ViewOf(photo, toView, side, side, 0xFF000000u);
  const cv::Mat bgra(side, side, CV_8UC4, view.Data(), static_cast<std::size_t>(view.Stride()) * sizeof(Pixel));
  cv::Mat rgb;
  cv::cvtColor(bgra, rgb, cv::COLOR_BGRA2RGB);
  return rgb;
}

// A face found in one view, carried into the photo.
struct Candidate {
  float score = 0;
  PointF centre;
  double size = 0;
  std::array<PointF, 6> points;  // as BlazeDetection::points

  // Clockwise as seen: the turn that levels the eye line, the other way.
  double Roll() const { return -LevellingAngle(points[0], points[1]); }
  double EyeDistance() const { return std::hypot(points[1].x - points[0].x, points[1].y - points[0].y); }
};

Candidate InPhoto(const BlazeDetection& d, const Affine& toView) {
  const Affine back = toView.Inverse();
  Candidate c;
  c.score = d.score;
  c.centre = back({d.centre.x, d.centre.y});
  c.size = d.size / toView.Scale();
  for (std::size_t k = 0; k < d.points.size(); ++k) c.points[k] = back({d.points[k].x, d.points[k].y});
  return c;
}

// The network run on `view` (made by `toView`) turned by each of
// `quarterTurns` (clockwise, in quarters): every face in the photo's
// coordinates.
void LookAtTurns(const BlazeFace& net, const cv::Mat& view, const Affine& toView, std::span<const int> quarterTurns,
                 std::vector<Candidate>& found) {
  const int side = view.cols;
  for (const int quarters : quarterTurns) {
    // A fresh picture for each turn: cv::rotate into the view's own pixels
    // would turn the view itself.
    cv::Mat turned;
    if (quarters == 0) turned = view;
    if (quarters == 1) cv::rotate(view, turned, cv::ROTATE_90_CLOCKWISE);
    if (quarters == 2) cv::rotate(view, turned, cv::ROTATE_180);
    if (quarters == 3) cv::rotate(view, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    const Affine toTurned = QuarterTurns(quarters, side) * toView;
    for (const BlazeDetection& d : net.Detect(turned, kLookScore)) found.push_back(InPhoto(d, toTurned));
  }
}

constexpr int kAllTurns[] = {0, 1, 2, 3};

// The whole photo in the middle of a square view.
struct WholeView {
  Affine toView;
  cv::Mat view;
  WholeView(const Surface& photo, int side) {
    const double scale = static_cast<double>(side) / std::max(photo.Width(), photo.Height());
    toView = Affine::Moving((side - photo.Width() * scale) / 2, (side - photo.Height() * scale) / 2) *
             Affine::Scaling(scale);
    view = NetworkView(photo, toView, side);
  }
};

// Square tiles overlapping by a quarter, at the scale that brings the
// smallest faces wanted (eyes `smallestEyes` apart) to a size the network
// sees.
void CloseLook(const BlazeFace& net, const Surface& photo, std::span<const int> quarterTurns, int mostTilesAlong,
               double smallestEyes, std::vector<Candidate>& found) {
  const int side = net.InputSide();
  const double longer = std::max(photo.Width(), photo.Height());
  const double across = 1 + (mostTilesAlong - 1) * (1 - kTileOverlap);  // tiles' sides along the longer side
  const double scale = std::max(side / longer, std::min(kCloseEyeDistance / smallestEyes, side * across / longer));
  const double tile = side / scale, step = tile * (1 - kTileOverlap);
  const auto starts = [&](int length) {
    std::vector<double> at;
    const int count = length <= tile ? 1 : 1 + static_cast<int>(std::ceil((length - tile) / step));
    for (int i = 0; i < count; ++i) at.push_back(count == 1 ? (length - tile) / 2 : i * (length - tile) / (count - 1));
    return at;
  };
  for (const double y : starts(photo.Height())) {
    for (const double x : starts(photo.Width())) {
      const Affine toView = Affine::Scaling(scale) * Affine::Moving(-x, -y);
      LookAtTurns(net, NetworkView(photo, toView, side), toView, quarterTurns, found);
    }
  }
}

bool SameFace(const Candidate& a, const Candidate& b) {
  const double larger = std::max(a.size, b.size), smaller = std::min(a.size, b.size);
  return std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y) < 0.5 * larger && smaller * 2 > larger;
}

// The faces seen, grouped: each group holds the views of one face, best
// scored first; the groups too are in that order.
std::vector<std::vector<Candidate>> Grouped(std::vector<Candidate> found) {
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<std::vector<Candidate>> groups;
  for (const Candidate& c : found) {
    const auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return SameFace(c, g.front()); });
    if (same == groups.end()) {
      groups.push_back({c});
    } else {
      same->push_back(c);
    }
  }
  return groups;
}

// The face cut out again turned upright by the roll `seen` gives and looked
// at closely: the face found there, or nothing when the network sees none.
// The face cut out again turned upright by the roll `seen` gives, read as
// it is or in a mirror (its points then named as in the photo): the face
// found there nearest the cut's middle, or nothing.
std::optional<Candidate> UprightLook(const BlazeFace& net, const Surface& photo, const Candidate& seen, bool mirror) {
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

// The network reads a face and its mirror image a little differently (a
// tilt of a degree or two on a head turned to one side): the mean of the
// two readings is as true to the one as to the other.
Candidate Mean(const Candidate& a, const Candidate& b) {
  const auto mean = [](PointF p, PointF q) { return PointF{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
  Candidate m = a;
  m.score = std::max(a.score, b.score);
  m.centre = mean(a.centre, b.centre);
  m.size = (a.size + b.size) / 2;
  for (std::size_t k = 0; k < m.points.size(); ++k) m.points[k] = mean(a.points[k], b.points[k]);
  return m;
}

double TurnBetween(double from, double to) { return std::remainder(to - from, 360.0); }

Landmarks LandmarksOf(const Candidate& c) {
  const auto& p = c.points;
  return {p[0], p[1], p[2], p[3], p[4], p[5]};
}

// The nose tip's place between the ears, seen upright, read as the turn of
// a round head: nose and ears on a circle, the ears a quarter turn from the
// nose either side.
std::optional<double> Yaw(const Landmarks& l, double roll) {
  const Affine upright = Affine::Turning(-roll);
  const double nose = upright(l.nose).x;
  const double toLeft = nose - upright(l.leftEar).x, toRight = upright(l.rightEar).x - nose;
  if (toLeft <= 0 || toRight <= 0) return std::nullopt;
  return Degrees(std::atan((toLeft - toRight) / (toLeft + toRight)));
}

// The upright looks that follow one claim of a face's roll: the face they
// come to rest on (the roll they find stays within kSettled of the one
// they were cut at), read as it is and in a mirror; or nothing.
std::optional<Candidate> Follow(const BlazeFace& net, const Surface& photo, Candidate at) {
  for (int look = 0; look < kMostLooks; ++look) {
    const std::optional<Candidate> close = UprightLook(net, photo, at, false);
    if (!close) return std::nullopt;
    if (std::abs(TurnBetween(at.Roll(), close->Roll())) < kSettled) {
      // A face seen from the side is left out in the end (it has no mirror
      // axis): its mirror reading would be a run for nothing.
      if (!Yaw(LandmarksOf(*close), close->Roll())) return close;
      const std::optional<Candidate> mirrored = UprightLook(net, photo, at, true);
      return mirrored ? Mean(*close, *mirrored) : *close;
    }
    at = *close;
  }
  return std::nullopt;
}

// The claim read a quarter turn off `quarters` times: its points turned
// about its middle.
Candidate TurnedClaim(const Candidate& claim, int quarters) {
  const Affine turn = Affine::Moving(claim.centre.x, claim.centre.y) * Affine::Turning(90.0 * quarters) *
                      Affine::Moving(-claim.centre.x, -claim.centre.y);
  Candidate turned = claim;
  for (PointF& p : turned.points) p = turn(p);
  return turned;
}

// One face's key points, settled by upright looks. The views' claims of its
// roll are tried best-scored first. A face turned far from the view's
// upright can still score well with its key points read wrongly (upside
// down, or a quarter turn off): the looks from such a claim find the face
// turned in the cut and move on, or find none. The best-scored claim that
// holds wins. Claims from upright views only (`otherTurns`) are also tried
// a quarter, a half and three quarters turned when none holds as read.
std::optional<Candidate> Settle(const BlazeFace& net, const Surface& photo, const std::vector<Candidate>& claims,
                                bool otherTurns) {
  std::optional<Candidate> best;
  std::vector<double> tried;
  const auto tryClaim = [&](const Candidate& claim) {
    const bool seenBefore = std::any_of(tried.begin(), tried.end(),
                                        [&](double r) { return std::abs(TurnBetween(r, claim.Roll())) < kSameRoll; });
    if (seenBefore) return;
    tried.push_back(claim.Roll());
    const std::optional<Candidate> face = Follow(net, photo, claim);
    if (face && (!best || face->score > best->score)) best = face;
  };
  for (const Candidate& claim : claims) {
    if (best && best->score >= kSure) break;
    tryClaim(claim);
  }
  for (int quarters = 1; quarters < 4 && otherTurns && !best; ++quarters)
    tryClaim(TurnedClaim(claims.front(), quarters));
  return best;
}

bool Inside(const Surface& photo, PointF p) {
  return p.x >= 0 && p.y >= 0 && p.x <= photo.Width() && p.y <= photo.Height();
}

Face FaceOf(const Candidate& c) {
  Face face;
  const int size = static_cast<int>(std::lround(c.size));
  face.box = {static_cast<int>(std::lround(c.centre.x - c.size / 2)),
              static_cast<int>(std::lround(c.centre.y - c.size / 2)), size, size};
  face.score = c.score;
  face.landmarks = LandmarksOf(c);
  face.roll = c.Roll();
  face.yaw = Yaw(*face.landmarks, face.roll);
  return face;
}

// The faces found so far in one photo, and the sightings of the views not
// yet settled.
struct Looks {
  const BlazeFace& near;
  const Surface& photo;
  std::vector<Candidate> seen, faces;

  bool Known(const Candidate& c) const {
    return std::any_of(faces.begin(), faces.end(), [&](const Candidate& f) { return SameFace(c, f); });
  }
  bool AnySure() const {
    return std::any_of(faces.begin(), faces.end(), [](const Candidate& c) { return c.score >= kSure; });
  }
  // Each face seen and not yet known, settled by upright looks.
  void Settle(bool otherTurns = false) {
    for (const std::vector<Candidate>& claims : Grouped(std::move(seen))) {
      if (Known(claims.front())) continue;
      const std::optional<Candidate> face = image::Settle(near, photo, claims, otherTurns);
      if (face && !Known(*face)) faces.push_back(*face);
    }
    seen.clear();
  }
};

constexpr int kUpright[] = {0};
constexpr int kTurned[] = {1, 2, 3};

// The largest face: the whole photo upright first, since most photos are;
// turned, unless a face found there is sure; and only when no face was
// found at all, the close look, upright, each face it sees then tried at
// every quarter turn (a turned copy of each tile would cost four times as
// much on every photo without a face, where nothing is found anyway).
void LookForTheLargest(Looks& looks) {
  const WholeView whole(looks.photo, looks.near.InputSide());
  LookAtTurns(looks.near, whole.view, whole.toView, kUpright, looks.seen);
  looks.Settle();
  if (!looks.AnySure()) {
    LookAtTurns(looks.near, whole.view, whole.toView, kTurned, looks.seen);
    looks.Settle();
  }
  if (looks.faces.empty()) {
    CloseLook(looks.near, looks.photo, kUpright, kMostTilesForLargest, FaceFinder::kSmallestLargestEyeDistance,
              looks.seen);
    looks.Settle(true);
  }
}

// Every face: the whole photo every way, then the close look with the
// 256-pixel network. The people of one photo mostly stand alike: its tiles
// are turned upright and as the faces already found stand, or every way
// when none was found.
void LookForEvery(Looks& looks, const BlazeFace& far) {
  const WholeView whole(looks.photo, looks.near.InputSide());
  LookAtTurns(looks.near, whole.view, whole.toView, kAllTurns, looks.seen);
  looks.Settle();
  std::vector<int> turns = {0};
  for (const Candidate& f : looks.faces) turns.push_back(static_cast<int>(std::lround(f.Roll() / 90)) & 3);
  if (looks.faces.empty()) turns.assign(std::begin(kAllTurns), std::end(kAllTurns));
  std::sort(turns.begin(), turns.end());
  turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
  // Un-turning a face turned by q quarters takes the view turned the other
  // way round.
  for (int& q : turns) q = (4 - q) & 3;
  CloseLook(far, looks.photo, turns, kMostTilesForAll, FaceFinder::kSmallestEyeDistance, looks.seen);
  looks.Settle();
}

}  // namespace

std::optional<Eyes> Face::EyePair() const {
  if (!landmarks) return std::nullopt;
  return Eyes{landmarks->leftEye, landmarks->rightEye};
}

PointF Face::EyesEstimate() const {
  if (landmarks) return EyePair()->Middle();
  const PointF centre = Centre();
  const PointF below = Affine::Turning(roll)({0, -0.12 * box.height});
  return {centre.x + below.x, centre.y + below.y};
}

double Eyes::Distance() const { return std::hypot(right.x - left.x, right.y - left.y); }

double Eyes::LevellingAngle() const { return image::LevellingAngle(left, right); }

FaceFinder::FaceFinder() : FaceFinder(models::FaceModel128(), models::FaceModel256()) {}

FaceFinder::FaceFinder(std::span<const std::uint8_t> model128, std::span<const std::uint8_t> model256)
    : near_(std::make_unique<BlazeFace>(model128, kNearSide, "the 128-pixel face model", MostNetworks())),
      farModel_(model256) {
  // The 128-pixel network runs on every photo: tried now.
  near_->Check();
}

FaceFinder::~FaceFinder() = default;

const char* FaceFinder::Name() { return "blazeface-128+256"; }

// Only --faces all uses it: loaded on its first use, and tried then.
const BlazeFace& FaceFinder::Far() const {
  std::call_once(farLoaded_, [&] {
    auto far = std::make_unique<BlazeFace>(farModel_, kFarSide, "the 256-pixel face model", MostNetworks());
    far->Check();
    far_ = std::move(far);
  });
  return *far_;
}

std::vector<Face> FaceFinder::Find(const Surface& photo, FaceCount count) const {
  if (photo.Width() < 8 || photo.Height() < 8) return {};
  Looks looks{*near_, photo, {}, {}};
  if (count == FaceCount::Largest) {
    LookForTheLargest(looks);
  } else {
    LookForEvery(looks, Far());
  }
  std::vector<Face> result;
  for (const Candidate& c : looks.faces) {
    if (c.EyeDistance() < kSmallestKept || !Inside(photo, c.points[0]) || !Inside(photo, c.points[1])) continue;
    Face face = FaceOf(c);
    // A face seen from the side (the nose tip beyond an ear) has no mirror
    // axis to find.
    if (!face.yaw) continue;
    result.push_back(face);
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const Face& a, const Face& b) { return a.box.width > b.box.width; });
  return result;
}

}  // namespace image
