#pragma once
// Photos for the tests: synthetic ones whose pixels tell where they are or
// what case they exercise, the free photographs kept beside the tests, the
// built-in photo, and symmetric composites. Pixel coordinates are surface
// pixels: x to the right from the left edge, y downwards from the top.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "image/core/surface.h"

namespace image::testing {

// Every pixel's colour names its own position: red = x mod 256, green =
// y mod 256, blue = (x / 256) | (y / 256) << 4. Never white below 4095 x 4095,
// never the absent colour.
Rgb CoordinateColour(int x, int y);
Surface CoordinatePhoto(int width, int height);

// What kind of content a random photo has.
struct NoiseOptions {
  double whiteShare = 0.1;       // single pure-white pixels
  double nearWhiteShare = 0.05;  // (255, 255, 254), (254, 255, 255) and the like
  double whiteRunShare = 0.3;    // rows that carry a white run
};

// Random colours with white pixels, near-white pixels and white runs.
Surface NoisePhoto(int width, int height, std::mt19937& random, const NoiseOptions& options = {});

// The folder of the free photographs (astronaut, chelsea, camera,
// vice-president-portrait; see its SOURCES.md).
std::filesystem::path PhotoDir();
// A photo of that folder by name (the PNG, or the JPEG where there is one),
// or "source_photo" for the built-in photo.
Surface LoadPhoto(const std::string& name);

// The photo made exactly symmetric the way the half mirroring pairs columns
// (x and width - x): its left part is kept and reflected onto the right.
Surface SymmetricComposite(const Surface& photo);

}  // namespace image::testing
