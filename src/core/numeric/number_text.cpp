/*
 * Turns doubles into the program's texts: the 15-digit general conversion, pattern-driven fixed
 * and scientific layouts, date layouts and display rounding. It also holds a half-to-even rounder
 * that works on the exact binary value. Pattern formatting reduces the pattern to digit counts
 * with ParsePattern and takes 15 significant digits with DigitsOf. It rounds those digits half
 * away from zero with IncrementDigits, then lays out the integer, fraction and exponent parts.
 * RoundHalfEven instead prints the exact decimal expansion and rounds that string. FormatRounded
 * and CountDecimals read the exponent of GeneralText back through GeneralTextExponent.
 */
#include "numeric/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace chengheng {
namespace {

// The decimal digits of |x| with `count` significant digits (rounded to
// nearest from the exact binary value), and the decimal exponent of the first
// digit: |x| = d0.d1d2... x 10^exp10.
struct SignificantDigits {
  bool negative = false;
  std::string digits;  // exactly `count` characters '0'..'9'
  int exp10 = 0;
};

// std::to_chars in scientific form with count - 1 decimals gives d.ddd...e±XX. For 1234.5 and
// count 15 that is "1.23450000000000e+03", which yields digits "123450000000000" and exp10 3. The
// point is dropped while collecting digits. The '+' is skipped because from_chars does not accept
// it.
SignificantDigits DigitsOf(double x, int count) {
  SignificantDigits out;
  // Negative zero is not marked negative.
  out.negative = std::signbit(x) && x != 0;
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                           std::chars_format::scientific, count - 1);
  std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  auto epos = s.find('e');
  for (char c : s.substr(0, epos)) {
    if (c >= '0' && c <= '9') out.digits.push_back(c);
  }
  std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), out.exp10);
  return out;
}

// Adds one to a string of decimal digits; returns true when a carry ran off
// the front ("999" becomes "000" and true).
bool IncrementDigits(std::string& digits) {
  // Works from the last digit: "129" becomes "130" and returns false. An empty string returns true
  // at once.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it == '9') {
      *it = '0';
    } else {
      ++*it;
      return false;
    }
  }
  return true;
}

struct NumberPattern {
  int min_int_digits = 0;
  int frac_always = 0;   // "0" after the point
  int frac_total = 0;    // "0" and "#" after the point
  bool scientific = false;
  bool exp_sign_always = true;  // "E+" rather than "E-"
  int exp_min_digits = 0;
};

// Only '0', '#', '.' and the exponent marker matter, and '#' counts only after the point.
// "0.000E+000" gives 1 integer digit, 3 fraction digits (all always shown), scientific, sign
// always shown and 3 exponent digits.
NumberPattern ParsePattern(std::string_view pattern) {
  NumberPattern p;
  auto epos = pattern.find_first_of("Ee");
  std::string_view mant = pattern.substr(0, epos);
  if (epos != std::string_view::npos) {
    p.scientific = true;
    std::string_view exp = pattern.substr(epos + 1);
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
      p.exp_sign_always = exp[0] == '+';
      exp.remove_prefix(1);
    }
    p.exp_min_digits = static_cast<int>(std::count(exp.begin(), exp.end(), '0'));
  }
  auto dot = mant.find('.');
  std::string_view int_part = mant.substr(0, dot);
  p.min_int_digits = static_cast<int>(std::count(int_part.begin(), int_part.end(), '0'));
  if (dot != std::string_view::npos) {
    std::string_view frac = mant.substr(dot + 1);
    p.frac_always = static_cast<int>(std::count(frac.begin(), frac.end(), '0'));
    p.frac_total = p.frac_always + static_cast<int>(std::count(frac.begin(), frac.end(), '#'));
  }
  return p;
}

// Writes "." and the fraction digits, dropping trailing zeros beyond the
// always-shown ones; nothing when the pattern has no fraction.
void AppendFraction(std::string& out, std::string frac, const NumberPattern& p) {
  if (p.frac_total == 0) return;
  while (static_cast<int>(frac.size()) > p.frac_always && frac.back() == '0') frac.pop_back();
  // With no always-shown fraction digits, an all-zero fraction drops the point as well: 1 with
  // "0.##" gives "1".
  if (frac.empty()) return;
  out.push_back('.');
  out += frac;
}

std::string FormatFixed(double x, const NumberPattern& p) {
  const int f = p.frac_total;
  std::string scaled;  // round(|x| * 10^f) as decimal digits
  bool negative = false;
  if (x != 0) {
    SignificantDigits d = DigitsOf(x, 15);
    negative = d.negative;
    // For 2.675 with f = 2: exp10 0, keep 3, scaled "267". The next digit is '5', so it becomes
    // "268". This is half away from zero on the 15-digit text, unlike RoundHalfEven.
    const long keep = static_cast<long>(d.exp10) + 1 + f;  // digits at or above 10^-f
    // Every significant digit lies at or above 10^-f, so zeros are appended. For 1E20 with f = 0,
    // keep is 21: 15 digits and 6 zeros.
    if (keep >= 15) {
      scaled = d.digits + std::string(static_cast<std::size_t>(keep - 15), '0');
    } else if (keep >= 0) {
      scaled = d.digits.substr(0, static_cast<std::size_t>(keep));
      // When keep is 0, scaled is empty and IncrementDigits returns true, so 0.006 with f = 2
      // becomes "1", that is 0.01. When keep < 0, scaled stays empty and the value shows as zero.
      if (d.digits[static_cast<std::size_t>(keep)] >= '5' && IncrementDigits(scaled)) scaled.insert(0, "1");
    }
  }
  // Stripping leading zeros tells whether the rounded value is zero. Padding to f + 1 digits then
  // guarantees at least one integer digit before the split.
  scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
  const bool is_zero = scaled.empty();
  const std::size_t min_len = static_cast<std::size_t>(f) + 1;
  if (scaled.size() < min_len) scaled.insert(0, min_len - scaled.size(), '0');

  std::string int_digits = scaled.substr(0, scaled.size() - static_cast<std::size_t>(f));
  std::string frac_digits = scaled.substr(scaled.size() - static_cast<std::size_t>(f));
  int_digits.erase(0, std::min(int_digits.find_first_not_of('0'), int_digits.size()));
  // At least one integer digit is always written, so 0.5 with "#.00" gives "0.50".
  const std::size_t min_int = static_cast<std::size_t>(std::max(p.min_int_digits, 1));
  if (int_digits.size() < min_int) int_digits.insert(0, min_int - int_digits.size(), '0');

  // The sign is dropped when rounding reached zero: -0.001 with "0.00" gives "0.00".
  std::string out = (negative && !is_zero) ? "-" : "";
  out += int_digits;
  AppendFraction(out, frac_digits, p);
  return out;
}

std::string FormatScientific(double x, const NumberPattern& p) {
  const int f = p.frac_total;
  // Zero keeps this all-zero mantissa and exponent 0.
  std::string mant(static_cast<std::size_t>(f) + 1, '0');
  int exp10 = 0;
  bool negative = false;
  if (x != 0) {
    SignificantDigits d = DigitsOf(x, 15);
    negative = d.negative;
    exp10 = d.exp10;
    if (f + 1 >= 15) {
      mant = d.digits + std::string(static_cast<std::size_t>(f + 1 - 15), '0');
    } else {
      mant = d.digits.substr(0, static_cast<std::size_t>(f) + 1);
      // A carry off the front shifts the mantissa. 9.996 with f = 2 gives "999" and then "1000",
      // trimmed to "100" with the exponent raised, so the result is 1.00E+1.
      if (d.digits[static_cast<std::size_t>(f) + 1] >= '5' && IncrementDigits(mant)) {
        mant.insert(0, "1");
        mant.pop_back();
        ++exp10;
      }
    }
  }
  std::string out = negative ? "-" : "";
  out.push_back(mant[0]);
  AppendFraction(out, mant.substr(1), p);
  out.push_back('E');
  // A negative exponent always gets '-'. A positive one gets '+' only for an "E+" pattern.
  if (exp10 < 0) {
    out.push_back('-');
  } else if (p.exp_sign_always) {
    out.push_back('+');
  }
  std::string e = std::to_string(std::abs(exp10));
  if (static_cast<int>(e.size()) < p.exp_min_digits) e.insert(0, static_cast<std::size_t>(p.exp_min_digits) - e.size(), '0');
  return out + e;
}

std::string TwoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

double ParseDouble(std::string_view s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

}  // namespace

std::string GeneralText(double x) {
  // Handled before to_chars so that both zeros give "0".
  if (x == 0) return "0";
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::general, 15);
  std::string s(buf.data(), res.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string StorableText(double x) {
  std::string text = GeneralText(x);
  // ends_with matches both signs.
  if (text.ends_with("1.79769313486232E+308")) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::general, 17);
    text.assign(buf.data(), res.ptr);
    for (char& c : text) {
      if (c == 'e') c = 'E';
    }
  }
  return text;
}

double RoundHalfEven(double x, int n) {
  if (!std::isfinite(x) || x == 0) return x;
  n = std::max(n, 0);
  // x = m * 2^-k with m odd: the exact decimal expansion of x has k decimals,
  // and x is halfway between two n-decimal candidates exactly when k = n + 1.
  int exp2 = 0;
  // frexp gives a fraction in [0.5, 1), so scaling it by 2^53 gives the exact integer mantissa m.
  // For 2.5: fraction 0.625, exp2 2, m = 5·2^50, k = 51 - 50 = 1.
  const double frac = std::frexp(std::fabs(x), &exp2);
  auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  int k = 53 - exp2;
  const int tz = std::countr_zero(m);
  k -= tz;
  if (k <= n) return x;  // already exact at n decimals (or an integer)

  // A non-integer double has at most 1074 decimals and about 16 integer digits, so this buffer
  // holds the exact text. It is thread_local so that threads do not share it.
  static thread_local std::array<char, 1600> buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x), std::chars_format::fixed, k);
  std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const std::size_t dot = s.find('.');
  std::string kept(s.substr(0, dot + 1 + static_cast<std::size_t>(n)));
  // The substring included the point, which is not wanted when no decimals are kept.
  if (n == 0) kept.pop_back();  // no point
  const char next = s[dot + 1 + static_cast<std::size_t>(n)];
  // When k > n + 1, the exact expansion continues past the '5', so the value lies above halfway.
  bool up = next > '5' || (next == '5' && k > n + 1);
  // Exactly halfway: the kept last digit decides. 2.5 with n = 0 keeps "2" (even) and stays 2.
  if (next == '5' && k == n + 1) {
    const char last = kept.back();
    up = (last - '0') % 2 == 1;
  }
  // The digits are incremented with the point removed, and the point is put back n places from the
  // end. "9.9" becomes "99", then "100", then "10.0".
  if (up) {
    std::string digits;
    for (char c : kept) {
      if (c != '.') digits.push_back(c);
    }
    if (IncrementDigits(digits)) digits.insert(0, "1");
    kept = digits;
    if (n > 0) kept.insert(kept.size() - static_cast<std::size_t>(n), ".");
  }
  const double r = ParseDouble(kept);
  return x < 0 ? -r : r;
}

std::optional<int> ToInt16(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  // The range is checked after rounding: 32767.4 gives 32767, but 32767.5 rounds to even 32768 and
  // is rejected.
  const double r = RoundHalfEven(x, 0);
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<int>(r);
}

std::string FormatByPattern(double x, std::string_view pattern) {
  if (!std::isfinite(x)) return GeneralText(x);
  const NumberPattern p = ParsePattern(pattern);
  return p.scientific ? FormatScientific(x, p) : FormatFixed(x, p);
}

std::string FormatByPattern(const CivilDate& date, std::string_view pattern) {
  std::string out;
  std::size_t i = 0;
  auto starts = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
  while (i < pattern.size()) {
    // Longer tokens are tried first, so "mm" wins over "m". A lone 'y' is copied as it stands.
    if (starts("yyyy")) {
      std::string y = std::to_string(date.year);
      if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
      out += y;
      i += 4;
    } else if (starts("mm")) {
      out += TwoDigits(date.month);
      i += 2;
    } else if (starts("dd")) {
      out += TwoDigits(date.day);
      i += 2;
    } else if (pattern[i] == 'm') {
      out += std::to_string(date.month);
      ++i;
    } else if (pattern[i] == 'd') {
      out += std::to_string(date.day);
      ++i;
    } else {
      out.push_back(pattern[i]);
      ++i;
    }
  }
  return out;
}

int GeneralTextExponent(const std::string& s) {
  const auto epos = s.find('E');
  if (epos == std::string::npos || epos < 1) return 0;
  std::string_view e(s);
  e.remove_prefix(epos + 1);
  if (!e.empty() && e[0] == '+') e.remove_prefix(1);
  int v = 0;
  // from_chars reads a leading '-' but not '+', which is why '+' is removed above.
  std::from_chars(e.data(), e.data() + e.size(), v);
  return v;
}

std::string FormatRounded(double x, int d) {
  d = std::clamp(d, 0, 12);
  if (!std::isfinite(x)) return "00 Error";
  const std::string s = GeneralText(x);
  const bool has_exp = s.find('E') != std::string::npos;
  const int e = GeneralTextExponent(s);
  std::string t;
  // Plain values are rounded to d + 2 decimals: 3.14159 with d = 2 gives 3.1416.
  if (!has_exp || (e >= -5 && e <= 5)) {
    t = GeneralText(RoundHalfEven(x, d + 2));
  } else {
    // The 16-digit mantissa is split into its lead digit and ".ddd...". For 1.234567E+20 with d =
    // 3, lead 1 plus the fraction 0.234567 rounded to 0.235 gives "1.235E20". to_string writes no
    // '+' and no leading zeros.
    const std::string f = FormatByPattern(x, "0.000000000000000E+000");
    const bool negative = f[0] == '-';
    const std::string_view body = std::string_view(f).substr(negative ? 1 : 0);
    const auto epos = body.find('E');
    // There must be at least a lead digit and the point before 'E'.
    if (epos == std::string_view::npos || epos < 2) return "00 Error";
    const double lead = body[0] - '0';
    const double fraction = ParseDouble(body.substr(1, epos - 1));
    const double m = lead + RoundHalfEven(fraction, d);
    t = (negative ? "-" : "") + GeneralText(m) + "E" + std::to_string(GeneralTextExponent(std::string(body)));
  }
  if (t.starts_with(".")) t.insert(0, "0");
  if (t.starts_with("-.")) t.insert(1, "0");
  const auto first = t.find_first_not_of(' ');
  const auto last = t.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
}

// For 1.5E-07 the mantissa has 1 decimal and the exponent is -7, which gives 8. For 1.2E+20 the
// result is max(1 - 20, 0) = 0.
int CountDecimals(double x) {
  const std::string s = GeneralText(x);
  const auto epos = s.find('E');
  std::string mantissa = s;
  int e = 0;
  if (epos != std::string::npos && epos >= 1) {
    mantissa = s.substr(0, epos);
    e = GeneralTextExponent(s);
  }
  const auto dot = mantissa.find('.');
  const int k = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  return std::max(k - e, 0);
}

}  // namespace chengheng
