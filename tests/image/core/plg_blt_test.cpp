/*
 * Tests BlitParallelogram, which maps a source rectangle onto a destination parallelogram given by
 * its upper-left, upper-right and lower-left corners. The exact cases build their expected picture
 * from a per-pixel map over the backdrop. They also run testing::BlitParallelogramReference
 * against that same picture, so the reference used later is tied to hand-worked answers. Single
 * tests pin half-open edges, corner placement, rejection of empty rectangles, blitting a surface
 * onto itself and very wide surfaces. RandomParallelograms then draws thousands of cases from
 * several generators and requires the blit to match the reference in every pixel and in its return
 * value.
 */
#include "image/core/plg_blt.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/photos.h"
#include "tests/support/plg_blt_reference.h"
#include "tests/support/surface_diff.h"

namespace image {
namespace {

using testing::CoordinateColour;
using testing::CoordinatePhoto;
using testing::DescribeMismatch;

// What the destination holds before a blit: distinct from every pixel of a
// small coordinate photo (blue 0xEE), so a kept pixel is told from a drawn one.
Rgb BackdropColour(int x, int y) { return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0xEE}; }
// BackdropColour casts x and y to 8 bits, so on surfaces wider or taller than 256 the backdrop
// repeats. Tests on such surfaces compare against a reference drawn on the same backdrop.
Surface Backdrop(int width, int height) {
  Surface s(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) s.SetPixel(x, y, BackdropColour(x, y));
  }
  return s;
}

// The expected destination: for each pixel, the source pixel it takes, or
// nothing to keep the backdrop.
struct SourceAt {
  // When false, the blit must leave the backdrop pixel, and x and y are ignored.
  bool drawn;
  int x, y;
};
using ExpectedMap = std::function<SourceAt(int dx, int dy)>;

// Calls the map once per destination pixel and overwrites only the drawn ones with the coordinate
// colour of the source pixel it names.
Surface Expected(int width, int height, const ExpectedMap& map) {
  Surface s = Backdrop(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const SourceAt at = map(x, y);
      if (at.drawn) s.SetPixel(x, y, CoordinateColour(at.x, at.y));
    }
  }
  return s;
}

// The source is a srcWidth x srcHeight coordinate photo, and xSrc, ySrc, width and height form the
// source rectangle passed to the blit.
struct ExactCase {
  const char* name;
  int srcWidth, srcHeight;  // coordinate photo
  int destWidth, destHeight;
  Parallelogram to;
  int xSrc, ySrc, width, height;
  ExpectedMap map;
};

std::vector<ExactCase> ExactCases() {
  return {
      {"identity",
       7,
       5,
       7,
       5,
       {{0, 0}, {7, 0}, {0, 5}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // The corners sit on the surface's own corners, so each pixel takes the source pixel at
         // the same place.
         return SourceAt{true, x, y};
       }},
      {"shifted into a larger surface",
       7,
       5,
       10,
       9,
       {{2, 3}, {9, 3}, {2, 8}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // Upper-left (2, 3) with sides 7 and 5 covers columns 2 to 8 and rows 3 to 7; the rest of
         // the 10 x 9 surface keeps its backdrop.
         return SourceAt{x >= 2 && x < 9 && y >= 3 && y < 8, x - 2, y - 3};
       }},
      {"turned 90 degrees clockwise",
       7,
       5,
       5,
       7,
       {{5, 0}, {5, 7}, {0, 0}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // Source x runs down from (5, 0) and source y runs left, so destination (4, 0) takes
         // source (0, 0) and (0, 6) takes (6, 4).
         return SourceAt{true, y, 4 - x};
       }},
      {"turned 90 degrees anticlockwise",
       7,
       5,
       5,
       7,
       {{0, 7}, {0, 0}, {5, 7}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // Source x runs up from (0, 7) and source y runs right, so destination (0, 6) takes
         // source (0, 0) and (4, 0) takes (6, 4).
         return SourceAt{true, 6 - y, x};
       }},
      {"turned 180 degrees",
       7,
       5,
       7,
       5,
       {{7, 5}, {0, 5}, {7, 0}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // Both source axes point backwards from (7, 5), so destination (6, 4) takes source (0,
         // 0).
         return SourceAt{true, 6 - x, 4 - y};
       }},
      {"mirrored left to right",
       7,
       5,
       7,
       5,
       {{7, 0}, {0, 0}, {7, 5}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // Upper-left at (7, 0) and upper-right at (0, 0), so destination column 6 takes source
         // column 0.
         return SourceAt{true, 6 - x, y};
       }},
      {"mirrored top to bottom",
       7,
       5,
       7,
       5,
       {{0, 5}, {7, 5}, {0, 0}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         return SourceAt{true, x, 4 - y};
       }},
      {"stretched twice",
       3,
       2,
       6,
       4,
       {{0, 0}, {6, 0}, {0, 4}},
       0,
       0,
       3,
       2,
       [](int x, int y) {
         // Each source pixel covers a 2 x 2 block, so destination (5, 3) takes source (2, 1).
         return SourceAt{true, x / 2, y / 2};
       }},
      {"shrunk to half: centres fall on odd source pixels",
       6,
       4,
       3,
       2,
       {{0, 0}, {3, 0}, {0, 2}},
       0,
       0,
       6,
       4,
       [](int x, int y) {
         // Destination centre x + 0.5 maps to source coordinate 2x + 1, a boundary between two
         // source pixels, and the pixel to its right or below is taken.
         return SourceAt{true, 2 * x + 1, 2 * y + 1};
       }},
      {"stretched 3 to 7 columns",
       3,
       1,
       7,
       1,
       {{0, 0}, {7, 0}, {0, 1}},
       0,
       0,
       3,
       1,
       [](int x, int) {
         // Centre x + 0.5 maps to (2x + 1) * 3 / 14, floored by the integer division: columns 0
         // and 1 take source 0, columns 2 to 4 take 1, and columns 5 and 6 take 2.
         return SourceAt{true, (2 * x + 1) * 3 / 14, 0};
       }},
      {"one pixel source",
       1,
       1,
       4,
       3,
       {{1, 1}, {3, 1}, {1, 2}},
       0,
       0,
       1,
       1,
       [](int x, int y) {
         // The corners span columns 1 to 2 of row 1 only, so just those two pixels take the single
         // source pixel.
         return SourceAt{x >= 1 && x < 3 && y == 1, 0, 0};
       }},
      {"clipped at negative coordinates",
       7,
       5,
       4,
       3,
       {{-3, -2}, {4, -2}, {-3, 3}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // The parallelogram starts three columns left of and two rows above the surface, so
         // destination (0, 0) takes source (3, 2).
         return SourceAt{true, x + 3, y + 2};
       }},
      {"clipped past the right and bottom",
       7,
       5,
       5,
       4,
       {{2, 1}, {9, 1}, {2, 6}},
       0,
       0,
       7,
       5,
       [](int x, int y) {
         // The 7 x 5 picture at (2, 1) runs past the 5 x 4 surface, and only the part at x >= 2
         // and y >= 1 is drawn.
         return SourceAt{x >= 2 && y >= 1, x - 2, y - 1};
       }},
      {"entirely outside",
       7,
       5,
       5,
       4,
       {{5, 0}, {12, 0}, {5, 5}},
       0,
       0,
       7,
       5,
       [](int, int) {
         // The upper-left x of 5 equals the destination width, so no pixel is covered.
         return SourceAt{false, 0, 0};
       }},
      {"source offset",
       7,
       5,
       3,
       2,
       {{0, 0}, {3, 0}, {0, 2}},
       4,
       3,
       3,
       2,
       [](int x, int y) {
         // The 3 x 2 rectangle from (4, 3) is drawn at full scale, so destination (2, 1) takes
         // source (6, 4), the source's last pixel.
         return SourceAt{true, x + 4, y + 3};
       }},
      {"source rectangle partly outside the source",
       7,
       5,
       4,
       3,
       {{0, 0}, {4, 0}, {0, 3}},
       5,
       -1,
       4,
       3,
       [](int x, int y) {
         // The rectangle covers source columns 5 to 8 and rows -1 to 1. Pixels mapping outside the
         // 7 x 5 source keep the backdrop: (1, 1) takes (6, 0), while (2, 1) and (0, 0) are kept.
         return SourceAt{x + 5 < 7 && y - 1 >= 0, x + 5, y - 1};
       }},
      {"collinear points draw nothing",
       7,
       5,
       6,
       6,
       {{0, 0}, {6, 3}, {2, 1}},
       0,
       0,
       7,
       5,
       [](int, int) {
         return SourceAt{false, 0, 0};
       }},
      {"coinciding points draw nothing",
       7,
       5,
       6,
       6,
       {{2, 2}, {2, 2}, {2, 2}},
       0,
       0,
       7,
       5,
       [](int, int) {
         return SourceAt{false, 0, 0};
       }},
      {"int32 extremes covering the surface",
       2,
       2,
       6,
       5,
       {{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}},
       0,
       0,
       2,
       2,
       // The surface sits just right of and below the middle of the square.
       [](int, int) {
         // The width is 2^32 - 1 for two source pixels, so the middle is x = -0.5. Destination
         // centres 0.5 to 5.5 map to source x between 1 and about 1 + 6/2^31, all in pixel 1, and
         // likewise in y.
         return SourceAt{true, 1, 1};
       }},
  };
}

// Each case is blitted onto a fresh backdrop and compared with the hand-derived picture. It is
// also drawn by the reference on its own backdrop and held to the same expectation.
TEST(BlitParallelogram, ExactPictures) {
  for (const ExactCase& c : ExactCases()) {
    SCOPED_TRACE(c.name);
    const Surface source = CoordinatePhoto(c.srcWidth, c.srcHeight);
    Surface dest = Backdrop(c.destWidth, c.destHeight);
    // Every exact case expects true, including those that draw nothing.
    EXPECT_TRUE(BlitParallelogram(dest, c.to, source, c.xSrc, c.ySrc, c.width, c.height));
    const Surface expected = Expected(c.destWidth, c.destHeight, c.map);
    EXPECT_EQ(DescribeMismatch(expected, dest), "");

    Surface reference = Backdrop(c.destWidth, c.destHeight);
    testing::BlitParallelogramReference(reference, c.to, source, c.xSrc, c.ySrc, c.width, c.height);
    EXPECT_EQ(DescribeMismatch(expected, reference), "") << "in the reference";
  }
}

// A 2 x 2 source turned 45 degrees: pixel centres on the upper-left and
// upper-right edges are inside, those on the lower edges are not.
TEST(BlitParallelogram, DiamondEdgesAreHalfOpen) {
  Surface source(2, 2);
  constexpr Rgb a{1, 0, 0}, b{2, 0, 0}, c{3, 0, 0}, d{4, 0, 0};
  source.SetPixel(0, 0, a);
  source.SetPixel(1, 0, b);
  source.SetPixel(0, 1, c);
  source.SetPixel(1, 1, d);
  const char* const expected[] = {
      "...AA...",  //
      "..AAAA..",  //
      ".CCAABB.",  //
      "CCCCBBBB",  //
      ".CCDDBB.",  //
      "..DDDD..",  //
      "...DD...",  //
      "........",
  };
  Surface dest(8, 8);
  // Every edge is a 45-degree line x ± y = constant with an integer constant, so many pixel
  // centres (x + 0.5, y + 0.5) fall exactly on an edge. The rows above show which edges keep them.
  const Parallelogram to{{4, 0}, {8, 4}, {0, 4}};
  ASSERT_TRUE(BlitParallelogram(dest, to, source, 0, 0, 2, 2));
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) {
      const Rgb p = *dest.GetPixel(x, y);
      row += p == kWhite ? '.' : static_cast<char>('A' + p.r - 1);
    }
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

TEST(BlitParallelogram, StretchPutsCornersWherePointsSay) {
  const Surface source = CoordinatePhoto(5, 4);
  Surface dest(40, 30);
  // The vectors are u = (30, 6) for five source columns and v = (4, 24) for four rows, so the
  // fourth corner is (3 + 30 + 4, 2 + 6 + 24) = (37, 32).
  const Parallelogram to{{3, 2}, {33, 8}, {7, 26}};  // a sheared parallelogram
  ASSERT_TRUE(BlitParallelogram(dest, to, source, 0, 0, 5, 4));
  // The pixels just inside each corner take the source's corner pixels.
  EXPECT_EQ(dest.GetPixel(3, 2), CoordinateColour(0, 0));
  // Pixel (32, 8) lies just left of and below the upper-right corner at (33, 8).
  EXPECT_EQ(dest.GetPixel(32, 8), CoordinateColour(4, 0));
  // Pixel (7, 25) lies just above the lower-left corner at (7, 26).
  EXPECT_EQ(dest.GetPixel(7, 25), CoordinateColour(0, 3));
  // The lower-right corner lies at (37, 32), below the surface; the last row
  // ends at column 36.
  EXPECT_EQ(dest.GetPixel(36, 29), CoordinateColour(4, 3));
  EXPECT_EQ(dest.GetPixel(37, 29), kWhite);
  // Just outside the upper-left corner and its edges.
  EXPECT_EQ(dest.GetPixel(2, 2), kWhite);
  EXPECT_EQ(dest.GetPixel(3, 1), kWhite);
}

// A zero width or a negative height makes the call return false and leaves the destination
// unchanged.
TEST(BlitParallelogram, RejectsEmptySourceRectangles) {
  const Surface source = CoordinatePhoto(3, 3);
  Surface dest = Backdrop(4, 4);
  const Parallelogram to{{0, 0}, {3, 0}, {0, 3}};
  EXPECT_FALSE(BlitParallelogram(dest, to, source, 0, 0, 0, 3));
  EXPECT_FALSE(BlitParallelogram(dest, to, source, 0, 0, 3, -1));
  EXPECT_EQ(DescribeMismatch(Backdrop(4, 4), dest), "");
}

TEST(BlitParallelogram, OntoItselfReadsThePictureBeforeTheBlit) {
  Surface pic = CoordinatePhoto(6, 4);
  const Parallelogram mirror{{6, 0}, {0, 0}, {6, 4}};
  // The same surface is both source and destination. The expected picture is the mirror of the
  // original, which reading pixels already overwritten by the same blit would not give.
  ASSERT_TRUE(BlitParallelogram(pic, mirror, pic, 0, 0, 6, 4));
  Surface expected(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) expected.SetPixel(x, y, CoordinateColour(5 - x, y));
  }
  EXPECT_EQ(DescribeMismatch(expected, pic), "");
}

// Parallelograms so large that their exact map leaves the fixed-point walk's
// error bound: a source pixel then covers a long run of destination pixels,
// seen only on a wide surface. The slope of the upper edge makes the source
// row change along a row too. Inside and reaching out of the source.
TEST(BlitParallelogram, WideSurfacesTakeTheExactWalk) {
  // Here u = (12000, 2^25) and v = (0, 2^27), so each of the 40 source columns is 300 pixels wide
  // and a 3000-pixel row crosses about ten. Along that row the upper edge moves 2^25 * 3000 /
  // 12000 = 2^23 rows, about two and a half source rows of 2^27 / 40 ≈ 3.36 million rows each.
  const Parallelogram to{{-1000, -(1 << 26)}, {11000, -(1 << 26) + (1 << 25)}, {-1000, 1 << 26}};
  const Surface source = CoordinatePhoto(40, 40);
  struct Case {
    const char* what;
    int xSrc, ySrc, width, height;
  };
  // In "reaching out", the rectangle starts at source column -2, so its first two columns lie
  // outside the photo.
  for (const Case c : {Case{"inside", 0, 0, 40, 40}, Case{"reaching out", -2, 2, 40, 40}}) {
    SCOPED_TRACE(c.what);
    Surface actual = Backdrop(3000, 3), expected = actual;
    ASSERT_TRUE(testing::BlitParallelogramReference(expected, to, source, c.xSrc, c.ySrc, c.width, c.height));
    ASSERT_TRUE(BlitParallelogram(actual, to, source, c.xSrc, c.ySrc, c.width, c.height));
    EXPECT_EQ(DescribeMismatch(expected, actual), "");
    // Guards the case: a row crosses several source columns and rows.
    std::set<Pixel> taken;
    // Row(1) gives the stored pixel words of the middle row, and the set counts the distinct ones.
    for (int x = 0; x < 3000; ++x) taken.insert(actual.Row(1)[x]);
    EXPECT_GE(taken.size(), 8u);
  }
}

// Random parallelograms against the per-pixel reference.

// The three corners, for drawing each at random.
std::array<Point*, 3> Corners(Parallelogram& to) { return {&to.upperLeft, &to.upperRight, &to.lowerLeft}; }

struct RandomCase {
  Parallelogram to;
  int destWidth, destHeight;
  int srcWidth, srcHeight;
  int xSrc, ySrc, width, height;
};

// Prints every field needed to rebuild a failing case by hand.
std::string Describe(const RandomCase& c) {
  std::ostringstream out;
  out << "corners (" << c.to.upperLeft.x << ", " << c.to.upperLeft.y << ") (" << c.to.upperRight.x << ", "
      << c.to.upperRight.y << ") (" << c.to.lowerLeft.x << ", " << c.to.lowerLeft.y << "), dest " << c.destWidth << "x"
      << c.destHeight << ", source " << c.srcWidth << "x" << c.srcHeight << ", rect " << c.xSrc << "," << c.ySrc << " "
      << c.width << "x" << c.height;
  return out.str();
}

// The fixed seed makes each run produce the same cases. Every generator draws from the shared
// random in call order, so adding or removing a draw shifts all later cases.
class RandomParallelograms : public ::testing::Test {
 public:  // the generators are passed by member pointer
  std::mt19937 random{20240611};

  // Both ends are inclusive.
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  std::int32_t AnyInt32() {
    return std::uniform_int_distribution<std::int32_t>(std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max())(random);
  }
  // Saturates a 64-bit corner into the int32 range, so corners computed in 64 bits stay valid
  // Point coordinates.
  std::int32_t Clamp(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  }

  // Leaves the corners zero for the caller to set. In one case of six (Uniform(0, 5) == 0), the
  // source rectangle gets an offset and its own size up to 14 and may reach past the source.
  RandomCase Sizes() {
    RandomCase c{};
    c.destWidth = Uniform(1, 24);
    c.destHeight = Uniform(1, 24);
    c.srcWidth = Uniform(1, 12);
    c.srcHeight = Uniform(1, 12);
    c.width = c.srcWidth;
    c.height = c.srcHeight;
    if (Uniform(0, 5) == 0) {  // a source rectangle reaching out of the source
      c.xSrc = Uniform(-3, 3);
      c.ySrc = Uniform(-3, 3);
      c.width = Uniform(1, 14);
      c.height = Uniform(1, 14);
    }
    return c;
  }

  // Corners near the surface, in any orientation, mirrored or not.
  RandomCase Near() {
    RandomCase c = Sizes();
    // Each corner is drawn independently in [-12, 36], so any orientation, mirroring, collinear or
    // coinciding corners can occur.
    for (Point* p : Corners(c.to)) *p = {Uniform(-12, 36), Uniform(-12, 36)};
    return c;
  }

  // Coordinates anywhere in the 32-bit range.
  RandomCase Huge() {
    RandomCase c = Sizes();
    for (Point* p : Corners(c.to)) *p = {AnyInt32(), AnyInt32()};
    return c;
  }

  // A huge parallelogram placed so that a point of the surface lies inside
  // it, often close to an edge or a corner.
  RandomCase HugeThroughSurface() {
    RandomCase c = Sizes();
    // scale runs from 2^6 to 2^31. ax and by use the full scale, while ay and bx are divided by 1
    // to 1000, so most cases are large and only slightly sheared.
    const std::int64_t scale = std::int64_t{1} << Uniform(6, 31);
    auto far = [&] { return std::uniform_int_distribution<std::int64_t>(-scale, scale)(random); };
    const std::int64_t ax = far(), ay = far() / Uniform(1, 1000);
    const std::int64_t bx = far() / Uniform(1, 1000), by = far();
    // Where the chosen surface point sits in the unit square: anywhere, or
    // right at an edge.
    auto place = [&] {
      switch (Uniform(0, 2)) {
        case 0: return std::uniform_real_distribution<double>(0.0, 1.0)(random);
        case 1: return 0.0;
        default: return 1.0;
      }
    };
    const double u = place(), v = place();
    // The chosen point q lies in [-2, 26] on each axis, so it can also fall just outside surfaces
    // of up to 24 pixels.
    const std::int64_t qx = Uniform(-2, 26), qy = Uniform(-2, 26);
    // Solving q = x0 + u * a + v * b puts q at parameter (u, v) in the parallelogram, up to
    // truncation. For example, qx = 10, u = 0.5, ax = 100 and v = 0 give x0 = -40 and an
    // upper-right x of 60.
    const std::int64_t x0 = qx - static_cast<std::int64_t>(u * static_cast<double>(ax)) -
                            static_cast<std::int64_t>(v * static_cast<double>(bx));
    const std::int64_t y0 = qy - static_cast<std::int64_t>(u * static_cast<double>(ay)) -
                            static_cast<std::int64_t>(v * static_cast<double>(by));
    // Clamp can move a corner when the 64-bit sum leaves int32, which may shift the chosen point
    // off its edge.
    c.to.upperLeft = {Clamp(x0), Clamp(y0)};
    c.to.upperRight = {Clamp(x0 + ax), Clamp(y0 + ay)};
    c.to.lowerLeft = {Clamp(x0 + bx), Clamp(y0 + by)};
    return c;
  }

  // Thin slivers and parallelograms with a side of length 0 or 1.
  RandomCase Thin() {
    RandomCase c = Near();
    const Point p0 = c.to.upperLeft;
    const Point p1 = c.to.upperRight;
    const int k = Uniform(-3, 3);
    switch (Uniform(0, 2)) {
      case 0:  // collinear
        // The lower-left corner is the upper-left corner plus k times the upper edge, so all three
        // corners are collinear, and with k = 0 it coincides with the upper-left.
        c.to.lowerLeft = {p0.x + k * (p1.x - p0.x), p0.y + k * (p1.y - p0.y)};
        break;
      // The left side is zero pixels long or one step along an axis or diagonal.
      case 1: c.to.lowerLeft = {p0.x + Uniform(-1, 1), p0.y + Uniform(-1, 1)}; break;
      // The upper edge is one column long, flat or one row up or down.
      default: c.to.upperRight = {p0.x + 1, p0.y + Uniform(-1, 1)}; break;
    }
    return c;
  }

  // Big coordinates whose products leave 64 bits only in the middle terms.
  RandomCase Medium() {
    RandomCase c = Sizes();
    const int bits = Uniform(12, 30);
    const int range = (1 << bits) - 1;
    for (Point* p : Corners(c.to)) *p = {Uniform(-range, range), Uniform(-range, range)};
    // Width and height equal the source size with a zero offset, so the rectangle is always the
    // whole source, overriding what Sizes chose.
    c.srcWidth = c.width = Uniform(1, 40);
    c.srcHeight = c.height = Uniform(1, 40);
    c.xSrc = c.ySrc = 0;
    return c;
  }

  void Check(const RandomCase& c, int& drawnCount) {
    // The noise gets its own generator seeded from the case sizes, so drawing the photo does not
    // move the shared generator and shift later cases.
    std::mt19937 pixels(static_cast<unsigned>(c.destWidth * 131 + c.srcWidth));
    const Surface source = testing::NoisePhoto(c.srcWidth, c.srcHeight, pixels);
    Surface expected = Backdrop(c.destWidth, c.destHeight);
    Surface actual = expected;
    const bool referenceOk =
        testing::BlitParallelogramReference(expected, c.to, source, c.xSrc, c.ySrc, c.width, c.height);
    const bool ok = BlitParallelogram(actual, c.to, source, c.xSrc, c.ySrc, c.width, c.height);
    // The return values must agree as well, including cases that draw nothing.
    EXPECT_EQ(ok, referenceOk) << Describe(c);
    const std::string mismatch = DescribeMismatch(expected, actual);
    // An ASSERT stops this case at the first mismatch, and Run then stops the loop through
    // HasFatalFailure.
    ASSERT_EQ(mismatch, "") << Describe(c);
    // A case counts as drawn when the reference changed any pixel of the backdrop.
    if (!(expected == Backdrop(c.destWidth, c.destHeight))) ++drawnCount;
  }

  // make is a pointer to one of the generator members, called on this fixture so that it draws
  // from the shared random.
  void Run(const char* what, RandomCase (RandomParallelograms::*make)(), int count, int minDrawn) {
    SCOPED_TRACE(what);
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
      Check((this->*make)(), drawn);
      if (HasFatalFailure()) return;
    }
    // Guards the generator: most cases must draw something to be worth it.
    EXPECT_GE(drawn, minDrawn);
  }
};

// Each minimum suits how often its generator reaches the surface: half of the near cases, but only
// 10 of 1500 for corners anywhere in int32.
TEST_F(RandomParallelograms, NearTheSurface) { Run("near", &RandomParallelograms::Near, 3000, 1500); }
TEST_F(RandomParallelograms, AnywhereInInt32) { Run("huge", &RandomParallelograms::Huge, 1500, 10); }
TEST_F(RandomParallelograms, HugeThroughTheSurface) {
  Run("huge through", &RandomParallelograms::HugeThroughSurface, 3000, 1000);
}
TEST_F(RandomParallelograms, ThinAndDegenerate) { Run("thin", &RandomParallelograms::Thin, 2000, 200); }
TEST_F(RandomParallelograms, MediumCoordinates) { Run("medium", &RandomParallelograms::Medium, 1500, 50); }

}  // namespace
}  // namespace image
