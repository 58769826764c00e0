#pragma once
// The faces a search gives back: refined sightings (face_candidate.h) as
// faces (faces.h), those no axis can be found for left out. Coordinates as
// in faces.h.
#include <vector>

#include "image/analysis/face_candidate.h"
#include "image/analysis/faces.h"

namespace image {

// Faces whose eyes lie closer than this are dropped: the network's guesses
// on textures are mostly that small.
inline constexpr double kSmallestKept = 0.75 * FaceFinder::kSmallestEyeDistance;

// The sighting as a face: its box rounded to whole pixels (halves away from
// zero), its key points, roll and yaw.
Face FaceOf(const Candidate& c);

// The faces kept of those found in a photo `width` x `height`: eyes at
// least kSmallestKept apart, both in the photo (its edges included), and
// both showing (IsProfile: a true profile has no mirror axis to find).
// Largest box first; faces of one size in the order found. The profiles
// left out are counted in `leftOut`.
std::vector<Face> KeptFaces(const std::vector<Candidate>& found, int width, int height,
                            FacesLeftOut* leftOut = nullptr);

}  // namespace image
