#include "image/analysis/face_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "image/analysis/affine_view.h"
#include "image/analysis/axis_geometry.h"

namespace image {
namespace {

// The frame around the face, in face widths; the inner face, cheek to
// cheek, is about twice the eye distance (the detector's box takes in hair
// and ears as well, which a head turned a little to one side makes
// asymmetric).
constexpr double kFrameWidth = 4.0;
constexpr double kFrameHeight = 2.0;
constexpr double kFaceWidthInEyes = 2.0;
constexpr double kSmallestFaceWidth = 16;
constexpr double kEyesDown = 0.35;  // the eyes' height in the frame, where the score weighs most
// Frames are drawn at most this many pixels wide: the face then keeps 48
// pixels between its eyes, steps of a fiftieth of the eye distance, and the
// search costs the same for every face size.
constexpr double kMostFramePixels = 384;
// Frames are drawn at least this many pixels wide: a small face then keeps
// 32 pixels between its eyes, so that a step of the search (a frame pixel)
// stays within a thirtieth of the eye distance of the eyes' midpoint.
constexpr double kLeastFramePixels = 256;
// How far the window reaches beyond the eye line and the eyes' midpoint,
// for the landmarks' own error: the eye line comes within a degree and a
// half of the hand-read one on the portraits of the tests and their turned
// copies, the eyes' midpoint within a few hundredths of the eye distance.
// The shift margin stays small: where the network misplaces the midpoint,
// the score leans the axis further off rather than back (on real group
// photos twice this margin got 92 of 101 axes right, this one 95).
constexpr double kAngleMargin = 1.0;
constexpr double kShiftMargin = 0.02;  // of the eye distance
// Without landmarks the box's middle and roll are all there is.
constexpr double kAngleSpanWithoutLandmarks = 20;
constexpr double kShiftSpanWithoutLandmarks = 0.12;  // of the face width
// Beyond these the landmarks and the search disagree enough to say so.
constexpr double kWarnAngle = 5;
constexpr double kWarnDistance = 0.25;  // of the eye distance

// Where the search looks, in the photo: angles, and points the axis passes
// near.
struct Window {
  double angleLow = 0, angleHigh = 0;
  std::vector<PointF> points;
  double shiftMargin = 0;  // photo pixels beyond the points
};

// The eye line through the eyes' midpoint (axis_geometry.h states why), or
// the box's middle at its roll.
Window WindowOf(const Face& face, double faceWidth, const AxisHint& hint) {
  Window w;
  if (const std::optional<Eyes> eyes = face.EyePair()) {
    const PointF middle = eyes->Middle();
    const double eyeLine = eyes->LevellingAngle();
    w.angleLow = eyeLine - kAngleMargin;
    w.angleHigh = eyeLine + kAngleMargin;
    w.points = {middle};
    w.shiftMargin = kShiftMargin * eyes->Distance();
  } else {
    w.angleLow = -face.roll - kAngleSpanWithoutLandmarks;
    w.angleHigh = -face.roll + kAngleSpanWithoutLandmarks;
    w.points = {face.EyesEstimate()};
    w.shiftMargin = kShiftSpanWithoutLandmarks * faceWidth;
  }
  if (hint.angle) w.angleLow = *hint.angle - hint.angleSpan, w.angleHigh = *hint.angle + hint.angleSpan;
  return w;
}

// The face upright in a picture of its own: the photo turned by `angle`
// about the eyes' midpoint and scaled down where the face is large.
struct Frame {
  double angle = 0;  // the photo's turn that the frame shows upright
  Affine toFrame;
  Surface picture;
};

Frame FrameOf(const Surface& photo, const Face& face, double faceWidth, double angle) {
  const double scale =
      std::clamp(1.0, kLeastFramePixels / (kFrameWidth * faceWidth), kMostFramePixels / (kFrameWidth * faceWidth));
  const int width = std::max(2, static_cast<int>(std::lround(kFrameWidth * faceWidth * scale)));
  const int height = std::max(2, static_cast<int>(std::lround(kFrameHeight * faceWidth * scale)));
  const PointF eyes = face.EyesEstimate();
  Frame frame;
  frame.angle = angle;
  frame.toFrame = Affine::Moving(width / 2.0, kEyesDown * height) * Affine::Scaling(scale) * Affine::Turning(angle) *
                  Affine::Moving(-eyes.x, -eyes.y);
  frame.picture = ViewOf(photo, frame.toFrame, width, height, kWhitePixel);
  return frame;
}

// The window in the frame's values: angles about its upright, shifts that
// take the axis past every point of the window (at either end of the
// angles) and its margin, or the user's shift near which to look.
AxisSearchRange RangeIn(const Frame& frame, const Window& w, const Surface& photo, const AxisHint& hint) {
  AxisSearchRange range;
  range.angleCentre = TenthsOfDegree((w.angleLow + w.angleHigh) / 2 - frame.angle);
  range.angleSpan = (w.angleHigh - w.angleLow) / 2;
  const int width = frame.picture.Width(), height = frame.picture.Height();
  const double scale = frame.toFrame.Scale();
  double low = 1e300, high = -1e300, margin = w.shiftMargin * scale;
  std::vector<PointF> points = w.points;
  if (hint.shift) {
    const AxisGeometry given(photo.Width(), photo.Height(), hint.angle.value_or(frame.angle));
    points = {given.AxisPoint(*hint.shift)};
    margin = hint.shiftSpan * scale;
  }
  for (const double a : {range.angleCentre - range.angleSpan, range.angleCentre, range.angleCentre + range.angleSpan}) {
    const AxisGeometry geometry(width, height, a);
    for (const PointF p : points) {
      const double shift = geometry.ShiftThrough(frame.toFrame(p));
      low = std::min(low, shift), high = std::max(high, shift);
    }
  }
  range.shiftCentre = static_cast<std::int32_t>(std::lround((low + high) / 2));
  // Every axis tried passes the eyes' midpoint within the margin, at every
  // angle (half a pixel more for the whole-pixel shifts).
  if (!hint.shift && w.points.size() == 1) {
    range.through = frame.toFrame(w.points.front());
    range.throughSpan = margin + 0.5;
  }
  range.shiftSpan = std::max(1, static_cast<std::int32_t>(std::ceil((high - low) / 2 + margin)));
  return range;
}

// The frame's axis as the whole photo's: the same line, at the photo's turn
// (in tenths) through the frame axis's point nearest the face.
Axis CarriedBack(const Frame& frame, const Axis& found, const Surface& photo) {
  const AxisGeometry inFrame(frame.picture.Width(), frame.picture.Height(), found.angle);
  const PointF through = frame.toFrame.Inverse()(inFrame.AxisPoint(found.shift));
  const double angle = TenthsOfDegree(std::remainder(frame.angle + found.angle, 360.0));
  const AxisGeometry inPhoto(photo.Width(), photo.Height(), angle);
  return RoundedAxis(angle, inPhoto.ShiftThrough(through));
}

std::string Format(const char* pattern, double value) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Far from the landmarks: further from the eye line's angle, or from the
// eyes' midpoint, than the landmarks' error explains. The window lets the
// search go there only where the user's own angle or shift moves it.
std::string Warning(const Face& face, const Window& w, const Axis& axis, const Surface& photo) {
  const std::optional<Eyes> eyes = face.EyePair();
  if (!eyes) return {};
  const double angleGap = std::abs(std::remainder(axis.angle - eyes->LevellingAngle(), 360.0));
  if (angleGap > kWarnAngle) return Format("the axis found and the eye line differ by %.1f degrees", angleGap);
  const AxisGeometry geometry(photo.Width(), photo.Height(), axis.angle);
  double away = 1e300;
  for (const PointF p : w.points) away = std::min(away, std::abs(geometry.DistanceFromAxis(axis.shift, p)));
  if (away > kWarnDistance * eyes->Distance()) {
    return Format("the axis found passes %.0f pixels from the face's midline", away);
  }
  return {};
}

}  // namespace

std::optional<FaceAxis> FindFaceAxis(const Surface& photo, const Face& face, const AxisHint& hint) {
  const std::optional<Eyes> eyes = face.EyePair();
  const double faceWidth =
      std::max(eyes ? kFaceWidthInEyes * eyes->Distance() : static_cast<double>(face.box.width), kSmallestFaceWidth);
  const Window window = WindowOf(face, faceWidth, hint);
  const Frame frame = FrameOf(photo, face, faceWidth, hint.angle.value_or((window.angleLow + window.angleHigh) / 2));
  const AxisSearchRange range = RangeIn(frame, window, photo, hint);
  const std::optional<Axis> found = FindAxis(frame.picture, range);
  if (!found) return std::nullopt;
  FaceAxis result;
  result.axis = CarriedBack(frame, *found, photo);
  if (eyes) result.landmarkAngle = eyes->LevellingAngle();
  result.warning = Warning(face, window, result.axis, photo);
  if (result.warning.empty() && face.yaw && std::abs(*face.yaw) > kTurnedHeadYaw) result.warning = kTurnedHead;
  return result;
}

}  // namespace image
