#pragma once
#include <cstdint>
#include <span>

namespace toolkit {

// Bytes the program hands the toolkit (an embedded picture or font); the
// program keeps them alive for as long as the toolkit may read them.
using Bytes = std::span<const std::uint8_t>;

}  // namespace toolkit
