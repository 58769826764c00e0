/*
 * Reads big-endian words from a profile's header to decide whether its bytes are kept or dropped.
 */
#include "image/codecs/icc_profile.h"

#include <algorithm>

namespace image {

bool LooksLikeIccProfile(std::span<const std::uint8_t> profile) {
  constexpr std::size_t kHeaderAndTagCount = 132;
  static constexpr std::uint8_t kSignature[] = {'a', 'c', 's', 'p'};
  if (profile.size() < kHeaderAndTagCount) return false;
  const auto number = [&](std::size_t at) {
    return std::uint64_t{profile[at]} << 24 | std::uint64_t{profile[at + 1]} << 16 |
           std::uint64_t{profile[at + 2]} << 8 | profile[at + 3];
  };
  constexpr std::uint64_t kTagEntry = 12;
  return number(0) == profile.size() && std::equal(kSignature, kSignature + 4, profile.begin() + 36) &&
         number(128) * kTagEntry <= profile.size() - kHeaderAndTagCount;
}

}  // namespace image
