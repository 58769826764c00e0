#pragma once
// Photos for the command-line tests: the free photographs kept beside the
// tests, the built-in photo, and symmetric composites made from them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/core/surface.h"

namespace cli_test {

std::filesystem::path DataDir();
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// A photo of the data folder, or "source_photo" for the built-in one.
image::Surface LoadPhoto(const std::string& name);

// Every pixel's colour tells where it is: red x, green y (mod 256), blue the
// high bits of both. Never white below 4096 x 4096.
image::Surface CoordinatePhoto(int width, int height);

// The photo made exactly symmetric the way the half mirroring pairs columns
// (x and width - x): its left part is kept and reflected onto the right.
image::Surface SymmetricComposite(const image::Surface& photo);

}  // namespace cli_test
