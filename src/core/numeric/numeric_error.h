#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace chengheng {

// The value numeric routines return instead of a result after a floating-point
// fault (overflow, invalid operation, division by zero, a domain error).
// It is the finite double written 1.79769313486231E+308 (bits 7FEFFFFFFFFFFFE2),
// and callers recognise it by comparing all 64 bits.
inline constexpr std::uint64_t kNumericErrorBits = 0x7FEFFFFFFFFFFFE2ULL;
inline constexpr double NumericErrorValue = std::bit_cast<double>(kNumericErrorBits);

inline bool IsNumericError(double x) {
  return std::bit_cast<std::uint64_t>(x) == kNumericErrorBits;
}

// x itself when it is finite, otherwise NumericErrorValue.
inline double FiniteOrError(double x) {
  return std::isfinite(x) ? x : NumericErrorValue;
}

}  // namespace chengheng
