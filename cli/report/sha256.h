#pragma once
// SHA-256 (FIPS 180-4), for the review page's Content-Security-Policy, which
// names its own inline script by the hash of its text.
#include <array>
#include <cstdint>
#include <string_view>

namespace cli {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

}  // namespace cli
