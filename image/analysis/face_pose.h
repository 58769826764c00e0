#pragma once
// How a head is turned to one side (its yaw), from its key points.
// Coordinates as in faces.h: photo pixels, y down; degrees.
#include <optional>

#include "image/analysis/faces.h"

namespace image {

// The nose tip's place between the ears, seen upright (the key points
// turned back by `roll`, clockwise positive), read as the turn of a round
// head: nose and ears on a circle, the ears a quarter turn from the nose
// either side. Degrees, positive when the face looks towards the photo's
// right (the nose nearer the right ear); nothing when the nose tip is not
// strictly between the ears (a face seen from the side).
std::optional<double> Yaw(const Landmarks& l, double roll);

}  // namespace image
