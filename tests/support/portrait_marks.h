#pragma once
// The free portraits' key points read by hand at ten times magnification
// (tests/cli/data/eyes.txt and landmarks.txt): the middles of the irises,
// the nose tip, and the middle of the mouth (half-way between its corners,
// half-way between the lips there); where the drawing puts them; a group
// composed of the portraits' faces; and the checks of what the face finder
// and the face's axis make of a portrait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/analysis/axis_search.h"
#include "image/analysis/faces.h"
#include "image/core/thumbnail.h"
#include "tests/support/photos.h"

namespace image::testing {

inline double Distance(PointF a, PointF b) { return std::hypot(a.x - b.x, a.y - b.y); }

inline double AngleBetween(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

struct Marks {
  PointF leftEye, rightEye, nose, mouth;

  double EyeDistance() const { return Distance(leftEye, rightEye); }
  PointF EyesMiddle() const { return {(leftEye.x + rightEye.x) / 2, (leftEye.y + rightEye.y) / 2}; }
  // The head's roll, as Face::roll gives it.
  double Roll() const { return -LevellingAngle(leftEye, rightEye); }
};

struct Portrait {
  const char* photo;
  Marks marks;
};

inline const Portrait kAstronaut{"astronaut", {{203.5, 101.5}, {245.5, 103.0}, {224.5, 128.0}, {223.5, 147.0}}};
inline const Portrait kVicePresident{"vice-president-portrait", {{563, 403}, {750, 412}, {671, 518}, {663, 617}}};

// Where the drawing of a width x height photo turned by `angle` and shifted
// by `shift` puts the marks.
inline Marks Drawn(int width, int height, double angle, int shift, const Marks& m) {
  const AxisGeometry g(width, height, angle);
  return {g.Drawn(shift, m.leftEye), g.Drawn(shift, m.rightEye), g.Drawn(shift, m.nose), g.Drawn(shift, m.mouth)};
}

// A face of a free photo pasted into a picture: the part of the photo around
// the face, scaled so that its eyes come `eyeDistance` apart.
struct Pasted {
  Portrait portrait;
  int left, top, width, height;  // the part of the photo pasted
  double eyeDistance;
  int x, y;  // where its top left corner goes
};

// Pastes the part and gives the marks where they land in the picture.
inline Marks Paste(Surface& picture, const Pasted& p) {
  const Surface photo = LoadPhoto(p.portrait.photo);
  Surface part(p.width, p.height);
  for (int y = 0; y < p.height; ++y) std::copy_n(photo.Row(p.top + y) + p.left, p.width, part.Row(y));
  const double scale = p.eyeDistance / p.portrait.marks.EyeDistance();
  const Surface small = Thumbnail(part, static_cast<int>(std::lround(std::max(p.width, p.height) * scale)));
  for (int y = 0; y < small.Height(); ++y) {
    for (int x = 0; x < small.Width(); ++x) {
      if (p.x + x >= 0 && p.x + x < picture.Width() && p.y + y >= 0 && p.y + y < picture.Height()) {
        picture.Row(p.y + y)[p.x + x] = small.Row(y)[x];
      }
    }
  }
  const double sx = static_cast<double>(small.Width()) / p.width, sy = static_cast<double>(small.Height()) / p.height;
  const auto place = [&](PointF q) { return PointF{p.x + (q.x - p.left) * sx, p.y + (q.y - p.top) * sy}; };
  const Marks& m = p.portrait.marks;
  return {place(m.leftEye), place(m.rightEye), place(m.nose), place(m.mouth)};
}

struct Group {
  Surface picture;
  std::vector<Marks> faces;  // where each pasted face's marks landed
};

// 1400 x 800 pixels of grey-blue with seven faces: from the smallest wanted
// (16 pixels between the eyes) to a large one (90), two of one size side
// by side, and one whose cheek the right edge cuts.
inline Group ComposedGroup() {
  Group g{Surface(1400, 800), {}};
  for (int y = 0; y < g.picture.Height(); ++y) std::fill_n(g.picture.Row(y), g.picture.Width(), Pixel{0xFF8C9AA8});
  const Pasted faces[] = {
      {kVicePresident, 380, 230, 560, 600, 90, 60, 120},    {kAstronaut, 160, 50, 130, 150, 40, 420, 200},
      {kAstronaut, 160, 50, 130, 150, 40, 550, 200},        {kAstronaut, 160, 50, 130, 150, 24, 800, 480},
      {kAstronaut, 160, 50, 130, 150, 16, 1000, 600},       {kAstronaut, 160, 50, 130, 150, 16, 250, 650},
      {kAstronaut, 160, 50, 130, 150, 42, 1400 - 100, 300},
  };
  for (const Pasted& p : faces) g.faces.push_back(Paste(g.picture, p));
  return g;
}

// The eyes within `eyeShare` of the eye distance of the marks, each on its
// own side; the nose and mouth within `pointShare` (the network places them
// on a head turned a little to one side nearer the face's middle than they
// are); the roll within 3 degrees. On the portrait the network puts the
// eyes a little outwards of the irises' middles (up to 0.11 of the eye
// distance), on the astronaut within 0.08.
inline void ExpectMarks(const Face& face, const Marks& m, double eyeShare = 0.12, double pointShare = 0.2) {
  ASSERT_TRUE(face.landmarks.has_value());
  const Landmarks& l = *face.landmarks;
  const double d = m.EyeDistance();
  EXPECT_LT(Distance(l.leftEye, m.leftEye), eyeShare * d);
  EXPECT_LT(Distance(l.rightEye, m.rightEye), eyeShare * d);
  EXPECT_LT(Distance(l.nose, m.nose), pointShare * d);
  EXPECT_LT(Distance(l.mouth, m.mouth), pointShare * d);
  EXPECT_LT(AngleBetween(face.roll, m.Roll()), 3.0) << "roll " << face.roll << ", marks " << m.Roll();
  EXPECT_NEAR(face.EyePair()->LevellingAngle(), -face.roll, 1e-9);
  EXPECT_GT(face.score, 0.75);
}

// After drawing with the axis, the eye line is level within 3 degrees, and
// the axis passes within a tenth of the eye distance of the eyes' midpoint
// (the axis of a face, axis_geometry.h: not the mouth, which a head turned
// even a little moves off it; on the portrait's own marks the mouth lies 0.09
// eye distances beside the line through the eyes square to them).
inline void ExpectAxisOnMidline(int width, int height, const Axis& axis, const Marks& m) {
  const Marks drawn = Drawn(width, height, axis.angle, axis.shift, m);
  EXPECT_NEAR(LevellingAngle(drawn.leftEye, drawn.rightEye), 0.0, 3.0);
  const AxisGeometry g(width, height, axis.angle);
  const double d = m.EyeDistance();
  EXPECT_NEAR(g.DistanceFromAxis(axis.shift, m.EyesMiddle()), 0.0, d / 10)
      << "the eyes' midpoint; angle " << axis.angle << " shift " << axis.shift;
}

}  // namespace image::testing
