#pragma once
// The axis of a face: the face's eyes (or its box) say where to look, the
// mirror-difference search (axis_search.h) decides exactly. The eye line
// only seeds and bounds the search; landmark models lean towards symmetry,
// so they never judge the result.
//
// The search runs on a frame cut around the face: four face widths wide and
// two high, centred on the eyes' midpoint with the eyes at 35 % of its height,
// so that the score's region (the central quarter of the width, rows from 5 %
// to 65 %) covers the face from the eyebrows to the chin and about its width.
// Parts of the frame outside the photo are white, which the score leaves out.
// The angle and shift found there are carried back to the whole photo, in
// the convention of axis_geometry.h.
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
  std::string warning;                  // set when the search and the eyes disagree
};

// Nothing when no candidate near the face could be scored.
std::optional<FaceAxis> FindFaceAxis(const Surface& photo, const Face& face, const AxisHint& hint = {});

}  // namespace image
