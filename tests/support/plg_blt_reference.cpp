/*
 * Draws a source rectangle onto a parallelogram by mapping each destination pixel centre back into
 * the parallelogram's unit square as exact 128-bit fractions, then taking the source pixel that
 * position falls in.
 */
#include "tests/support/plg_blt_reference.h"

#include <cstdint>

namespace image::testing {
namespace {

__extension__ typedef __int128 Wide;

// num / den with den > 0.
struct Fraction {
  Wide num;
  Wide den;
};

// Moves the sign to the numerator so den is positive, which InUnitInterval and Floor rely on.
Fraction MakeFraction(Wide num, Wide den) { return den < 0 ? Fraction{-num, -den} : Fraction{num, den}; }

bool InUnitInterval(Fraction f) { return f.num >= 0 && f.num < f.den; }

// Rounds toward minus infinity: -3/2 gives -2 rather than the truncated -1.
Wide Floor(Fraction f) {
  const Wide q = f.num / f.den;
  return (f.num % f.den != 0 && f.num < 0) ? q - 1 : q;
}

}  // namespace

bool BlitParallelogramReference(Surface& dest, const Parallelogram& to, const Surface& source, int xSrc, int ySrc,
                                int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const Wide x0 = to.upperLeft.x, y0 = to.upperLeft.y;
  const Wide ax = Wide{to.upperRight.x} - x0, ay = Wide{to.upperRight.y} - y0;
  const Wide bx = Wide{to.lowerLeft.x} - x0, by = Wide{to.lowerLeft.y} - y0;
  const Wide det = ax * by - ay * bx;
  if (det == 0) return true;
  // Reading from a copy keeps a source that is also dest unchanged while drawing.
  const Surface snapshot = source;
  for (int dy = 0; dy < dest.Height(); ++dy) {
    for (int dx = 0; dx < dest.Width(); ++dx) {
      // The centre (dx + 1/2, dy + 1/2) less the upper-left corner, in halves.
      const Wide ex = 2 * Wide{dx} + 1 - 2 * x0;
      const Wide ey = 2 * Wide{dy} + 1 - 2 * y0;
      // centre - upperLeft = u * A + v * B, by Cramer's rule.
      const Fraction u = MakeFraction(ex * by - ey * bx, 2 * det);
      const Fraction v = MakeFraction(ax * ey - ay * ex, 2 * det);
      if (!InUnitInterval(u) || !InUnitInterval(v)) continue;
      const Wide sx = Wide{xSrc} + Floor({u.num * width, u.den});
      const Wide sy = Wide{ySrc} + Floor({v.num * height, v.den});
      if (sx < 0 || sy < 0 || sx >= snapshot.Width() || sy >= snapshot.Height()) continue;
      dest.SetPixel(dx, dy, *snapshot.GetPixel(static_cast<int>(sx), static_cast<int>(sy)));  // inside, checked above
    }
  }
  return true;
}

}  // namespace image::testing
