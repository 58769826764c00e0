#include "image/analysis/face_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/analysis/axis_geometry.h"
#include "image/core/crop.h"

namespace image {
namespace {

// The frame around the face, in face-box widths.
constexpr double kFrameWidth = 4.0;
constexpr double kFaceWidthInEyes = 2.0;
constexpr double kFrameHeight = 2.0;
constexpr double kEyesDown = 0.35;  // the eyes' height in the frame, where the score weighs most
// How far around the seed the search looks.
// With both eyes the window is tight: the score over a face that is turned a
// little towards one side prefers the outline's middle to the eyes' (on the
// portrait in the tests by 25 to 45 pixels, a quarter of the eye distance,
// and by 2 to 4 degrees), so the eyes bound it and the score places the axis
// within. The cascades' eyes are good to about a degree and a few pixels.
constexpr double kAngleSpanWithEyes = 1.5;
constexpr double kAngleSpanWithoutEyes = 20;
constexpr double kShiftSpanWithEyes = 0.06;     // of the eye distance
constexpr double kShiftSpanWithoutEyes = 0.12;  // the box is centred on the face
// Beyond these the eyes and the search disagree enough to say so.
constexpr double kWarnAngle = 5;
constexpr double kWarnDistance = 0.25;  // of the eye distance

std::string Format(const char* pattern, double value) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

std::optional<FaceAxis> FindFaceAxis(const Surface& photo, const Face& face, const AxisHint& hint) {
  // The inner face, cheek to cheek, is about twice the eye distance; the
  // detector's box takes in hair and ears as well, which a head turned a
  // little to one side makes asymmetric.
  const double faceWidth = std::max(face.eyes ? kFaceWidthInEyes * face.eyes->Distance() : face.box.width, 16.0);
  const PointF eyes = face.EyesEstimate();
  const int frameWidth = static_cast<int>(std::lround(kFrameWidth * faceWidth));
  const int frameHeight = static_cast<int>(std::lround(kFrameHeight * faceWidth));
  const int left = static_cast<int>(std::lround(eyes.x - frameWidth / 2.0));
  const int top = static_cast<int>(std::lround(eyes.y - kEyesDown * frameHeight));
  const Surface frame = Crop(photo, {left, top, frameWidth, frameHeight});
  const PointF corner{static_cast<double>(left), static_cast<double>(top)};

  std::optional<double> landmarkAngle;
  if (face.eyes) landmarkAngle = face.eyes->LevellingAngle();
  AxisSearchRange range;
  range.angleCentre = hint.angle.value_or(landmarkAngle.value_or(0.0));
  range.angleSpan = hint.angle ? hint.angleSpan : face.eyes ? kAngleSpanWithEyes : kAngleSpanWithoutEyes;
  const AxisGeometry seed(photo.Width(), photo.Height(), range.angleCentre);
  const double seedShift =
      seed.ShiftInFrame(hint.shift ? *hint.shift : seed.ShiftThrough(eyes), corner, frameWidth, frameHeight);
  range.shiftCentre = static_cast<std::int32_t>(std::lround(seedShift));
  range.shiftSpan = hint.shift
                        ? hint.shiftSpan
                        : static_cast<std::int32_t>(std::lround(face.eyes ? kShiftSpanWithEyes * face.eyes->Distance()
                                                                          : kShiftSpanWithoutEyes * faceWidth));
  range.shiftSpan = std::max(range.shiftSpan, 2);

  const std::optional<Axis> found = FindAxis(frame, range);
  if (!found) return std::nullopt;
  FaceAxis result;
  result.axis = *found;
  const AxisGeometry geometry(photo.Width(), photo.Height(), found->angle);
  result.axis.shift =
      static_cast<std::int32_t>(std::lround(geometry.ShiftInPhoto(found->shift, corner, frameWidth, frameHeight)));
  result.landmarkAngle = landmarkAngle;

  const bool atAngleEdge = std::abs(found->angle - range.angleCentre) > range.angleSpan - 0.05;
  const bool atShiftEdge = std::abs(found->shift - range.shiftCentre) >= range.shiftSpan;
  if (atAngleEdge || atShiftEdge) {
    result.warning = "the most symmetric axis lies beyond the window around the face's seed (at its " +
                     std::string(atAngleEdge ? "angle" : "shift") + " edge); kept the best within it";
  }
  if (face.eyes && result.warning.empty()) {
    const double angleGap = std::abs(found->angle - *landmarkAngle);
    const double away = std::abs(geometry.DistanceFromAxis(result.axis.shift, face.eyes->Middle()));
    if (angleGap > kWarnAngle) {
      result.warning = Format("the axis found and the eye line differ by %.1f degrees", angleGap);
    } else if (away > kWarnDistance * face.eyes->Distance()) {
      result.warning = Format("the axis found passes %.0f pixels from the eyes' midpoint", away);
    }
  }
  return result;
}

}  // namespace image
