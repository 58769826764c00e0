#pragma once
// Finds the turn and shift that make a photo most symmetric about the centre
// column, by the mirror-difference score (symmetry_score.h).
//
// Sign convention: the result is what the rotate-and-slide drawing takes.
// Drawing the photo turned by `angle` and shifted by `shift` brings its axis
// upright onto the centre column. A symmetric photo that was itself drawn
// turned by a and shifted by s gives about angle -a and shift -s cos(a).
#include <cstdint>
#include <optional>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/symmetry_score.h"
#include "image/core/surface.h"

namespace image {

struct AxisSearchRange {
  double angleCentre = 0;  // degrees
  double angleSpan = 30;   // searched from centre - span to centre + span
  std::int32_t shiftCentre = 0;
  std::int32_t shiftSpan = -1;                 // pixels; negative: a sixth of the width
  ScoreRegion region = ScoreRegion::Portrait;  // where pairs are compared
  // When set, only axes that pass within `throughSpan` pixels of this point
  // (at whatever angle): a box of angles and shifts alone lets an axis at
  // one end of the angles take a shift meant for the other, and pass the
  // point (a face's eyes) by more than the span where the point lies away
  // from the photo's centre.
  std::optional<PointF> through;
  double throughSpan = 0;
  // Candidates count where at least this share of their region's weight
  // was compared. A photo turned on a larger white canvas has too little
  // everywhere for the usual share, yet still one clear axis.
  double minCoverage = MirrorScore::kEnoughCoverage;
};

// Coarse to fine: whole degrees and steps of a few pixels on a copy about 96
// pixels wide; then half degrees and 0.1 degree with single pixels (on a
// copy about 192 pixels wide, and for larger photos a last pass over the
// shift at full size). The angles searched follow the range wherever it
// lies, also past 180 degrees; the angle found is given within -180..180.
// Shifts stay within half the width. Where candidates score alike (a
// uniform picture), the one nearest the range's centre wins: the smaller
// turn, then the smaller shift. Nothing when no candidate could be scored
// (a photo that is nearly all white).
std::optional<Axis> FindAxis(const Surface& photo, const AxisSearchRange& range = {});

}  // namespace image
