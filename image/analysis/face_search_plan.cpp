/*
 * Plans the detector's runs over one photo: whole-photo views at quarter turns, then overlapping
 * tiles. FaceSearch gathers raw sightings, and RefineSightings must follow each batch, because it
 * groups, refines and then clears them. Faces already kept are skipped, so a later pass only adds
 * faces.
 */
#include "image/analysis/face_search_plan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "image/analysis/face_views.h"
#include "image/analysis/faces.h"
#include "image/analysis/roll_refinement.h"

namespace image {
namespace {

// Turn lists handed as spans to DetectAtQuarterTurns and LookInTiles.
constexpr int kAllTurns[] = {0, 1, 2, 3};
constexpr int kUpright[] = {0};
constexpr int kTurned[] = {1, 2, 3};

std::vector<double> TileStarts(int length, double tile, double step) {
  std::vector<double> at;
  // Tiles needed so that starts lie at most step apart: length 1000, tile 400 and step 300 give 1
  // + ceil(600 / 300) = 3.
  const int count = length <= tile ? 1 : 1 + static_cast<int>(std::ceil((length - tile) / step));
  // A single tile is centred, with a negative start when it is longer than the side. Otherwise the
  // first tile starts at 0, the last ends at the far edge and the rest lie evenly between them,
  // here at 0, 300 and 600.
  for (int i = 0; i < count; ++i) at.push_back(count == 1 ? (length - tile) / 2 : i * (length - tile) / (count - 1));
  return at;
}

// The faces found so far in one photo, and the sightings not yet refined.
struct FaceSearch {
  // Every sighting is re-read with this network, whichever network made the sighting.
  const BlazeFace& net128;
  const Surface& photo;
  std::vector<Candidate> sightings, faces;

  bool Known(const Candidate& c) const {
    return std::any_of(faces.begin(), faces.end(), [&](const Candidate& f) { return SameFace(c, f); });
  }
  bool AnyConfident() const {
    return std::any_of(faces.begin(), faces.end(), [](const Candidate& c) { return c.score >= kConfidentScore; });
  }
  void LookInTiles(const BlazeFace& net, std::span<const int> quarterTurns, int mostTilesAlong, double smallestEyes) {
    const int side = net.InputSide();
    const TileLayout tiles = TilesFor(photo.Width(), photo.Height(), side, mostTilesAlong, smallestEyes);
    for (const double y : tiles.ys) {
      for (const double x : tiles.xs) {
        // Maps the tile's top-left corner to the view's origin and the tile's side onto the
        // network's input side.
        const Affine toView = Affine::Scaling(tiles.scale) * Affine::Moving(-x, -y);
        DetectAtQuarterTurns(net, NetworkView(photo, toView, side), toView, quarterTurns, sightings);
      }
    }
  }
  // Each face seen and not yet known, refined by reading it upright.
  void RefineSightings(bool tryQuarterTurns = false) {
    // Reads each sighting upright through the 128-pixel network, even when the sighting came from
    // the 256-pixel tiles.
    const UprightReader read = [this](const Candidate& seen, bool mirror) {
      return ReadUpright(net128, photo, seen, mirror);
    };
    // The best-scored claim of each group decides whether the face is already known.
    for (const std::vector<Candidate>& claims : GroupedByFace(std::move(sightings))) {
      if (Known(claims.front())) continue;
      const std::optional<Candidate> face = RefineFace(read, claims, tryQuarterTurns);
      // Checked again because refinement can move a face onto one already kept.
      if (face && !Known(*face)) faces.push_back(*face);
    }
    // Empties the moved-from vector so that the next pass starts empty.
    sightings.clear();
  }
};

}  // namespace

TileLayout TilesFor(int width, int height, int networkSide, int mostTilesAlong, double smallestEyes) {
  const double longer = std::max(width, height);
  // Example: 5 tiles overlapping by 0.25 span 1 + 4 × 0.75 = 4 tile sides.
  const double across = 1 + (mostTilesAlong - 1) * (1 - kTileOverlap);  // tiles' sides along the longer side
  TileLayout layout;
  // Brings smallestEyes to TileEyeDistance pixels, shrinking no further than mostTilesAlong tiles
  // allow, and never below one tile along the longer side. Example: with 256 pixels and a
  // 4000-pixel side, min(9 / 16, 1024 / 4000) = 0.256, and max(0.064, 0.256) = 0.256, so the eyes
  // must be about 35 photo pixels apart.
  layout.scale =
      std::max(networkSide / longer, std::min(TileEyeDistance(networkSide) / smallestEyes, networkSide * across / longer));
  layout.side = networkSide / layout.scale;
  const double step = layout.side * (1 - kTileOverlap);
  layout.xs = TileStarts(width, layout.side, step);
  layout.ys = TileStarts(height, layout.side, step);
  return layout;
}

std::vector<int> TileTurns(std::span<const double> rolls) {
  std::vector<int> turns = {0};
  // Rounds each roll to the nearest quarter, wrapped to 0..3: -100 degrees gives lround(-1.11) =
  // -1, and -1 & 3 = 3. Upright is always included.
  for (const double roll : rolls) turns.push_back(static_cast<int>(std::lround(roll / 90)) & 3);
  if (rolls.empty()) turns.assign(std::begin(kAllTurns), std::end(kAllTurns));
  // Sorting first lets unique drop turns that several faces share.
  std::sort(turns.begin(), turns.end());
  turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
  // Un-turning a face turned by q quarters takes the view turned the other
  // way round.
  for (int& q : turns) q = (4 - q) & 3;
  return turns;
}

std::vector<Candidate> SearchForLargest(const BlazeFace& net128, const Surface& photo) {
  FaceSearch search{net128, photo, {}, {}};
  const WholePhotoView whole(photo, net128.InputSide());
  DetectAtQuarterTurns(net128, whole.view, whole.toView, kUpright, search.sightings);
  search.RefineSightings();
  // Turned whole-photo views run only when no upright face reached kConfidentScore.
  if (!search.AnyConfident()) {
    DetectAtQuarterTurns(net128, whole.view, whole.toView, kTurned, search.sightings);
    search.RefineSightings();
  }
  // Tiles are used only when both whole-photo passes kept nothing. Their sightings are then tried
  // at every quarter turn.
  if (search.faces.empty()) {
    search.LookInTiles(net128, kUpright, kMostTilesForLargest, FaceFinder::kSmallestLargestEyeDistance);
    search.RefineSightings(true);
  }
  return std::move(search.faces);
}

std::vector<Candidate> SearchForEvery(const BlazeFace& net128, const BlazeFace& net256, const Surface& photo) {
  FaceSearch search{net128, photo, {}, {}};
  const WholePhotoView whole(photo, net128.InputSide());
  DetectAtQuarterTurns(net128, whole.view, whole.toView, kAllTurns, search.sightings);
  search.RefineSightings();
  std::vector<double> rolls;
  // The rolls of faces already kept decide the tile turns.
  for (const Candidate& f : search.faces) rolls.push_back(f.Roll());
  search.LookInTiles(net256, TileTurns(rolls), kMostTilesForEvery, FaceFinder::kSmallestEyeDistance);
  search.RefineSightings();
  return std::move(search.faces);
}

}  // namespace image
