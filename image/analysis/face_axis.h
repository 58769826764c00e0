#pragma once
// The axis of a face: the face's key points say where to look, the
// mirror-difference search (axis_search.h) decides exactly. The landmarks
// only seed and bound the search; landmark models lean towards symmetry, so
// they never judge the result.
//
// The window (the rule is stated in axis_geometry.h): angles within a
// degree and a half of the one that levels the eyes, and only axes that
// pass within a few hundredths of the eye distance of the eyes' midpoint,
// at every angle tried. The nose and the mouth do not widen it: on a turned
// head they stand off the midline, and on a frontal one they widened the
// window where the score then strayed (an axis 3 to 6 degrees off, or 4 to
// 5 pixels beside the eyes, on faces whose key points were right). Behind
// sunglasses the network still places the eyes from the rest of the face.
// Without key points, the face's box seeds a wider window.
//
// The search runs on a frame cut around the face as it stands upright (the
// photo turned by the seeds' angle, whatever the face's roll): four face
// widths wide and two high, the eyes' midpoint in the middle of its width
// and at 35 % of its height, so that the score's region (the central
// quarter of the width, rows from 5 % to 65 %) covers the face from the
// eyebrows to the chin and about its width. A frame wider than a few
// hundred pixels is drawn smaller, the face keeping tens of pixels between
// its eyes. Parts of the frame outside the photo are white, which the score
// leaves out. The angle and shift found there are carried back to the whole
// photo, in the convention of axis_geometry.h.
#include <cstdint>
#include <optional>
#include <string>

#include "image/analysis/axis_search.h"
#include "image/analysis/faces.h"
#include "image/core/surface.h"

namespace image {

// Values the user gave to search near, over the whole photo.
struct AxisHint {
  std::optional<double> angle;
  double angleSpan = 10;
  std::optional<std::int32_t> shift;
  std::int32_t shiftSpan = 20;
};

struct FaceAxis {
  Axis axis;                            // for the whole photo
  std::optional<double> landmarkAngle;  // the eye line's levelling angle
  // Set when the search and the landmarks disagree, or when the head is
  // turned more than kTurnedHeadYaw (kTurnedHead).
  std::string warning;
};

// The warning on a head turned more than kTurnedHeadYaw: its halves cannot
// mirror each other, whichever axis is taken.
inline constexpr const char* kTurnedHead = "head turned: mirrored halves differ";

// Nothing when no candidate near the face could be scored.
std::optional<FaceAxis> FindFaceAxis(const Surface& photo, const Face& face, const AxisHint& hint = {});

}  // namespace image
