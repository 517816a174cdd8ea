#pragma once

#include <cmath>

namespace chengheng {

// Records whether any intermediate result of a computation was not a finite
// double. Wrapping each step, t(a * b), marks the same faults a trapping
// floating-point unit would raise: overflow, division by zero, and the domain
// errors of square roots, logarithms and fractional powers.
struct FaultTracker {
  bool fault = false;
  double operator()(double v) {
    if (!std::isfinite(v)) fault = true;
    return v;
  }
};

// The program's fixed 15-digit constants.
inline constexpr double kE = 2.71828182845905;
inline constexpr double kLn10 = 2.30258509299405;
inline constexpr double kDegree = 0.0174532925199433;
inline constexpr double kHalfPi = 1.5707963267949;

// The signed cube root: v^(1/3) for v >= 0, -(|v|^(1/3)) for v < 0, with 1/3
// the double quotient of 1 by 3.
inline double SignedCubeRoot(double v) {
  const double third = 1.0 / 3;
  return v >= 0 ? std::pow(v, third) : -std::pow(std::fabs(v), third);
}

}  // namespace chengheng
