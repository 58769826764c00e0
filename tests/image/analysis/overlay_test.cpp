// What was found, drawn: the axis line where the convention puts it (also on
// a scaled copy), the face box as it stands and the key points.
#include "image/analysis/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "image/analysis/axis_geometry.h"
#include "image/core/draw_marks.h"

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
  // The face's axis runs three face heights (300 pixels) centred on the
  // face's middle: to about y = 260 below, not to the bottom.
  const AxisGeometry axis(400, 300, -1.2);
  const auto axisAt = [&](double y) {
    const double t = (y - axis.AxisPoint(2).y) / axis.Direction().y;
    return static_cast<int>(axis.AxisPoint(2).x + t * axis.Direction().x);
  };
  EXPECT_EQ(out.GetPixel(axisAt(250.5), 250), (Rgb{255, 0, 80})) << "the axis below the face";
  EXPECT_EQ(out.GetPixel(axisAt(290.5), 290), (Rgb{90, 90, 90})) << "the axis stops short of the bottom";
  EXPECT_EQ(out.GetPixel(20, 20), (Rgb{90, 90, 90})) << "the photo elsewhere";
  // One face: no number beside it (its black backing nowhere).
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) ASSERT_NE(out.GetPixel(x, y), (Rgb{0, 0, 0})) << x << "," << y;
  }
}

// Without a face, the axis found over the whole photo crosses it.
TEST(Overlay, AnAxisWithoutAFaceCrossesTheWholePhoto) {
  const Surface photo(300, 200, Rgb{90, 90, 90});
  const MarkedAxis axes[] = {{{-12, 30}, std::nullopt}};
  const Surface out = Overlay(photo, axes);
  const AxisGeometry axis(300, 200, -12);
  for (int y = 0; y < 200; ++y) {
    bool painted = false;
    for (int x = 0; x < 300; ++x) {
      if (out.GetPixel(x, y) != (Rgb{255, 0, 80})) continue;
      painted = true;
      ASSERT_LE(std::abs(axis.DistanceFromAxis(30, {x + 0.5, y + 0.5})), 2.0) << x << "," << y;
    }
    EXPECT_TRUE(painted) << "row " << y;
  }
}

// A group: each face's axis stays by its face (within one and a half face
// heights of its middle, and crossing it), and each face's number (its
// place, from 1, in its own glyphs on a black backing) stands left of its
// box.
TEST(Overlay, InAGroupEachAxisStaysByItsFaceWithItsNumberBesideIt) {
  constexpr Rgb kGrey{90, 90, 90}, kAxis{255, 0, 80}, kBlack{0, 0, 0};
  const Surface photo(900, 500, kGrey);
  std::vector<MarkedAxis> axes;
  const FaceBox boxes[] = {{100, 60, 120, 120}, {450, 300, 60, 60}, {700, 100, 40, 40}};
  for (const FaceBox& box : boxes) {
    Face face;
    face.box = box;
    // Each axis upright through its face's middle.
    const double shift = AxisGeometry(900, 500, 0).ShiftThrough(face.Centre());
    axes.push_back({{0, static_cast<std::int32_t>(std::lround(shift))}, face});
  }
  const Surface out = Overlay(photo, axes);
  const int stroke = 2;
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) {
      if (out.GetPixel(x, y) != kAxis) continue;
      const bool nearAFace = std::any_of(std::begin(boxes), std::end(boxes), [&](const FaceBox& b) {
        const double cx = b.left + b.width / 2.0, cy = b.top + b.height / 2.0;
        return std::abs(x + 0.5 - cx) <= stroke && std::abs(y + 0.5 - cy) <= 1.5 * b.height + stroke;
      });
      ASSERT_TRUE(nearAFace) << "axis pixel " << x << "," << y << " by no face";
    }
  }
  for (std::size_t k = 0; k < std::size(boxes); ++k) {
    SCOPED_TRACE("face " + std::to_string(k + 1));
    const FaceBox& b = boxes[k];
    // The pixel column the drawn axis runs down.
    const int cx = static_cast<int>(std::floor(AxisGeometry(900, 500, 0).AxisPoint(axes[k].axis.shift).x));
    EXPECT_EQ(out.GetPixel(cx, b.top + b.height / 2), kAxis) << "through the face";
    EXPECT_EQ(out.GetPixel(cx, b.top + b.height / 2 + b.height), kAxis) << "a face height below it";
    // The backing's right edge lies just left of the box's top-left corner,
    // and the digit's glyph in the box's colour on it.
    int backing = 0, ink = 0;
    for (int y = std::max(0, b.top - b.height / 2); y < b.top + b.height / 2; ++y) {
      for (int x = std::max(0, b.left - b.width / 2); x < b.left; ++x) {
        backing += out.GetPixel(x, y) == kBlack ? 1 : 0;
        ink += out.GetPixel(x, y) == (Rgb{255, 200, 0}) ? 1 : 0;
      }
    }
    EXPECT_GT(backing, 0);
    EXPECT_GT(ink, 0);
  }
  // The glyphs say which face: the first face's number has the ink of a
  // "1", the second of a "2" (as the drawing core draws them).
  const auto glyph = [&](unsigned number, const FaceBox& b) {
    Surface alone(900, 500, kGrey);
    const int cell = std::max(stroke, b.height / 28);
    const int left = b.left - NumberWidth(number, cell) - stroke, top = b.top - NumberHeight(cell) / 2;
    DrawNumber(alone, left, top, number, cell, Rgb{255, 200, 0}, kBlack);
    for (int y = top; y < top + NumberHeight(cell); ++y) {
      for (int x = left; x < left + NumberWidth(number, cell); ++x) {
        if (out.GetPixel(x, y) != alone.GetPixel(x, y)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(glyph(1, boxes[0]));
  EXPECT_TRUE(glyph(2, boxes[1]));
  EXPECT_TRUE(glyph(3, boxes[2]));
  EXPECT_FALSE(glyph(2, boxes[0]));
}

}  // namespace
}  // namespace image
