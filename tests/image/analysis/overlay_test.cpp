// What was found, drawn: the axis line where the convention puts it (also on
// a scaled copy), the face box as it stands and the key points.
#include "image/analysis/overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "image/analysis/axis_geometry.h"

namespace image {
namespace {

constexpr Rgb kRed{255, 0, 0};

// Every painted pixel of `picture` (a copy of the photo scaled by `scale`)
// lies within `reach` photo pixels of the axis, and the line crosses the
// whole height.
void ExpectAxisDrawn(const Surface& picture, const AxisGeometry& axis, double shift, double scale, double reach) {
  int rowsPainted = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    bool painted = false;
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.GetPixel(x, y) != kRed) continue;
      painted = true;
      const PointF p{(x + 0.5) / scale, (y + 0.5) / scale};
      ASSERT_LE(std::abs(axis.DistanceFromAxis(shift, p)), reach) << "pixel " << x << "," << y;
    }
    rowsPainted += painted ? 1 : 0;
  }
  EXPECT_EQ(rowsPainted, picture.Height());
}

TEST(DrawAxis, DrawsTheAxisOfTheAngleAndShiftAlsoScaled) {
  constexpr int kWidth = 300, kHeight = 200;
  for (const auto& [angle, shift] : {std::array{0.0, 0.0}, {10.0, -20.0}, {-25.0, 35.0}}) {
    SCOPED_TRACE(std::to_string(angle) + " " + std::to_string(shift));
    const AxisGeometry axis(kWidth, kHeight, angle);
    // Two pixels wide, as the thumbnails draw it.
    Surface full(kWidth, kHeight);
    DrawAxis(full, kWidth, kHeight, angle, shift, 1.0, kRed, 2);
    ExpectAxisDrawn(full, axis, shift, 1.0, 2.0);
    Surface small(kWidth / 4, kHeight / 4);
    DrawAxis(small, kWidth, kHeight, angle, shift, 0.25, kRed, 2);
    ExpectAxisDrawn(small, axis, shift, 0.25, 2.0 / 0.25);
  }
}

// A face leaning by 30 degrees: its box drawn as it stands, turned about
// its middle, and its key points.
TEST(Overlay, MarksTheAxisTheFaceAsItStandsAndItsKeyPoints) {
  const Surface photo(400, 300, Rgb{90, 90, 90});
  Face face;
  face.box = {150, 60, 100, 100};
  face.roll = 30;
  face.landmarks = Landmarks{{175, 95}, {225, 96}, {200, 118}, {200, 140}, {152, 110}, {248, 110}};
  const MarkedAxis axes[] = {{{-1.2, 2}, face}};
  const Surface out = Overlay(photo, axes);
  // The middle of the box's top edge, (200, 60) upright, lies 50 pixels up
  // from the middle (200, 110) turned by 30 degrees clockwise.
  const double a = Radians(30);
  EXPECT_EQ(out.GetPixel(static_cast<int>(200 + 50 * std::sin(a)), static_cast<int>(110 - 50 * std::cos(a))),
            (Rgb{255, 200, 0}))
      << "the turned box's top edge";
  EXPECT_EQ(out.GetPixel(151, 61), (Rgb{90, 90, 90})) << "the upright box's corner is not drawn";
  EXPECT_EQ(out.GetPixel(175, 95), (Rgb{0, 230, 255})) << "the left eye";
  EXPECT_EQ(out.GetPixel(200, 118), (Rgb{80, 255, 80})) << "the nose tip";
  EXPECT_EQ(out.GetPixel(200, 140), (Rgb{80, 255, 80})) << "the mouth";
  const AxisGeometry axis(400, 300, -1.2);
  const double t = (290.5 - axis.AxisPoint(2).y) / axis.Direction().y;
  const double x = axis.AxisPoint(2).x + t * axis.Direction().x;
  EXPECT_EQ(out.GetPixel(static_cast<int>(x), 290), (Rgb{255, 0, 80})) << "the axis near the bottom";
  EXPECT_EQ(out.GetPixel(20, 20), (Rgb{90, 90, 90})) << "the photo elsewhere";
}

}  // namespace
}  // namespace image
