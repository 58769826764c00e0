#pragma once
// The detector's anchors that see one face, blended into one, as MediaPipe
// blends them. Boxes are squares given by centre and side (blaze_face.h);
// their overlap is the intersection over the union.
#include <vector>

#include "image/analysis/blaze_face.h"

namespace image {

// The overlap at which BlazeFace::Detect blends two anchors.
inline constexpr float kBlendOverlap = 0.3f;

// The intersection of the two boxes over their union: 0..1.
float Overlap(const BlazeDetection& a, const BlazeDetection& b);

// Taken best-scored first: each detection not yet blended, with every later
// one whose box overlaps its own by at least `minOverlap`, blended into one
// (every value weighted by the score; the blend keeps the best score). Best
// first.
std::vector<BlazeDetection> BlendOverlapping(std::vector<BlazeDetection> detections, float minOverlap);

}  // namespace image
