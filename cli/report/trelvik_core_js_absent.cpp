// TrelvikCoreJs() of a build without the WebAssembly core (-DTRELVIK_WEB=OFF).
#include "cli/report/trelvik_core_js.h"

namespace assets::embedded {

std::span<const std::uint8_t> TrelvikCoreJs() { return {}; }

}  // namespace assets::embedded
