#pragma once
// Number conversions and checked integer arithmetic. An overflow is a run-time
// error (error 6, "Overflow"), never a silent wrap.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace image {

// A run-time error that ends the program with a report. `number` follows the
// classic run-time error numbers (6 Overflow, 11 Division by zero, 5 Invalid
// procedure call or argument).
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

class OverflowError : public RuntimeError {
 public:
  OverflowError() : RuntimeError(6, "Overflow") {}
};

// Nearest integer, ties to even (185.5 -> 186, 186.5 -> 186, -0.5 -> 0).
// NaN and values outside the signed 32-bit range throw OverflowError.
std::int32_t RoundToInt32(double value);
// The same for a signed 16-bit target.
std::int16_t RoundToInt16(double value);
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

inline std::int32_t CheckedMul(std::int32_t a, std::int32_t b) {
  std::int32_t result = 0;
  if (__builtin_mul_overflow(a, b, &result)) ThrowOverflow();
  return result;
}

}  // namespace image
