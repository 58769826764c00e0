#pragma once
// The raw files that trelvik_embed_files compiles in (see CMakeLists.txt);
// one generated source defines each. Only assets.cpp looks at these.
#include <cstdint>
#include <span>

namespace assets::embedded {

std::span<const std::uint8_t> SourcePhotoJpeg();
std::span<const std::uint8_t> Demo0Jpeg();
std::span<const std::uint8_t> Demo1Jpeg();
std::span<const std::uint8_t> Demo2Jpeg();
std::span<const std::uint8_t> Demo3Jpeg();
std::span<const std::uint8_t> Demo4Jpeg();
std::span<const std::uint8_t> TahomaTtf();
std::span<const std::uint8_t> BebasNeueOtf();

}  // namespace assets::embedded
