#pragma once

#include <optional>
#include <string>

namespace chengheng {

// A scaled decimal number: sign, unsigned 96-bit integer mantissa and a scale
// 0..28, value = +-mantissa / 10^scale. Magnitudes reach
// 79228162514264337593543950335; fractions have at most 28 decimals.
// Operations that leave the range (or divide by zero) give no value.
class Decimal96 {
 public:
  using Mantissa = unsigned __int128;
  static constexpr int kMaxScale = 28;
  static constexpr Mantissa kMaxMantissa = (Mantissa{1} << 96) - 1;

  Decimal96() = default;  // zero

  // +-mantissa / 10^scale; nothing when the mantissa exceeds 96 bits or the
  // scale lies outside 0..28.
  static std::optional<Decimal96> FromParts(bool negative, Mantissa mantissa, int scale);

  // The decimal equal to x as the general conversion writes it (15
  // significant digits): 0.1 becomes exactly 0.1. More than 28 decimals are
  // rounded half to even; beyond the range, or not finite: nothing.
  static std::optional<Decimal96> FromDouble(double x);

  // The exact product or quotient rounded half to even to what the type
  // holds; nothing when the result is out of range or on division by zero.
  static std::optional<Decimal96> Multiply(const Decimal96& a, const Decimal96& b);
  static std::optional<Decimal96> Divide(const Decimal96& a, const Decimal96& b);

  // The nearest double.
  double ToDouble() const;

  // Plain decimal notation, no exponent, no trailing zeros after the point,
  // "-" before a negative value: 12.34, 0.00000000000000000001.
  std::string ToText() const;

  bool negative() const { return negative_; }
  Mantissa mantissa() const { return mantissa_; }
  int scale() const { return scale_; }

 private:
  bool negative_ = false;
  Mantissa mantissa_ = 0;
  int scale_ = 0;
};

}  // namespace chengheng
