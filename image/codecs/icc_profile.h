#pragma once
// A colour profile is carried from input to outputs as bytes, never
// interpreted; only its header is checked, so that a damaged one is dropped
// rather than handed on to every viewer of the outputs.
#include <cstdint>
#include <span>

namespace image {

// At least a whole 128-byte header and a tag count, the size the header
// declares equal to the bytes there are, the signature "acsp" at byte 36, and
// room for the tag table the count announces.
bool LooksLikeIccProfile(std::span<const std::uint8_t> profile);

}  // namespace image
