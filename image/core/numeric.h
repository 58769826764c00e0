#pragma once
// Number conversions and checked integer arithmetic. An overflow throws
// OverflowError, never a silent wrap; what becomes of it is the caller's
// business.
#include <cstdint>
#include <stdexcept>

namespace image {

class OverflowError : public std::overflow_error {
 public:
  OverflowError() : std::overflow_error("Overflow") {}
};

// Nearest integer, ties to even (185.5 -> 186, 186.5 -> 186, -0.5 -> 0).
// NaN and values outside the signed 32-bit range throw OverflowError.
std::int32_t RoundToInt32(double value);
// Stores a double in single precision (round to nearest); an overflow to
// infinity throws OverflowError.
float ToSingle(double value);

[[noreturn]] void ThrowOverflow();

// Inline: the panel's pause counts with these a thousand times per step, and
// a call per count would make the pause slower than the count it stands for.
inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t result = 0;
  if (__builtin_add_overflow(a, b, &result)) ThrowOverflow();
  return result;
}

inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
  std::int32_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) ThrowOverflow();
  return result;
}

}  // namespace image
