#include "image/core/draw_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace image {
namespace {

constexpr Rgb kRed{255, 0, 0};

int CountPainted(const Surface& s) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) n += s.GetPixel(x, y) == kRed ? 1 : 0;
  }
  return n;
}

// Every painted pixel's centre lies within `reach` of the segment, and the
// pixels under both endpoints are painted.
void ExpectOnSegment(const Surface& s, double x0, double y0, double x1, double y1, double reach) {
  const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      if (s.GetPixel(x, y) != kRed) continue;
      const double px = x + 0.5, py = y + 0.5;
      const double t = length2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0, 1.0) : 0.0;
      const double distance = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
      ASSERT_LE(distance, reach) << "pixel " << x << "," << y;
    }
  }
}

struct LineCase {
  const char* name;
  double x0, y0, x1, y1;
  int thickness;
};

TEST(DrawLine, PaintsOnlyNearTheSegmentAndBothEnds) {
  const LineCase cases[] = {
      {"horizontal", 2.5, 5.5, 30.5, 5.5, 1},      {"vertical", 7.5, 1.5, 7.5, 18.5, 1},
      {"steep", 3.2, 1.1, 9.7, 19.4, 1},           {"shallow backwards", 30.1, 17.3, 1.4, 2.2, 1},
      {"thick diagonal", 4.5, 4.5, 20.5, 16.5, 3}, {"a point", 10.5, 10.5, 10.5, 10.5, 1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(32, 20);
    DrawLine(s, c.x0, c.y0, c.x1, c.y1, kRed, c.thickness);
    EXPECT_EQ(s.GetPixel(static_cast<int>(c.x0), static_cast<int>(c.y0)), kRed);
    EXPECT_EQ(s.GetPixel(static_cast<int>(c.x1), static_cast<int>(c.y1)), kRed);
    ExpectOnSegment(s, c.x0, c.y0, c.x1, c.y1, 0.75 * c.thickness + 0.5);
    // No gaps: at least one pixel per step along the longer direction.
    const double longer = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_GE(CountPainted(s), static_cast<int>(longer) * c.thickness);
  }
}

TEST(DrawLine, FarEndpointsAreClippedToWhatShows) {
  Surface far(40, 30), near(40, 30);
  // The same line y = x / 2 + 3, once given across a huge span and once
  // between its points on the surface's edges.
  DrawLine(far, -1e9, -0.5e9 + 3, 1e9, 0.5e9 + 3, kRed);
  DrawLine(near, 0, 3, 40, 23, kRed);
  EXPECT_GT(CountPainted(far), 30);
  EXPECT_EQ(far, near);
  Surface outside(40, 30);
  DrawLine(outside, -100, -50, -10, -5, kRed, 3);
  DrawLine(outside, std::numeric_limits<double>::quiet_NaN(), 0, 10, 10, kRed);
  EXPECT_EQ(CountPainted(outside), 0);
}

TEST(DrawRect, DrawsTheOutlineInsideTheBox) {
  Surface s(20, 16);
  DrawRect(s, 3, 2, 15, 12, kRed, 2);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inBox = x >= 3 && x < 15 && y >= 2 && y < 12;
      const bool inHole = x >= 5 && x < 13 && y >= 4 && y < 10;
      EXPECT_EQ(s.GetPixel(x, y) == kRed, inBox && !inHole) << x << "," << y;
    }
  }
  Surface clipped(10, 10);
  DrawRect(clipped, -5, -5, 5, 5, kRed, 1);  // two edges outside
  EXPECT_EQ(CountPainted(clipped), 9);
  DrawRect(clipped, 2, 2, 2, 8, kRed);  // empty box
}

TEST(DrawDot, FillsTheDiscAndClipsAtEdges) {
  Surface s(20, 20);
  DrawDot(s, 10, 10, 3, kRed);
  int inside = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool within = std::hypot(x + 0.5 - 10, y + 0.5 - 10) <= 3;
      inside += within ? 1 : 0;
      EXPECT_EQ(s.GetPixel(x, y) == kRed, within) << x << "," << y;
    }
  }
  EXPECT_GT(inside, 20);
  Surface tiny(5, 5);
  DrawDot(tiny, 2.2, 3.7, 0, kRed);
  EXPECT_EQ(CountPainted(tiny), 1);
  EXPECT_EQ(tiny.GetPixel(2, 3), kRed);
  Surface corner(5, 5);
  DrawDot(corner, 0, 0, 2, kRed);  // three quarters outside
  DrawDot(corner, -50, 70, 4, kRed);
  EXPECT_EQ(CountPainted(corner), 3);  // centres at 0.71, 1.58, 1.58
}

// The number as it should read, font pixel by font pixel: '#' the ink, '.'
// the backing; then the same at three photo pixels per font pixel, clipped
// where it runs past the surface's edge.
TEST(DrawNumber, PaintsTheDigitsOnTheirBacking) {
  constexpr Rgb kBlack{0, 0, 0}, kGrey{90, 90, 90};
  const char* const expected[] = {
      ".............",  //
      ".#.#.###.###.",  //
      ".#.#.#.#...#.",  //
      ".###.#.#...#.",  //
      "...#.#.#...#.",  //
      "...#.###...#.",  //
      ".............",
  };
  EXPECT_EQ(NumberWidth(407, 1), 13);
  EXPECT_EQ(NumberHeight(1), 7);
  EXPECT_EQ(NumberWidth(9, 3), 15);
  for (const int cell : {1, 3}) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    const int left = 2, top = 1;
    Surface s(16 + 13 * cell, 4 + 7 * cell, kGrey);
    DrawNumber(s, left, top, 407, cell, kRed, kBlack);
    for (int y = 0; y < s.Height(); ++y) {
      for (int x = 0; x < s.Width(); ++x) {
        const int fx = (x - left) / cell, fy = (y - top) / cell;
        const bool inside = x >= left && y >= top && fx < 13 && fy < 7;
        const Rgb want = !inside ? kGrey : expected[fy][fx] == '#' ? kRed : kBlack;
        ASSERT_EQ(s.GetPixel(x, y), want) << x << "," << y;
      }
    }
  }
  Surface edge(10, 10, kGrey);
  DrawNumber(edge, 6, -3, 1, 2, kRed, kBlack);  // reaches past the top and the right
  EXPECT_EQ(edge.GetPixel(9, 0), kBlack);
  EXPECT_EQ(edge.GetPixel(5, 5), kGrey);
}

}  // namespace
}  // namespace image
