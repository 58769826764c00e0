#pragma once
// How a head is turned to one side (its yaw), and whether both its eyes
// show, from its key points. Coordinates as in faces.h: photo pixels, y
// down; degrees.
#include <optional>

#include "image/analysis/faces.h"

namespace image {

// The nose tip's place between the ears, seen upright (the key points
// turned back by `roll`, clockwise positive), read as the turn of a round
// head: nose and ears on a circle, the ears a quarter turn from the nose
// either side. Degrees, positive when the face looks towards the photo's
// right (the nose nearer the right ear); past 45 degrees when the nose tip
// lies beyond the ear the network guesses behind it (a guess: the face may
// still show both eyes). Nothing when the ears stand the wrong way round.
std::optional<double> Yaw(const Landmarks& l, double roll);

// A true profile: one eye hidden. The eyes' centres lie at nearly equal
// depth, the nose tip in front of them; turning the head moves the nose tip
// towards the eye that turns away, and that eye goes behind the nose when
// the nose tip, seen upright, passes it along the eye line. The network
// draws the eyes of a head turned three-quarters nearer each other than
// they are: with the nose tip merely on an eye, 4 faces turned 31 to 39
// degrees with both eyes showing were left out of the real photos measured;
// with the nose tip kProfileBeyondEye eye distances beyond it, none, no
// false face more, and the profile in the tests' camera photo still left
// out (at half the eye distance it was kept). The ears are no help: on a head turned three-quarters
// the network's guess of the far ear may lie anywhere near the nose.
inline constexpr double kProfileBeyondEye = 0.25;
bool IsProfile(const Landmarks& l, double roll);

}  // namespace image
