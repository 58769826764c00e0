#pragma once
// The drawing core compiled to WebAssembly (image/web, target
// trelvik_core_web): the script trelvik_core.js with its module inlined, as
// the review page loads it. Compiled into trelvik-cli by trelvik_embed_files
// (cli/CMakeLists.txt); empty in a build configured with -DTRELVIK_WEB=OFF.
#include <cstdint>
#include <span>

namespace assets::embedded {

std::span<const std::uint8_t> TrelvikCoreJs();

}  // namespace assets::embedded
