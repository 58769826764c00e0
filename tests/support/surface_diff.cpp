/*
 * Compares surfaces for test messages: FirstMismatch scans in row order, DescribeMismatch turns
 * its answer into text with hex neighbourhoods of both surfaces, and DifferenceOf measures channel
 * distance for lossy copies.
 */
#include "tests/support/surface_diff.h"

#include <algorithm>
#include <cstdlib>

#include <cstdio>

namespace image::testing {
namespace {

std::string Hex(std::optional<Rgb> c) {
  // Absent colours print as dashes, the same filler Neighbourhood uses for positions off the
  // surface.
  if (!c) return "------";
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c->r, c->g, c->b);
  return text;
}

std::string Neighbourhood(const Surface& s, PixelPosition at) {
  std::string out;
  for (int y = at.y - 1; y <= at.y + 1; ++y) {
    out += "    y=" + std::to_string(y) + ":";
    for (int x = at.x - 1; x <= at.x + 1; ++x) {
      // The centre is bracketed so it stands out among its eight neighbours.
      out += (x == at.x && y == at.y) ? " [" : "  ";
      out += s.Contains(x, y) ? Hex(s.GetPixel(x, y)) : std::string("------");
      out += (x == at.x && y == at.y) ? "]" : " ";
    }
    out += "\n";
  }
  return out;
}

}  // namespace

std::optional<PixelPosition> FirstMismatch(const Surface& expected, const Surface& actual) {
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
    // No real pixel has a negative position, which lets DescribeMismatch recognise a size mismatch
    // by x < 0.
    return PixelPosition{-1, -1};
  }
  for (int y = 0; y < expected.Height(); ++y) {
    const Pixel* e = expected.Row(y);
    const Pixel* a = actual.Row(y);
    for (int x = 0; x < expected.Width(); ++x) {
      if (e[x] != a[x]) return PixelPosition{x, y};
    }
  }
  return std::nullopt;
}

std::string DescribeMismatch(const Surface& expected, const Surface& actual) {
  const std::optional<PixelPosition> at = FirstMismatch(expected, actual);
  if (!at) return {};
  if (at->x < 0) {
    return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) + ", expected " +
           std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
  }
  return "first mismatch at (" + std::to_string(at->x) + ", " + std::to_string(at->y) +
         "): " + Hex(actual.GetPixel(at->x, at->y)) + ", expected " + Hex(expected.GetPixel(at->x, at->y)) +
         "\n  expected around it (x " + std::to_string(at->x - 1) + ".." + std::to_string(at->x + 1) + "):\n" +
         Neighbourhood(expected, *at) + "  actual:\n" + Neighbourhood(actual, *at);
}

ChannelDifference DifferenceOf(const Surface& a, const Surface& b) {
  ChannelDifference d;
  // Surfaces of different sizes report the largest possible distance in both fields.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return {255, 255};
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      // Only the three low bytes are compared, so the top byte of a pixel never counts.
      for (const int shift : {0, 8, 16}) {
        const int e =
            std::abs(static_cast<int>((a.Row(y)[x] >> shift) & 0xFF) - static_cast<int>((b.Row(y)[x] >> shift) & 0xFF));
        d.mean += e;
        d.largest = std::max(d.largest, e);
      }
    }
  }
  // The mean is per channel sample: the summed differences over 3 x width x height.
  d.mean /= 3.0 * a.Width() * a.Height();
  return d;
}

}  // namespace image::testing
