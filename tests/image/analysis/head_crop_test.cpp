// The head-and-shoulders frame: centred on the mirror's column, eyes a face
// width below its top, and always inside the picture.
#include "image/analysis/head_crop.h"

#include <gtest/gtest.h>

#include <string>

#include "image/analysis/axis_geometry.h"

namespace image {
namespace {

// Builds a square face box of side width at (left, top), with the nose tip and mouth 25 and 45
// pixels below the eyes' midpoint and the ears on the box's side edges, 20 pixels below it.
Face FaceAt(int left, int top, int width, PointF leftEye, PointF rightEye) {
  Face face;
  face.box = {left, top, width, width};
  const PointF middle{(leftEye.x + rightEye.x) / 2, (leftEye.y + rightEye.y) / 2};
  face.landmarks = Landmarks{leftEye,
                             rightEye,
                             {middle.x, middle.y + 25},
                             {middle.x, middle.y + 45},
                             {1.0 * left, middle.y + 20},
                             {1.0 * (left + width), middle.y + 20}};
  return face;
}

TEST(HeadAndShoulders, CentresOnTheAxisWithTheEyesAFaceWidthDown) {
  constexpr int kWidth = 1000, kHeight = 1200;
  const Face face = FaceAt(400, 300, 100, {420, 350}, {480, 352});
  for (const double angle : {0.0, 4.5, -12.0}) {
    SCOPED_TRACE(angle);
    const PixelRect r = HeadAndShoulders(kWidth, kHeight, face, angle);
    // Columns x and width - x pair up: the frame keeps both of each pair.
    EXPECT_EQ(r.left + r.width, kWidth - r.left);
    EXPECT_EQ(r.width, 280);
    // Where the eyes land once the picture is drawn at this angle, with shift 0; the half-pixel
    // tolerance below allows for rounding.
    const double eyesY = AxisGeometry(kWidth, kHeight, angle).Drawn(0, face.EyesEstimate()).y;
    EXPECT_NEAR(r.top, eyesY - 100, 0.5);
    EXPECT_NEAR(r.top + r.height, eyesY + 220, 0.5);
  }
}

TEST(HeadAndShoulders, StaysInsideThePicture) {
  struct Case {
    const char* name;
    int width, height;
    Face face;
  };
  const Case cases[] = {
      {"at the top", 800, 600, FaceAt(300, 0, 200, {350, 10}, {450, 12})},
      {"at the bottom", 800, 600, FaceAt(300, 500, 200, {350, 590}, {450, 592})},
      {"wider than the picture", 300, 900, FaceAt(0, 100, 290, {80, 200}, {220, 200})},
      {"a tiny picture", 3, 2, FaceAt(0, 0, 2, {0.5, 0.5}, {1.5, 0.5})},
  };
  // Whether the face sits on an edge, is wider than the picture or is in a 3 x 2 picture, the
  // frame keeps at least one pixel and stays within the bounds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelRect r = HeadAndShoulders(c.width, c.height, c.face, 0);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_GE(r.width, 1);
    EXPECT_GE(r.height, 1);
    EXPECT_LE(r.left + r.width, c.width);
    EXPECT_LE(r.top + r.height, c.height);
  }
}

}  // namespace
}  // namespace image
