#pragma once
// The axis convention, stated once: how an angle and a shift of the
// rotate-and-slide drawing correspond to a line in the photo, and back.
//
// Coordinates: photo pixel (x, y) covers [x, x + 1) x [y, y + 1), x to the
// right and y downwards; points are continuous; the centre of a w x h photo
// is c = (w / 2, h / 2).
//
// The drawing turns the photo by `angle` degrees (clockwise on screen) about
// c and then moves it `shift` pixels to the right:
//   drawn(p) = c + (shift, 0) + R(angle) (p - c),  R(a) = [cos a  -sin a]
//                                                        [sin a   cos a]
// The half mirroring's axis lies at column (w + 1) / 2 of the drawn picture,
// half a pixel right of c. Carried back into the photo it is the axis of
// (angle, shift): the photo points p with
//   n . (p - c) = 1/2 - shift,  n = (cos a, -sin a),
// a line through c + (1/2 - shift) n running along (sin a, cos a).
// A photo symmetric about its centre column, drawn turned by a and shifted
// by s, has its axis at angle -a and shift -s cos a (ShiftUndoing).
//
// The axis of a face: through the eyes' midpoint, square to the eye line.
// The centres of the two eyes lie at nearly the same depth in the head, so
// a turn of the head to one side (yaw) carries both alike: their midpoint
// stays on the face's own midline and their line stays level. The nose tip
// and the mouth stand in front of the eyes, by about half and a third of
// the eye distance, and move sideways by that depth x sin(yaw): a fifth of
// the eye distance at 25 degrees, with the cheek nearer the camera growing
// wider than the other. The mirror score, weighing the two halves, then
// leans off the midline towards the nose and the fuller cheek. So the axis
// search keeps within a small distance of the eyes' midpoint, at every
// angle it tries, and near the angle that levels the eyes (face_axis.h);
// the score decides only within that window. Measured on real photos
// (groups, portraits, heads turned up to 45 degrees): letting the line from
// the eyes' midpoint to the mouth widen the angles on heads turned less
// than 15 degrees got 86 of 94 axes right, the eyes alone at every yaw 88;
// the misses left are eye lines misread by 4 degrees or more. The
// halves of a head turned more than kTurnedHeadYaw differ plainly, and the
// record says so.
#include <cstdint>

#include "image/core/mirror.h"
#include "image/core/update_pipeline.h"

namespace image {

struct PointF {
  double x = 0, y = 0;
};

// Degrees of yaw (faces.h), as above.
inline constexpr double kTurnedHeadYaw = 30;

double Radians(double degrees);
double Degrees(double radians);

// The turn, in the drawing's convention, that brings the line from `from`
// to `to` level (pointing right).
double LevellingAngle(PointF from, PointF to);

// One axis, in the drawing's values: the turn in degrees and the shift in
// whole pixels. Axes are found, given and reported to tenths of a degree
// (RoundedAxis); the drawing takes them in its own settings
// (DrawingSettings).
struct Axis {
  double angle = 0;
  std::int32_t shift = 0;
  bool operator==(const Axis&) const = default;
};

// Degrees to the nearest tenth, halves away from zero: the steps in which
// axes are searched, found and reported.
double TenthsOfDegree(double degrees);
// The axis of a turn and a shift that may lie between the steps: the angle
// to tenths, the shift to whole pixels (halves away from zero).
Axis RoundedAxis(double angle, double shift);
// The drawing's settings for the axis: the angle in single precision, as
// the blit takes it.
UpdateSettings DrawingSettings(const Axis& axis, Side side = Side::None, bool fill = false);

// The shift (not rounded) of the axis of a photo drawn turned by `angle` and
// shifted by `shift` from one symmetric about its centre column; its angle
// is -angle.
double ShiftUndoing(double angle, double shift);

// One angle over a photo of the given size (or over a reduced copy: a copy
// f times smaller has width / f and height / f, and the same angle).
class AxisGeometry {
 public:
  AxisGeometry(double width, double height, double angleDegrees);

  PointF Centre() const { return centre_; }
  // The axis's normal n: also the step between neighbouring points of a
  // drawn row, carried back into the photo.
  PointF Normal() const { return {cos_, -sin_}; }
  // Along the axis, downwards in the drawing.
  PointF Direction() const { return {sin_, cos_}; }

  // n . (p - c): how far right of the centre column the drawing (without a
  // shift) puts p.
  double Offset(PointF p) const;
  // The shift that puts the axis through p (not rounded).
  double ShiftThrough(PointF p) const { return 0.5 - Offset(p); }
  // How far p lies from the axis of (angle, shift), in pixels (positive: to
  // its right in the drawing).
  double DistanceFromAxis(double shift, PointF p) const { return Offset(p) - (0.5 - shift); }
  // The point of the axis of (angle, shift) nearest the centre.
  PointF AxisPoint(double shift) const;

  // Where the drawing with `shift` puts photo point p, and back.
  PointF Drawn(double shift, PointF p) const;
  PointF Undrawn(double shift, PointF q) const;

  // A frame of the photo (a cut of frameWidth x frameHeight pixels whose
  // top-left corner is photo point `corner`) has the same axis at another
  // shift: the frame's, from the photo's, and back.
  double ShiftInFrame(double photoShift, PointF corner, double frameWidth, double frameHeight) const;
  double ShiftInPhoto(double frameShift, PointF corner, double frameWidth, double frameHeight) const;

 private:
  PointF centre_;
  double cos_, sin_;
};

}  // namespace image
