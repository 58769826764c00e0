// The views the face finder reads: what a view shows at a point is what the
// photo shows where the view's map carries that point back, at every turn
// and shrink, so that points found in a turned view come back to the same
// photo pixel. A round blob on black is drawn into the photo; its middle
// in the view (the brightness-weighted mean), carried back, must land on
// the blob's middle.
#include "image/analysis/affine_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace image {
namespace {

// A bright round blob (a Gaussian of `sigma` photo pixels) at `middle` on
// black, in a square photo of `side`.
Surface Blob(int side, PointF middle, double sigma) {
  Surface photo = Surface::ForOverwrite(side, side);
  for (int y = 0; y < side; ++y) {
    Pixel* row = photo.Row(y);
    for (int x = 0; x < side; ++x) {
      const double dx = x + 0.5 - middle.x, dy = y + 0.5 - middle.y;
      const auto v = static_cast<Pixel>(std::lround(255 * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma))));
      row[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
  }
  return photo;
}

// The brightness-weighted mean of a view, in its continuous coordinates.
PointF Middle(const Surface& view) {
  double sum = 0, sx = 0, sy = 0;
  for (int y = 0; y < view.Height(); ++y) {
    const Pixel* row = view.Row(y);
    for (int x = 0; x < view.Width(); ++x) {
      const double v = row[x] & 0xFF;
      sum += v, sx += v * (x + 0.5), sy += v * (y + 0.5);
    }
  }
  return {sx / sum, sy / sum};
}

struct ViewCase {
  double turn;   // degrees, clockwise
  double scale;  // view pixels per photo pixel
};

// The turns the finder's cuts take faces from (quarter turns, and between),
// at shrinks that take the plain path, the averaging one and the pick of
// every k-th pixel (k = 2, 3, 7, 10).
class ViewsOfATurnedPhoto : public testing::TestWithParam<ViewCase> {};

TEST_P(ViewsOfATurnedPhoto, CarryTheBlobsMiddleBackToWithinAFifthOfAPixel) {
  const ViewCase c = GetParam();
  constexpr int kViewSide = 48;
  const double sigma = 3.0 / c.scale;  // three view pixels
  const int side = static_cast<int>(std::ceil(kViewSide / c.scale)) + 8;
  const PointF middle{side / 2.0 + 0.3, side / 2.0 - 0.4};
  const Surface photo = Blob(side, middle, sigma);
  // The blob's middle brought to the view's middle, turned and shrunk, a
  // little off so that no whole-pixel symmetry hides a slip.
  const Affine toView = Affine::Moving(kViewSide / 2.0 + 0.37, kViewSide / 2.0 - 0.21) * Affine::Scaling(c.scale) *
                        Affine::Turning(c.turn) * Affine::Moving(-middle.x, -middle.y);
  const Surface view = ViewOf(photo, toView, kViewSide, kViewSide, 0xFF000000u);
  const PointF back = toView.Inverse()(Middle(view));
  EXPECT_NEAR(back.x, middle.x, 0.2);
  EXPECT_NEAR(back.y, middle.y, 0.2);
}

std::string Name(const testing::TestParamInfo<ViewCase>& info) {
  const auto whole = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
  return "turn" + std::string(info.param.turn < 0 ? "Minus" : "") + whole(std::abs(info.param.turn)) + "_per" +
         whole(1 / info.param.scale);
}

INSTANTIATE_TEST_SUITE_P(Turns, ViewsOfATurnedPhoto,
                         testing::Values(ViewCase{0, 1}, ViewCase{90, 1}, ViewCase{180, 1}, ViewCase{0, 0.25},
                                         ViewCase{90, 0.25}, ViewCase{135, 0.25}, ViewCase{180, 0.25},
                                         ViewCase{-135, 0.25}, ViewCase{0, 1.0 / 7}, ViewCase{90, 1.0 / 7},
                                         ViewCase{135, 1.0 / 7}, ViewCase{180, 1.0 / 7}, ViewCase{-135, 1.0 / 7},
                                         ViewCase{0, 0.05}, ViewCase{180, 0.05}, ViewCase{-135, 0.05}),
                         Name);

}  // namespace
}  // namespace image
