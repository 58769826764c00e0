#include "image/analysis/face_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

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

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The axis (angle a, shift s) of a w x h photo is the line of photo points p
// with n . (p - centre) = 1/2 - s, where n = (cos a, -sin a): the drawing
// turns about the centre, and the mirror's axis lies half a pixel right of
// the centre column's left edge.
double Offset(int width, int height, double angle, PointF p) {
  const double a = Radians(angle);
  return std::cos(a) * (p.x - width / 2.0) - std::sin(a) * (p.y - height / 2.0);
}

// The frame's pixels: the photo's where it overlaps, white elsewhere.
Surface CutFrame(const Surface& photo, int left, int top, int width, int height) {
  Surface frame(width, height);
  const int x0 = std::max(left, 0), x1 = std::min(left + width, photo.Width());
  const int y0 = std::max(top, 0), y1 = std::min(top + height, photo.Height());
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    std::copy(photo.Row(y) + x0, photo.Row(y) + x1, frame.Row(y - top) + (x0 - left));
  }
  return frame;
}

std::string Format(const char* pattern, double value) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

double ShiftThrough(const Surface& photo, double angle, PointF point) {
  return 0.5 - Offset(photo.Width(), photo.Height(), angle, point);
}

double DistanceFromAxis(const Surface& photo, double angle, double shift, PointF point) {
  return Offset(photo.Width(), photo.Height(), angle, point) - (0.5 - shift);
}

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
  const Surface frame = CutFrame(photo, left, top, frameWidth, frameHeight);

  // A shift over the photo and over the frame put the axis on the same line
  // when their offsets from the two centres differ by the centres' distance
  // along n.
  const auto frameShift = [&](double angle, double photoShift) {
    const double a = Radians(angle);
    const double dx = left + frameWidth / 2.0 - photo.Width() / 2.0;
    const double dy = top + frameHeight / 2.0 - photo.Height() / 2.0;
    return photoShift + std::cos(a) * dx - std::sin(a) * dy;
  };

  std::optional<double> landmarkAngle;
  if (face.eyes) landmarkAngle = face.eyes->LevellingAngle();
  AxisSearchRange range;
  range.angleCentre = hint.angle.value_or(landmarkAngle.value_or(0.0));
  range.angleSpan = hint.angle ? hint.angleSpan : face.eyes ? kAngleSpanWithEyes : kAngleSpanWithoutEyes;
  const double seedShift = hint.shift ? frameShift(range.angleCentre, *hint.shift)
                                      : frameShift(range.angleCentre, ShiftThrough(photo, range.angleCentre, eyes));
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
  const double a = Radians(found->angle);
  const double dx = left + frameWidth / 2.0 - photo.Width() / 2.0;
  const double dy = top + frameHeight / 2.0 - photo.Height() / 2.0;
  result.axis.shift = static_cast<std::int32_t>(std::lround(found->shift - (std::cos(a) * dx - std::sin(a) * dy)));
  result.landmarkAngle = landmarkAngle;

  const bool atAngleEdge = std::abs(found->angle - range.angleCentre) > range.angleSpan - 0.05;
  const bool atShiftEdge = std::abs(found->shift - range.shiftCentre) >= range.shiftSpan;
  if (atAngleEdge || atShiftEdge) {
    result.warning = "the most symmetric axis lies beyond the window around the face's seed (at its " +
                     std::string(atAngleEdge ? "angle" : "shift") + " edge); kept the best within it";
  }
  if (face.eyes && result.warning.empty()) {
    const double angleGap = std::abs(found->angle - *landmarkAngle);
    const double away = std::abs(DistanceFromAxis(photo, found->angle, result.axis.shift, face.eyes->Middle()));
    if (angleGap > kWarnAngle) {
      result.warning = Format("the axis found and the eye line differ by %.1f degrees", angleGap);
    } else if (away > kWarnDistance * face.eyes->Distance()) {
      result.warning = Format("the axis found passes %.0f pixels from the eyes' midpoint", away);
    }
  }
  return result;
}

}  // namespace image
