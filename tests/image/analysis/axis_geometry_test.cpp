// The axis convention: round trips between the drawing's values and lines
// in the photo, checked against the update the window and the CLI run.
#include "image/analysis/axis_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image/analysis/affine_view.h"
#include "tests/support/update.h"

namespace image {
namespace {

struct TurnCase {
  double angle, shift;
};

const TurnCase kTurns[] = {{0, 0}, {12.5, -7}, {-30, 40}, {90, 3}, {-179.9, -15.5}, {7.3, 0.5}};

std::string Name(const TurnCase& c) { return "angle " + std::to_string(c.angle) + " shift " + std::to_string(c.shift); }

TEST(AxisGeometry, TheAxisLineIsDrawnOntoTheMirrorsColumnAndBack) {
  constexpr int kWidth = 371, kHeight = 468;
  const double mirrorColumn = (kWidth + 1) / 2.0;
  for (const TurnCase& c : kTurns) {
    SCOPED_TRACE(Name(c));
    const AxisGeometry geometry(kWidth, kHeight, c.angle);
    const PointF onAxis = geometry.AxisPoint(c.shift);
    for (const double t : {-300.0, -1.0, 0.0, 42.0, 500.0}) {
      const PointF p{onAxis.x + t * geometry.Direction().x, onAxis.y + t * geometry.Direction().y};
      EXPECT_NEAR(geometry.DistanceFromAxis(c.shift, p), 0.0, 1e-9);
      EXPECT_NEAR(geometry.Drawn(c.shift, p).x, mirrorColumn, 1e-9);
      // The drawing keeps distances: along the axis stays along the column.
      EXPECT_NEAR(geometry.Drawn(c.shift, p).y - geometry.Drawn(c.shift, onAxis).y, t, 1e-9);
      const PointF back = geometry.Undrawn(c.shift, geometry.Drawn(c.shift, p));
      EXPECT_NEAR(back.x, p.x, 1e-9);
      EXPECT_NEAR(back.y, p.y, 1e-9);
    }
    // A point beside the axis: the shift through it puts the axis there, and
    // its distance is how far right of the mirror's column it is drawn.
    const PointF beside{100.25, 37.5};
    EXPECT_NEAR(geometry.DistanceFromAxis(geometry.ShiftThrough(beside), beside), 0.0, 1e-9);
    EXPECT_NEAR(geometry.DistanceFromAxis(c.shift, beside), geometry.Drawn(c.shift, beside).x - mirrorColumn, 1e-9);
  }
}

// Where the update actually draws a photo point: the middle of a small dark
// square painted around it, found again in the modified picture.
PointF WhereTheUpdateDraws(const Surface& photo, double angle, int shift) {
  const Surface modified = testing::Update(photo, {static_cast<float>(angle), shift, Side::None, false}).modified;
  double sumX = 0, sumY = 0, count = 0;
  for (int y = 0; y < modified.Height(); ++y) {
    for (int x = 0; x < modified.Width(); ++x) {
      if (modified.GetPixel(x, y)->r > 100) continue;
      sumX += x + 0.5;
      sumY += y + 0.5;
      ++count;
    }
  }
  return {sumX / count, sumY / count};
}

// The window's convention: positive angles turn clockwise on screen (y runs
// downwards), positive shifts move the photo right.
TEST(AxisGeometry, FollowsTheUpdatesTurnAndShift) {
  constexpr int kWidth = 201, kHeight = 150;
  const PointF mark{150.5, 40.5};
  Surface photo(kWidth, kHeight);
  for (int y = 38; y < 43; ++y) {
    for (int x = 148; x < 153; ++x) photo.SetPixel(x, y, Rgb{0, 0, 0});
  }
  for (const TurnCase& c : {TurnCase{0, 0}, {20, 0}, {-20, 0}, {0, 15}, {35, -12}, {-90, 10}}) {
    SCOPED_TRACE(Name(c));
    const PointF expected = AxisGeometry(kWidth, kHeight, c.angle).Drawn(c.shift, mark);
    const PointF drawn = WhereTheUpdateDraws(photo, c.angle, static_cast<int>(c.shift));
    EXPECT_NEAR(drawn.x, expected.x, 1.0);
    EXPECT_NEAR(drawn.y, expected.y, 1.0);
  }
  // Clockwise: a point right of the centre goes down.
  EXPECT_GT(AxisGeometry(kWidth, kHeight, 20).Drawn(0, mark).y, mark.y);
}

TEST(AxisGeometry, AFrameSeesTheSameLineAtItsOwnShift) {
  const AxisGeometry photo(640, 480, -8.4);
  const PointF corner{213, -17};
  constexpr double kFrameWidth = 180, kFrameHeight = 91;
  const AxisGeometry frame(kFrameWidth, kFrameHeight, -8.4);
  for (const double shift : {-50.0, 0.0, 12.0, 33.5}) {
    SCOPED_TRACE(shift);
    const double inFrame = photo.ShiftInFrame(shift, corner, kFrameWidth, kFrameHeight);
    EXPECT_NEAR(photo.ShiftInPhoto(inFrame, corner, kFrameWidth, kFrameHeight), shift, 1e-9);
    // A point on the photo's axis lies on the frame's, in frame coordinates.
    for (const double t : {-100.0, 0.0, 70.0}) {
      const PointF p{photo.AxisPoint(shift).x + t * photo.Direction().x,
                     photo.AxisPoint(shift).y + t * photo.Direction().y};
      EXPECT_NEAR(frame.DistanceFromAxis(inFrame, {p.x - corner.x, p.y - corner.y}), 0.0, 1e-9);
    }
  }
}

// A photo symmetric about its centre column, drawn turned by a and shifted
// by s, has its axis at -a and -s cos a: the drawn centre column lies on it.
TEST(ShiftUndoing, TurnedByAAndShiftedBySGivesMinusAAndMinusSCosA) {
  constexpr int kWidth = 500, kHeight = 300;
  for (const TurnCase& c : kTurns) {
    SCOPED_TRACE(Name(c));
    const double shift = ShiftUndoing(c.angle, c.shift);
    EXPECT_NEAR(shift, -c.shift * std::cos(c.angle * 3.14159265358979323846 / 180), 1e-9);
    const AxisGeometry drawing(kWidth, kHeight, c.angle);
    const AxisGeometry found(kWidth, kHeight, -c.angle);
    for (const double y : {0.0, 75.5, 300.0}) {
      const PointF onMirror = drawing.Drawn(c.shift, {kWidth / 2.0 + 0.5, y});
      EXPECT_NEAR(found.DistanceFromAxis(shift, onMirror), 0.0, 1e-9) << "row " << y;
    }
  }
}

// The turn the face finder and the frames use is the drawing's: moved to the
// centre, turned, moved back and shifted, a point lands where Drawn puts it.
TEST(AxisGeometry, AffineTurningIsTheDrawingsTurn) {
  constexpr double kWidth = 371, kHeight = 240;
  for (const TurnCase& c : kTurns) {
    SCOPED_TRACE(Name(c));
    const AxisGeometry geometry(kWidth, kHeight, c.angle);
    const PointF centre = geometry.Centre();
    const Affine drawn =
        Affine::Moving(centre.x + c.shift, centre.y) * Affine::Turning(c.angle) * Affine::Moving(-centre.x, -centre.y);
    for (const PointF p : {PointF{0, 0}, {kWidth, 0}, {12.5, 200}, {kWidth / 2, kHeight / 2}, {300, 239.5}}) {
      const PointF expected = geometry.Drawn(c.shift, p), got = drawn(p);
      EXPECT_NEAR(got.x, expected.x, 1e-9) << p.x << "," << p.y;
      EXPECT_NEAR(got.y, expected.y, 1e-9) << p.x << "," << p.y;
    }
  }
}

// Found, given and reported axes share one rounding: tenths of a degree and
// whole pixels, halves away from zero; the drawing takes the angle in single
// precision.
TEST(RoundedAxis, TenthsOfADegreeAndWholePixels) {
  struct Case {
    double angle, shift;
    Axis rounded;
  };
  const Case cases[] = {
      {0, 0, {0, 0}},          {12.34, 2.4, {12.3, 2}},
      {12.35, 2.5, {12.4, 3}}, {-12.35, -2.5, {-12.4, -3}},
      {-0.04, -0.4, {0, 0}},   {179.96, 1e5 + 0.6, {180, 100001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.shift));
    const Axis axis = RoundedAxis(c.angle, c.shift);
    EXPECT_DOUBLE_EQ(axis.angle, c.rounded.angle);
    EXPECT_EQ(axis.shift, c.rounded.shift);
    EXPECT_EQ(RoundedAxis(axis.angle, axis.shift), axis) << "rounding twice changes nothing";
    const UpdateSettings settings = DrawingSettings(axis, Side::Left, true);
    EXPECT_EQ(settings.angleDegrees, static_cast<float>(c.rounded.angle));
    EXPECT_EQ(settings.shift, c.rounded.shift);
    EXPECT_EQ(settings.side, Side::Left);
    EXPECT_TRUE(settings.fill);
  }
}

TEST(LevellingAngle, TurnsTheLineLevelPointingRight) {
  const PointF from{100, 200};
  for (const PointF to : {PointF{150, 200}, {150, 180}, {150, 230}, {101, 400}, {60, 190}, {100, 150}}) {
    SCOPED_TRACE(std::to_string(to.x) + "," + std::to_string(to.y));
    const AxisGeometry geometry(400, 400, LevellingAngle(from, to));
    const PointF a = geometry.Drawn(0, from), b = geometry.Drawn(0, to);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_GT(b.x, a.x);
  }
  EXPECT_DOUBLE_EQ(Degrees(Radians(-37.5)), -37.5);
  EXPECT_DOUBLE_EQ(Radians(180), 3.14159265358979323846);
}

}  // namespace
}  // namespace image
