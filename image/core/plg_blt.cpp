#include "image/core/plg_blt.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace image {
namespace {

// Working in doubled destination coordinates keeps the pixel centres
// (2 dx + 1, 2 dy + 1) integral. With (x0, y0) the upper-left corner,
// A = upperRight - upperLeft, B = lowerLeft - upperLeft and det = A x B, a centre maps to the source point
// (w * Ns / D, h * Nt / D), D = 2 |det|, where
//   Ns = sign(det) * ((2 dx + 1 - 2 x0) * B.y - (2 dy + 1 - 2 y0) * B.x)
//   Nt = sign(det) * (A.x * (2 dy + 1 - 2 y0) - A.y * (2 dx + 1 - 2 x0)).
// Inside means 0 <= Ns < D and 0 <= Nt < D; the source pixel is
// (floor(w * Ns / D), floor(h * Nt / D)). Ns and Nt are linear in dx, so a
// row is one span of columns.
//
// Two ways to walk a span. The exact one steps quotient and remainder. The
// fast one keeps w * Ns / D in fixed point with `shift` fraction bits, every
// term rounded up: the sum over at most n rounded terms exceeds the true value
// by less than n / 2^shift. A true value's fraction is a multiple of 1 / D, so
// while n * D <= 2^shift the fixed-point floor is the exact floor.

__extension__ typedef __int128 Wide;

template <typename T>
T FloorDiv(T a, T b) {  // b > 0
  const T q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

template <typename T>
T CeilDiv(T a, T b) {  // b > 0
  const T q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

template <typename T>
T Abs(T v) {
  return v < 0 ? -v : v;
}

// Narrows [lo, hi] to the columns where 0 <= c + k * dx < d.
template <typename T>
void ClipSpan(T c, T k, T d, T& lo, T& hi) {
  if (k == 0) {
    if (c < 0 || c >= d) hi = lo - 1;
    return;
  }
  if (k > 0) {
    lo = std::max(lo, CeilDiv<T>(-c, k));
    hi = std::min(hi, FloorDiv<T>(d - 1 - c, k));
  } else {
    lo = std::max(lo, CeilDiv<T>(c - d + 1, -k));
    hi = std::min(hi, FloorDiv<T>(c, -k));
  }
}

// The exact map for one blit, every value an integer (see above).
struct Geometry {
  Wide x0, y0, ax, ay, bx, by;
  Wide sign;  // of det
  Wide d;     // 2 |det|
};

struct SourceRect {
  const Surface* surface;
  std::int64_t x, y;  // top-left corner in the source surface
  std::int64_t width, height;
};

// floor(n / d) as n grows by `step` from one column to the next, kept as
// quotient and remainder so that no division runs per pixel; d > 0.
template <typename T>
struct QuotientWalk {
  QuotientWalk(T n, T step, T divisor)
      : q(FloorDiv(n, divisor)),
        r(n - q * divisor),
        stepQ(FloorDiv(step, divisor)),
        stepR(step - stepQ * divisor),
        d(divisor) {}
  // Steps the remainder; true when it carries one into the quotient.
  bool Carry() {
    r += stepR;
    if (r < d) return false;
    r -= d;
    return true;
  }
  void Next() {
    q += stepQ;
    if (Carry()) ++q;
  }
  T q, r, stepQ, stepR, d;
};

// One span of the exact walk where the source rectangle lies inside the source
// surface: one offset steps by both quotients, each remainder carrying into it.
template <typename T>
void ExactSpan(Pixel* out, Pixel* const end, const SourceRect& src, QuotientWalk<T> s, QuotientWalk<T> t) {
  const std::int64_t stride = src.surface->Stride();
  const Pixel* const data = src.surface->Data();
  std::int64_t off = (src.y + static_cast<std::int64_t>(t.q)) * stride + src.x + static_cast<std::int64_t>(s.q);
  const std::int64_t offStep = static_cast<std::int64_t>(t.stepQ) * stride + static_cast<std::int64_t>(s.stepQ);
  for (; out != end; ++out) {
    *out = data[off];
    off += offStep;
    if (s.Carry()) ++off;
    if (t.Carry()) off += stride;
  }
}

// The same where some of the source rectangle lies outside the source surface;
// those samples read no colour and leave the destination pixel alone.
template <typename T>
void ExactSpanChecked(Pixel* out, Pixel* const end, const SourceRect& src, QuotientWalk<T> s, QuotientWalk<T> t) {
  const Surface& source = *src.surface;
  const std::int64_t width = source.Width(), height = source.Height();
  for (; out != end; ++out, s.Next(), t.Next()) {
    const std::int64_t sx = src.x + static_cast<std::int64_t>(s.q);
    const std::int64_t sy = src.y + static_cast<std::int64_t>(t.q);
    if (sx >= 0 && sx < width && sy >= 0 && sy < height) *out = source.Row(static_cast<int>(sy))[sx];
  }
}

// The exact walk, row by row: each row's span of columns inside the
// parallelogram, then its source pixels by quotient and remainder.
template <typename T, bool kChecked>
void DrawRows(Surface& dest, const Geometry& g, const SourceRect& src, int rowFirst, int rowLast) {
  const T x0 = static_cast<T>(g.x0), y0 = static_cast<T>(g.y0);
  const T ax = static_cast<T>(g.ax), ay = static_cast<T>(g.ay);
  const T bx = static_cast<T>(g.bx), by = static_cast<T>(g.by);
  const T sign = static_cast<T>(g.sign), d = static_cast<T>(g.d);
  const T w = src.width, h = src.height;

  // Per destination column: Ns grows by ks, Nt by kt.
  const T ks = 2 * sign * by;
  const T kt = -2 * sign * ay;
  const T xCentre0 = 1 - 2 * x0;  // 2 dx + 1 - 2 x0 at dx = 0
  const T lastColumn = dest.Width() - 1;
  for (int dy = rowFirst; dy <= rowLast; ++dy) {
    const T yCentre = 2 * static_cast<T>(dy) + 1 - 2 * y0;
    const T cs = sign * (xCentre0 * by - yCentre * bx);
    const T ct = sign * (ax * yCentre - ay * xCentre0);
    T lo = 0, hi = lastColumn;
    ClipSpan<T>(cs, ks, d, lo, hi);
    ClipSpan<T>(ct, kt, d, lo, hi);
    if (lo > hi) continue;

    const QuotientWalk<T> s(w * (cs + ks * lo), w * ks, d);
    const QuotientWalk<T> t(h * (ct + kt * lo), h * kt, d);
    Pixel* const row = dest.Row(dy);
    Pixel* const first = row + static_cast<std::ptrdiff_t>(lo);
    Pixel* const end = row + static_cast<std::ptrdiff_t>(hi) + 1;
    if constexpr (kChecked) {
      ExactSpanChecked<T>(first, end, src, s, t);
    } else {
      ExactSpan<T>(first, end, src, s, t);
    }
  }
}

// floor((a + b * i) / d) for i = 0, 1, 2, ..., stepped without division; d > 0.
class FloorWalk {
 public:
  FloorWalk() = default;
  FloorWalk(std::int64_t a, std::int64_t b, std::int64_t d)
      : q_(FloorDiv(a, d)), r_(a - q_ * d), stepQ_(FloorDiv(b, d)), stepR_(b - stepQ_ * d), d_(d) {}
  std::int64_t Value() const { return q_; }
  void Next() {
    q_ += stepQ_;
    r_ += stepR_;
    if (r_ >= d_) {
      r_ -= d_;
      ++q_;
    }
  }

 private:
  std::int64_t q_ = 0, r_ = 0, stepQ_ = 0, stepR_ = 0, d_ = 1;
};

// The columns of the current row where 0 <= c + k * dx < d, c growing by m
// from one row to the next.
class ColumnLimits {
 public:
  ColumnLimits(std::int64_t cFirst, std::int64_t m, std::int64_t k, std::int64_t d)
      : c_(cFirst), m_(m), d_(d), constant_(k == 0) {
    if (k > 0) {
      lower_ = FloorWalk(k - 1 - cFirst, -m, k);  // ceil(-c / k)
      upper_ = FloorWalk(d - 1 - cFirst, -m, k);
    } else if (k < 0) {
      lower_ = FloorWalk(cFirst - d - k, m, -k);  // ceil((c - d + 1) / -k)
      upper_ = FloorWalk(cFirst, m, -k);
    }
  }
  void Clip(std::int64_t& lo, std::int64_t& hi) const {
    if (constant_) {
      if (c_ < 0 || c_ >= d_) hi = lo - 1;
      return;
    }
    lo = std::max(lo, lower_.Value());
    hi = std::min(hi, upper_.Value());
  }
  void NextRow() {
    if (constant_) {
      c_ += m_;
    } else {
      lower_.Next();
      upper_.Next();
    }
  }

 private:
  std::int64_t c_, m_, d_;
  bool constant_;
  FloorWalk lower_, upper_;
};

// A source coordinate in fixed point: its value at column 0 of the current
// row, and its steps per row and per column, each rounded up.
struct FixedAxis {
  std::int64_t rowStart, perRow, perColumn;
};

struct FixedPlan {
  int shift;
  FixedAxis s, t;
};

std::int64_t FixedCeil(Wide numerator, Wide d, int shift) {
  return static_cast<std::int64_t>(CeilDiv<Wide>(numerator * (Wide{1} << shift), d));
}

// The fixed-point walk when its error bound holds and its values fit an int64;
// needs FitsInt64.
std::optional<FixedPlan> PlanFixed(const Geometry& g, const SourceRect& src, int destWidth, int rowFirst, int rowLast) {
  const Wide w = src.width, h = src.height;
  const Wide ks = 2 * g.sign * g.by, kt = -2 * g.sign * g.ay;  // per column
  const Wide ms = -2 * g.sign * g.bx, mt = 2 * g.sign * g.ax;  // per row
  auto ns = [&](Wide dx, Wide dy) {
    return g.sign * ((2 * dx + 1 - 2 * g.x0) * g.by - (2 * dy + 1 - 2 * g.y0) * g.bx);
  };
  auto nt = [&](Wide dx, Wide dy) {
    return g.sign * (g.ax * (2 * dy + 1 - 2 * g.y0) - g.ay * (2 * dx + 1 - 2 * g.x0));
  };
  // The largest source coordinate the walk meets, one step past the last
  // column and row included; linear, so a corner holds it.
  Wide largest = 0;
  for (const Wide dx : {Wide{0}, Wide{destWidth}}) {
    for (const Wide dy : {Wide{rowFirst}, Wide{rowLast} + 1}) {
      largest = std::max({largest, Abs(w * ns(dx, dy)), Abs(h * nt(dx, dy))});
    }
  }
  // Values stay below 2^61 so that the difference of two, a step, fits too.
  const Wide bound = largest / g.d + 2;
  int shift = 52;
  while (shift > 0 && bound >= (Wide{1} << (61 - shift))) --shift;
  const Wide terms = 2 + Wide{rowLast} - rowFirst + destWidth;
  if (bound >= (Wide{1} << (61 - shift)) || g.d * terms > (Wide{1} << shift)) return std::nullopt;

  FixedPlan plan{shift, {}, {}};
  plan.s = {FixedCeil(w * ns(0, rowFirst), g.d, shift), FixedCeil(w * ms, g.d, shift), FixedCeil(w * ks, g.d, shift)};
  plan.t = {FixedCeil(h * nt(0, rowFirst), g.d, shift), FixedCeil(h * mt, g.d, shift), FixedCeil(h * kt, g.d, shift)};
  return plan;
}

// Fixed-point source positions along a span.
struct Position {
  std::int64_t s, t;
};

// Fills [out, end) with sample(p), sample(p + step), ... Two positions are
// walked side by side, which keeps each addition off the other's path.
template <typename Sample>
void Walk(Pixel* out, Pixel* const end, Position p, Position step, Sample sample) {
  const Position twice{2 * step.s, 2 * step.t};
  Position q{p.s + step.s, p.t + step.t};
  for (; end - out >= 2; out += 2) {
    out[0] = sample(p);
    out[1] = sample(q);
    p = {p.s + twice.s, p.t + twice.t};
    q = {q.s + twice.s, q.t + twice.t};
  }
  if (out != end) *out = sample(p);
}

// Walks one span with the source rows looked up in a table (first row of the
// source rectangle at index 0, each entry pointing at its first column).
// Turns of 0 and 180 degrees keep one source row per span, 90 and 270 one
// source column; both get a loop of their own, and so do small turns.
void SampleSpan(Pixel* out, Pixel* const end, const Pixel* const* rows, int shift, Position p, Position step) {
  if (step.t == 0) {
    const Pixel* const row = rows[p.t >> shift];
    Walk(out, end, p, step, [row, shift](Position at) { return row[at.s >> shift]; });
  } else if (step.s == 0) {
    const std::int64_t column = p.s >> shift;
    Walk(out, end, p, step, [rows, column, shift](Position at) { return rows[at.t >> shift][column]; });
  } else if (std::max(step.t, -step.t) < (std::int64_t{1} << shift) / 4) {
    // Small turns: runs of several pixels share a source row.
    while (out != end) {
      const std::int64_t t = p.t >> shift;
      const std::int64_t run =
          step.t > 0 ? (((t + 1) << shift) - p.t + step.t - 1) / step.t : (p.t - (t << shift)) / -step.t + 1;
      Pixel* const runEnd = out + std::min<std::int64_t>(run, end - out);
      const Pixel* const row = rows[t];
      Walk(out, runEnd, p, step, [row, shift](Position at) { return row[at.s >> shift]; });
      const std::int64_t count = runEnd - out;
      p = {p.s + count * step.s, p.t + count * step.t};
      out = runEnd;
    }
  } else {
    Walk(out, end, p, step, [rows, shift](Position at) { return rows[at.t >> shift][at.s >> shift]; });
  }
}

// The same where the source rectangle reaches outside the source surface.
void SampleSpanChecked(Pixel* out, Pixel* const end, const Surface& source, std::int64_t x, std::int64_t y, int shift,
                       std::int64_t fs, std::int64_t ft, std::int64_t ss, std::int64_t st) {
  const std::int64_t width = source.Width(), height = source.Height();
  for (; out != end; ++out, fs += ss, ft += st) {
    const std::int64_t sx = x + (fs >> shift), sy = y + (ft >> shift);
    if (sx >= 0 && sx < width && sy >= 0 && sy < height) *out = source.Row(static_cast<int>(sy))[sx];
  }
}

template <bool kChecked>
void DrawRowsFixed(Surface& dest, const Geometry& g, const SourceRect& src, int rowFirst, int rowLast,
                   const FixedPlan& plan) {
  const auto sign = static_cast<std::int64_t>(g.sign), d = static_cast<std::int64_t>(g.d);
  const auto x0 = static_cast<std::int64_t>(g.x0), y0 = static_cast<std::int64_t>(g.y0);
  const auto ax = static_cast<std::int64_t>(g.ax), ay = static_cast<std::int64_t>(g.ay);
  const auto bx = static_cast<std::int64_t>(g.bx), by = static_cast<std::int64_t>(g.by);
  const std::int64_t yCentre = 2 * std::int64_t{rowFirst} + 1 - 2 * y0;
  ColumnLimits limitS(sign * ((1 - 2 * x0) * by - yCentre * bx), -2 * sign * bx, 2 * sign * by, d);
  ColumnLimits limitT(sign * (ax * yCentre - ay * (1 - 2 * x0)), 2 * sign * ax, -2 * sign * ay, d);

  const Surface& source = *src.surface;
  std::vector<const Pixel*> rows;
  if constexpr (!kChecked) {
    rows.resize(static_cast<std::size_t>(src.height));
    for (std::int64_t i = 0; i < src.height; ++i) {
      rows[static_cast<std::size_t>(i)] = source.Row(static_cast<int>(src.y + i)) + src.x;
    }
  }
  const std::int64_t lastColumn = dest.Width() - 1;
  std::int64_t sRow = plan.s.rowStart, tRow = plan.t.rowStart;
  for (int dy = rowFirst; dy <= rowLast; ++dy) {
    std::int64_t lo = 0, hi = lastColumn;
    limitS.Clip(lo, hi);
    limitT.Clip(lo, hi);
    if (lo <= hi) {
      const std::int64_t fs = sRow + lo * plan.s.perColumn, ft = tRow + lo * plan.t.perColumn;
      Pixel* const row = dest.Row(dy);
      if constexpr (kChecked) {
        SampleSpanChecked(row + lo, row + hi + 1, source, src.x, src.y, plan.shift, fs, ft, plan.s.perColumn,
                          plan.t.perColumn);
      } else {
        SampleSpan(row + lo, row + hi + 1, rows.data(), plan.shift, {fs, ft}, {plan.s.perColumn, plan.t.perColumn});
      }
    }
    sRow += plan.s.perRow;
    tRow += plan.t.perRow;
    limitS.NextRow();
    limitT.NextRow();
  }
}

// Whether every intermediate value of DrawRows for these rows fits an int64
// with room for one more addition.
bool FitsInt64(const Geometry& g, const SourceRect& src, int destWidth, int rowFirst, int rowLast) {
  const Wide xCentre = std::max(Abs<Wide>(1 - 2 * g.x0), Abs<Wide>(2 * Wide{destWidth} - 1 - 2 * g.x0));
  const Wide yCentre =
      std::max(Abs<Wide>(2 * Wide{rowFirst} + 1 - 2 * g.y0), Abs<Wide>(2 * Wide{rowLast} + 1 - 2 * g.y0));
  const Wide n = xCentre * (Abs(g.by) + Abs(g.ay)) + yCentre * (Abs(g.bx) + Abs(g.ax));
  const Wide w = src.width, h = src.height;
  const Wide largest = std::max({4 * n + 2 * g.d, w * g.d, h * g.d, 2 * w * Abs(g.by) + g.d, 2 * h * Abs(g.ay) + g.d});
  return largest < (Wide{1} << 61);
}

template <bool kChecked>
void Draw(Surface& dest, const Geometry& g, const SourceRect& src, int rowFirst, int rowLast) {
  if (FitsInt64(g, src, dest.Width(), rowFirst, rowLast)) {
    if (const auto plan = PlanFixed(g, src, dest.Width(), rowFirst, rowLast)) {
      DrawRowsFixed<kChecked>(dest, g, src, rowFirst, rowLast, *plan);
      return;
    }
    DrawRows<std::int64_t, kChecked>(dest, g, src, rowFirst, rowLast);
  } else {
    DrawRows<Wide, kChecked>(dest, g, src, rowFirst, rowLast);
  }
}

}  // namespace

bool BlitParallelogram(Surface& dest, const Parallelogram& to, const Surface& source, int xSrc, int ySrc, int width,
                       int height) {
  if (width <= 0 || height <= 0) return false;

  Geometry g{};
  g.x0 = to.upperLeft.x;
  g.y0 = to.upperLeft.y;
  g.ax = Wide{to.upperRight.x} - to.upperLeft.x;
  g.ay = Wide{to.upperRight.y} - to.upperLeft.y;
  g.bx = Wide{to.lowerLeft.x} - to.upperLeft.x;
  g.by = Wide{to.lowerLeft.y} - to.upperLeft.y;
  const Wide det = g.ax * g.by - g.ay * g.bx;
  if (det == 0 || dest.Empty()) return true;
  g.sign = det > 0 ? 1 : -1;
  g.d = 2 * Abs(det);

  // Rows whose centres can lie in the closed parallelogram.
  const Wide ys[] = {g.y0, g.y0 + g.ay, g.y0 + g.by, g.y0 + g.ay + g.by};
  const Wide top = *std::min_element(std::begin(ys), std::end(ys));
  const Wide bottom = *std::max_element(std::begin(ys), std::end(ys));
  if (top > dest.Height() - 1 || bottom - 1 < 0) return true;
  const int rowFirst = static_cast<int>(std::max<Wide>(top, 0));
  const int rowLast = static_cast<int>(std::min<Wide>(bottom - 1, dest.Height() - 1));

  // Drawing a surface onto itself reads from a snapshot.
  std::optional<Surface> snapshot;
  if (&source == &dest) snapshot.emplace(source);
  const SourceRect src{snapshot ? &*snapshot : &source, xSrc, ySrc, width, height};

  const bool inside = xSrc >= 0 && ySrc >= 0 && std::int64_t{xSrc} + width <= source.Width() &&
                      std::int64_t{ySrc} + height <= source.Height();
  if (inside) {
    Draw<false>(dest, g, src, rowFirst, rowLast);
  } else {
    Draw<true>(dest, g, src, rowFirst, rowLast);
  }
  return true;
}

}  // namespace image
