#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chengheng {

// The general conversion of a double to text: at most 15 significant digits,
// "." as decimal point, no trailing zeros, scientific form d.ddE+XX when the
// decimal exponent is below -4 or at least 15 (the %.15G conversion).
// Negative zero is written 0.
std::string GeneralText(double x);

// GeneralText, except for the magnitudes whose 15-digit text
// (1.79769313486232E+308) lies beyond the largest double and so would read
// back as an overflow: those get 17 significant digits
// (1.7976931348623157E+308), which read back as the same double. What the
// program writes to files and to the grid, so that a value read again is
// the value written.
std::string StorableText(double x);

// x rounded to n decimals (n >= 0, smaller n count as 0), a value exactly
// halfway between two candidates going to the even one. The halfway test is
// made on the exact stored double, so 2.675 (stored below 2.675) gives 2.67.
// Non-finite x is returned unchanged.
double RoundHalfEven(double x, int n);

// A double converted to a 16-bit integer by RoundHalfEven(x, 0); nothing when
// the result lies outside -32768..32767 or x is not finite.
std::optional<int> ToInt16(double x);

// Formats x by a number pattern made of "0", "#", "." and an optional
// exponent part "E+0..." ("0.00", "#00", "0.000000#########", "0.000E+000").
// "0" marks a digit always shown, "#" a fraction digit shown only when it is
// not a trailing zero. Rounding is half away from zero on the 15 significant
// digits of the general conversion.
std::string FormatByPattern(double x, std::string_view pattern);

struct CivilDate {
  int year = 2000;
  int month = 1;
  int day = 1;
};

// Formats a date by a pattern of yyyy (four-digit year), mm / dd (two digits)
// and m / d (no leading zero); every other character is copied.
// "yyyy年m月d日" gives 2008年3月7日, "yyyy-mm-dd" gives 2008-03-07.
std::string FormatByPattern(const CivilDate& date, std::string_view pattern);

// A rounded text for display: d (clamped to 0..12) plus two decimals in plain
// form; for decimal exponents beyond +-5 the mantissa is rounded to d decimals
// and the exponent written without sign for positive values and without
// leading zeros (1.234567E+20, d = 3 gives 1.235E20). "00 Error" when the
// value cannot be split (not finite).
std::string FormatRounded(double x, int d);

// The number of decimals of x as the general conversion writes it, counting
// those that a negative exponent adds: 12.345 gives 3, 1.5E-07 gives 8,
// 1.2E+20 and 100 give 0.
int CountDecimals(double x);

// The decimal exponent of the general conversion's text (0 when it has none).
int GeneralTextExponent(const std::string& general_text);

}  // namespace chengheng
