#pragma once
// Where in a photo, and at which quarter turns, the detector looks for
// faces, and in which order (faces.h tells the plan in words):
//
//   - the whole photo, shrunk into the network's square, at quarter turns;
//   - the photo in overlapping square tiles, at a scale that brings the
//     smallest faces wanted to a size the network sees;
//   - after each of these, every face seen and not yet known refined by
//     reading it again upright (roll_refinement.h).
//
// Coordinates as in faces.h: photo pixels, x to the right, y down; a tile's
// top-left corner in the photo's pixels.
#include <span>
#include <vector>

#include "image/analysis/blaze_face.h"
#include "image/analysis/face_candidate.h"
#include "image/core/surface.h"

namespace image {

// The tiles shrink the photo so that the smallest eyes wanted come to this
// many pixels apart in a network's input: the 256-pixel network finds the
// astronaut's face alone on white with its eyes 4 pixels apart, but at 6
// missed one of two such faces in the composed group of the tests; the
// 128-pixel one finds all of that group's faces at 8. In real group photos
// the 256-pixel network missed two plain faces of a crowd at 8 (eyes 21
// photo pixels apart, 10.5 in the tile) and found them at 9; at 10 it found
// no more than at 9, with a sixth more tiles on photos up to 2048 long.
constexpr double TileEyeDistance(int networkSide) { return networkSide >= 256 ? 9.0 : 8.0; }
// Of a tile's side: a face cut by one tile is whole in the next.
inline constexpr double kTileOverlap = 0.25;
// At most this many tiles along a side: on larger photos the tiles shrink
// the photo further, and the smallest face found has its eyes apart by a
// share of the longer side. Looking for every face, 5 tiles of 256 pixels
// along a side (a run each, about 16 ms of one core, at each turn the faces
// found stand at), for faces down to 16 pixels between the eyes up to 1820
// pixels on the longer side, a 114th of it beyond (35 pixels at 4000).
// Looking for the largest face in a photo where the whole photo showed none,
// 5 tiles of 128 pixels (3 ms each, upright only), for faces down to 20
// pixels up to 1280, a 64th beyond (62 at 4000): on the small photos where
// that costs most next to the rest of the work (a 451 x 300 photo takes 2
// tiles where 16 pixels would take 6), faces that small are seldom the one
// a portrait is of.
inline constexpr int kMostTilesForEvery = 5, kMostTilesForLargest = 5;

// The tiles that cover a photo.
struct TileLayout {
  double scale = 1;            // from photo to tile pixels
  double side = 0;             // a tile's side in photo pixels
  std::vector<double> xs, ys;  // the tiles' left and top edges
};

// Tiles for a network of `networkSide` pixels on a `width` x `height` photo,
// for eyes `smallestEyes` apart and at most `mostTilesAlong` tiles along the
// longer side (never shrinking the photo below one tile along it). Along a
// side that one tile covers, the tile is centred; else the tiles start at
// the edges and are spread evenly between, overlapping by kTileOverlap or
// more.
TileLayout TilesFor(int width, int height, int networkSide, int mostTilesAlong, double smallestEyes);

// The quarter turns (clockwise) of the tiles when looking for every face,
// given the rolls of the faces the whole photo showed: upright, and turned
// to bring each of those faces upright (the people of one photo mostly
// stand alike), or every turn when there were none.
std::vector<int> TileTurns(std::span<const double> rolls);

// The largest face: the whole photo upright first, since most photos are;
// turned, unless a face found there scored kConfidentScore or more; and only
// when no face was found at all, the tiles for the largest face, upright,
// each face they show then tried at every quarter turn (a turned copy of
// each tile would cost four times as much on every photo without a face,
// where nothing is found anyway). Uses the 128-pixel network only.
std::vector<Candidate> SearchForLargest(const BlazeFace& net128, const Surface& photo);

// Every face: the whole photo at every quarter turn (128-pixel network),
// then the tiles (256-pixel network) at TileTurns.
std::vector<Candidate> SearchForEvery(const BlazeFace& net128, const BlazeFace& net256, const Surface& photo);

}  // namespace image
