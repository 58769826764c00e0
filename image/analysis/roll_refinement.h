#pragma once
// A face's roll and key points refined by reading the face again upright.
// A view's sighting claims a roll (its eye line); the face is cut out
// again from the photo turned upright by that roll and read once more.
// The network reads a face near upright best, so the claim holds when the
// new reading finds the face within kRollHolds degrees of upright; else the
// new reading is the next claim. A face turned far from its view's upright
// can still score well with its key points read wrongly (upside down, or a
// quarter turn off): readings from such a claim find the face turned in the
// cut and move on, or find none.
//
// Coordinates as in face_candidate.h; rolls in degrees, clockwise positive.
#include <functional>
#include <optional>
#include <vector>

#include "image/analysis/blaze_face.h"
#include "image/analysis/face_candidate.h"
#include "image/core/surface.h"

namespace image {

// A claim holds when the reading at it finds the face within this of
// upright (the network reads a face that near upright as well as an upright
// one: on the portraits turned every 5 degrees the key points came out the
// same as with 4 degrees, within a twentieth of a pixel, the roll within 0.1
// degree on average, and one reading fewer per face). Up to
// kMostUprightReadings readings follow one claim.
inline constexpr double kRollHolds = 8;
inline constexpr int kMostUprightReadings = 3;
// Claims within this of one already tried are the same claim.
inline constexpr double kSameRoll = 10;
// A face read upright with this score or more is taken without trying the
// further claims.
inline constexpr float kConfidentScore = 0.8f;
// A face read with this score or more is the right way up: it is not read
// the other way up as well. Measured on real photos and their copies turned
// through the circle (662 readings): faces upside down that the network read
// as upright ones scored 0.75 to 0.80 (and 0.91 to 0.94 read the right way
// up), the other way up of a face read rightly 0.81 at most, and nine in
// ten faces read the right way up 0.875 or more; so most faces are spared
// that reading.
inline constexpr float kWayUpSettledScore = 0.85f;

// The face cut out again turned upright by the roll `seen` claims, read as
// it is or in a mirror (its points then named as in the photo): the face
// found there nearest the cut's middle, or nothing.
using UprightReader = std::function<std::optional<Candidate>(const Candidate& seen, bool mirror)>;

// The reader that runs `net` on a cut of `photo` two face boxes wide, the
// face in its middle (as large in the 128 pixels as faces close to a phone's
// camera are), keeping faces scored 0.75 or more.
std::optional<Candidate> ReadUpright(const BlazeFace& net, const Surface& photo, const Candidate& seen, bool mirror);

// The readings of a face and of its mirror image averaged: the network reads
// the two a little differently (a tilt of a degree or two on a head turned
// to one side), and the mean is as true to the one as to the other. The
// best score of them all. `readings` holds one or more.
Candidate MeanReading(const std::vector<Candidate>& readings);

// The claim read a quarter turn off `quarters` times: its points turned
// clockwise about its middle.
Candidate QuarterTurned(const Candidate& claim, int quarters);

// The readings that follow one claim: the face they come to rest on (the
// roll found stays within kRollHolds of the one the cut was made at); with
// `readOtherWayUp`, that face also read turned by half a turn unless it
// scored kWayUpSettledScore or more, the better scored of the two kept (the
// network reads some faces upside down as upright ones, with a roll 30 to 45
// degrees off); its reading averaged with the mirror's, read in cuts of two
// sizes (unless it is a true profile: no mirror axis to find, so no mirror
// reading); or nothing.
std::optional<Candidate> RefineRoll(const UprightReader& read, Candidate claim, bool readOtherWayUp = true);

// One face's sightings (`claims`, best scored first) refined: the
// best-scored claim that holds (each read the other way up too, unless two
// sightings or more, from views at other turns, agree on its roll), trying claims best first until one gives a
// face scored kConfidentScore or more, each distinct roll once. With
// `tryQuarterTurns`, when none holds, the best claim also turned by one,
// two and three quarters (for claims from upright views only).
std::optional<Candidate> RefineFace(const UprightReader& read, const std::vector<Candidate>& claims,
                                    bool tryQuarterTurns);

}  // namespace image
