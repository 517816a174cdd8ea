#include "numeric/decimal96.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "numeric/number_text.h"

namespace chengheng {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// An unsigned 256-bit integer, enough for a 96 x 96-bit product and for the
// scaled operands of a division.
struct U256 {
  std::array<u64, 4> w{};  // least significant first

  static U256 From(u128 v) {
    U256 r;
    r.w[0] = static_cast<u64>(v);
    r.w[1] = static_cast<u64>(v >> 64);
    return r;
  }
  bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  bool FitsMantissa() const {
    return w[3] == 0 && w[2] == 0 && (w[1] >> 32) == 0;
  }
  u128 Low128() const { return (u128{w[1]} << 64) | w[0]; }

  // this * m + add; the carry out of the top word is lost (callers stay below 2^256).
  void MulSmall(u64 m, u64 add = 0) {
    u128 carry = add;
    for (u64& x : w) {
      const u128 t = u128{x} * m + carry;
      x = static_cast<u64>(t);
      carry = t >> 64;
    }
  }
  // this /= d, returns the remainder.
  u64 DivSmall(u64 d) {
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
      const u128 cur = (rem << 64) | w[static_cast<std::size_t>(i)];
      w[static_cast<std::size_t>(i)] = static_cast<u64>(cur / d);
      rem = cur % d;
    }
    return static_cast<u64>(rem);
  }
  bool IsOdd() const { return (w[0] & 1) != 0; }
  void Increment() {
    for (u64& x : w) {
      if (++x != 0) break;
    }
  }
  int BitLength() const {
    for (int i = 3; i >= 0; --i) {
      if (w[static_cast<std::size_t>(i)] != 0) {
        return i * 64 + 64 - __builtin_clzll(w[static_cast<std::size_t>(i)]);
      }
    }
    return 0;
  }
  bool Bit(int i) const { return ((w[static_cast<std::size_t>(i / 64)] >> (i % 64)) & 1) != 0; }
  void ShiftLeft1() {
    for (int i = 3; i > 0; --i) {
      w[static_cast<std::size_t>(i)] = (w[static_cast<std::size_t>(i)] << 1) | (w[static_cast<std::size_t>(i - 1)] >> 63);
    }
    w[0] <<= 1;
  }
  friend bool operator<(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i) {
      if (a.w[static_cast<std::size_t>(i)] != b.w[static_cast<std::size_t>(i)]) {
        return a.w[static_cast<std::size_t>(i)] < b.w[static_cast<std::size_t>(i)];
      }
    }
    return false;
  }
  void Subtract(const U256& b) {
    u64 borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const u64 bi = b.w[i];
      const u64 d = w[i] - bi - borrow;
      borrow = (w[i] < bi || (w[i] == bi && borrow)) ? 1 : 0;
      w[i] = d;
    }
  }
};

U256 Multiply128(u128 a, u128 b) {
  const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
  const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
  const u128 p00 = u128{a0} * b0, p01 = u128{a0} * b1, p10 = u128{a1} * b0, p11 = u128{a1} * b1;
  U256 r;
  r.w[0] = static_cast<u64>(p00);
  const u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  r.w[1] = static_cast<u64>(mid);
  const u128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<u64>(p11);
  r.w[2] = static_cast<u64>(high);
  r.w[3] = static_cast<u64>((high >> 64) + (p11 >> 64));
  return r;
}

U256 Pow10Times(u128 m, int e) {
  U256 r = U256::From(m);
  for (int i = 0; i < e; ++i) r.MulSmall(10);
  return r;
}

// Quotient and remainder of n / d (d non-zero): by the processor when both
// fit in 128 bits, by binary long division otherwise.
void DivMod(const U256& n, const U256& d, U256& q, U256& r) {
  if ((n.w[2] | n.w[3] | d.w[2] | d.w[3]) == 0) {
    const u128 a = n.Low128();
    const u128 b = d.Low128();
    q = U256::From(a / b);
    r = U256::From(a % b);
    return;
  }
  q = U256{};
  r = U256{};
  for (int i = n.BitLength() - 1; i >= 0; --i) {
    r.ShiftLeft1();
    if (n.Bit(i)) r.w[0] |= 1;
    q.ShiftLeft1();
    if (!(r < d)) {
      r.Subtract(d);
      q.w[0] |= 1;
    }
  }
}

// Rounds value / 10^drop half to even given the dropped digit and whether
// anything non-zero lay below it.
void RoundUpIf(U256& v, u64 digit, bool sticky) {
  if (digit > 5 || (digit == 5 && (sticky || v.IsOdd()))) v.Increment();
}

// Brings a value with the given scale into the type's range by dropping
// decimals (rounding half to even); false when it cannot fit.
bool Normalize(U256& v, int& scale) {
  while (scale > Decimal96::kMaxScale || (!v.FitsMantissa() && scale > 0)) {
    u64 digit = 0;
    bool sticky = false;
    do {
      sticky = sticky || digit != 0;
      digit = v.DivSmall(10);
      --scale;
    } while (scale > Decimal96::kMaxScale || (!v.FitsMantissa() && scale > 0));
    RoundUpIf(v, digit, sticky);
  }
  return v.FitsMantissa();
}

std::string MantissaDigits(u128 m) {
  if (m == 0) return "0";
  std::string s;
  while (m != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return s;
}

}  // namespace

std::optional<Decimal96> Decimal96::FromParts(bool negative, Mantissa mantissa, int scale) {
  if (mantissa > kMaxMantissa || scale < 0 || scale > kMaxScale) return std::nullopt;
  Decimal96 d;
  d.negative_ = negative && mantissa != 0;
  d.mantissa_ = mantissa;
  d.scale_ = scale;
  return d;
}

std::optional<Decimal96> Decimal96::FromDouble(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  if (x == 0) return Decimal96{};
  const std::string g = GeneralText(x);
  const bool negative = g[0] == '-';
  u128 digits = 0;
  int frac_digits = 0;
  bool after_point = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < g.size() && g[i] != 'E'; ++i) {
    if (g[i] == '.') {
      after_point = true;
      continue;
    }
    digits = digits * 10 + static_cast<u128>(g[i] - '0');
    if (after_point) ++frac_digits;
  }
  const int exp10 = GeneralTextExponent(g);
  int scale = frac_digits - exp10;
  U256 v = U256::From(digits);
  if (scale < 0) {
    if (-scale > 40) return std::nullopt;
    for (int k = 0; k < -scale; ++k) v.MulSmall(10);
    scale = 0;
  }
  if (!Normalize(v, scale)) return std::nullopt;
  return FromParts(negative, v.Low128(), scale);
}

std::optional<Decimal96> Decimal96::Multiply(const Decimal96& a, const Decimal96& b) {
  U256 p = Multiply128(a.mantissa_, b.mantissa_);
  int scale = a.scale_ + b.scale_;
  if (!Normalize(p, scale)) return std::nullopt;
  return FromParts(a.negative_ != b.negative_, p.Low128(), scale);
}

std::optional<Decimal96> Decimal96::Divide(const Decimal96& a, const Decimal96& b) {
  if (b.mantissa_ == 0) return std::nullopt;
  // a / b = (ma * 10^sb) / (mb * 10^sa): an integer part, then one decimal
  // digit at a time while the mantissa and the scale have room.
  const U256 n = Pow10Times(a.mantissa_, b.scale_);
  const U256 d = Pow10Times(b.mantissa_, a.scale_);
  U256 q, r;
  DivMod(n, d, q, r);
  if (!q.FitsMantissa()) return std::nullopt;
  int scale = 0;
  u64 next_digit = 0;
  bool sticky = false;
  bool rounding = false;
  // While the divisor fits in 96 bits, r * 10^9 fits in 128 bits: nine
  // digits come from one division, the same digits the loop below gives one
  // at a time. The last digits, where the mantissa runs out, go one by one.
  if (d.FitsMantissa()) {
    const u128 divisor = d.Low128();
    while (!r.IsZero() && scale < kMaxScale) {
      const int k = std::min(9, kMaxScale - scale);
      u64 power = 1;
      for (int i = 0; i < k; ++i) power *= 10;
      const u128 r_scaled = r.Low128() * power;
      U256 extended = q;
      extended.MulSmall(power, static_cast<u64>(r_scaled / divisor));
      if (!extended.FitsMantissa()) break;
      q = extended;
      r = U256::From(r_scaled % divisor);
      scale += k;
    }
  }
  while (!r.IsZero()) {
    U256 r10 = r;
    r10.MulSmall(10);
    u64 digit = 0;
    while (!(r10 < d)) {
      r10.Subtract(d);
      ++digit;
    }
    U256 extended = q;
    extended.MulSmall(10, digit);
    if (scale == kMaxScale || !extended.FitsMantissa()) {
      next_digit = digit;
      sticky = !r10.IsZero();
      rounding = true;
      break;
    }
    q = extended;
    r = r10;
    ++scale;
  }
  if (rounding) {
    RoundUpIf(q, next_digit, sticky);
    if (!Normalize(q, scale)) return std::nullopt;
  }
  while (scale > 0 && !q.IsZero()) {
    U256 t = q;
    if (t.DivSmall(10) != 0) break;
    q = t;
    --scale;
  }
  return FromParts(a.negative_ != b.negative_, q.Low128(), scale);
}

double Decimal96::ToDouble() const {
  const std::string s = MantissaDigits(mantissa_) + "e-" + std::to_string(scale_);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return negative_ ? -v : v;
}

std::string Decimal96::ToText() const {
  std::string digits = MantissaDigits(mantissa_);
  if (scale_ > 0) {
    if (static_cast<int>(digits.size()) <= scale_) {
      digits.insert(0, static_cast<std::size_t>(scale_) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(scale_), ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return (negative_ && mantissa_ != 0 ? "-" : "") + digits;
}

}  // namespace chengheng
