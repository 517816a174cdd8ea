#pragma once

#include <optional>
#include <string_view>

namespace chengheng {

// Reads the number at the start of a text (the numeric-prefix rule):
// blanks, TABs and line feeds anywhere are ignored; then an optional sign,
// digits with at most one ".", and an optional exponent "E" or "D" (either
// case) with optional sign and digits; or "&H" hexadecimal / "&O" octal
// digits. Reading stops at the first character that cannot continue the
// number. Nothing readable gives 0, and so does a number that does not fit in
// a double. "." is the decimal point whatever the locale. Linear in the
// length of the text.
double ToNumber(std::string_view text);

// Reads a whole text as one plain decimal number: blanks and TABs at both
// ends, an optional sign, digits with at most one "." (".5" and "5." too)
// and an optional exponent "E" or "e" with an optional sign. Nothing when
// the text holds anything else (hexadecimal, "inf", a second number, a
// comma) or when the number does not fit in a double.
std::optional<double> ReadPlainDecimal(std::string_view text);

}  // namespace chengheng
