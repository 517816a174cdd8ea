/*
 * Converts text to a double in two ways. ToNumber walks the text with a Cursor that hides blanks,
 * TABs and line feeds. It reads either an "&H"/"&O" radix form or a signed decimal with an
 * exponent, collecting the significant digits and a power-of-ten exponent itself. Only a rebuilt
 * "digitsEexp" string reaches from_chars, so from_chars never sees blanks, "D" exponents or
 * leading zeros. ReadPlainDecimal instead requires the whole trimmed text to be one number, and
 * leaves parsing to from_chars after a character filter.
 */
#include "numeric/to_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace chengheng {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the text character by character, skipping the ignored ones.
class Cursor {
 public:
  // Skipping in the constructor as well lets Peek start on the first significant character.
  explicit Cursor(std::string_view s) : s_(s) { Skip(); }
  bool AtEnd() const { return pos_ >= s_.size(); }
  // At the end it returns '\0', which matches none of the tested characters, so every reading loop
  // stops there.
  char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
  void Next() {
    ++pos_;
    Skip();
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && IsSkipped(s_[pos_])) ++pos_;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Accumulates digits left to right, so "&H1F" gives 1 * 16 + 15 = 31. A digit of 8 or 9, or a
// letter, in octal gives digit >= radix and ends the reading. No sign is accepted in this form.
double ReadRadix(Cursor& c, int radix) {
  double v = 0;
  for (;;) {
    const char ch = c.Peek();
    int digit = -1;
    if (IsDigit(ch)) {
      digit = ch - '0';
    } else if (radix == 16 && ch >= 'a' && ch <= 'f') {
      digit = ch - 'a' + 10;
    } else if (radix == 16 && ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    }
    if (digit < 0 || digit >= radix) break;
    v = v * radix + digit;
    c.Next();
  }
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

double ToNumber(std::string_view text) {
  Cursor c(text);
  if (c.Peek() == '&') {
    c.Next();
    const char r = c.Peek();
    if (r == 'H' || r == 'h') {
      c.Next();
      return ReadRadix(c, 16);
    }
    if (r == 'O' || r == 'o') {
      c.Next();
      return ReadRadix(c, 8);
    }
    // "&" followed by anything other than H or O gives 0.
    return 0.0;
  }

  bool negative = false;
  if (c.Peek() == '+' || c.Peek() == '-') {
    negative = c.Peek() == '-';
    c.Next();
  }

  // Significant digits are kept up to a bound that still decides the correct
  // rounding; any later non-zero digit is remembered as one trailing "1".
  constexpr std::size_t kMaxDigits = 800;
  std::string digits;
  bool dropped_nonzero = false;
  std::int64_t exp10 = 0;  // value = digits x 10^exp10
  bool any_digit = false;
  bool seen_point = false;
  for (;;) {
    const char ch = c.Peek();
    if (IsDigit(ch)) {
      any_digit = true;
      // Leading zeros are not stored, but after the point they still lower exp10. So "0.05" keeps
      // the digits "5" with exp10 = -2.
      if (digits.empty() && ch == '0') {
        if (seen_point) --exp10;
      } else if (digits.size() < kMaxDigits) {
        digits.push_back(ch);
        if (seen_point) --exp10;
      } else {
        if (ch != '0') dropped_nonzero = true;
        if (!seen_point) ++exp10;
      }
      c.Next();
    } else if (ch == '.' && !seen_point) {
      seen_point = true;
      c.Next();
    } else {
      break;
    }
  }
  // A lone sign or "." gives 0, and so does an all-zero number such as "-000", which returns +0.
  if (!any_digit || digits.empty()) return 0.0;

  const char e = c.Peek();
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    c.Next();
    bool exp_negative = false;
    if (c.Peek() == '+' || c.Peek() == '-') {
      exp_negative = c.Peek() == '-';
      c.Next();
    }
    std::int64_t written = 0;
    while (IsDigit(c.Peek())) {
      // The exponent stops growing at 100000000 but its digits are still consumed, so a huge
      // exponent cannot overflow int64. The magnitude test below then rejects it.
      if (written < 100000000) written = written * 10 + (c.Peek() - '0');
      c.Next();
    }
    exp10 += exp_negative ? -written : written;
  }

  if (dropped_nonzero) {
    // The sticky "1" sits one place to the right of every kept digit, so lowering exp10 keeps the
    // value's scale and only nudges the rounding.
    digits.push_back('1');
    --exp10;
  }
  // Far outside the range of doubles either way: no need to ask the parser.
  const std::int64_t magnitude = exp10 + static_cast<std::int64_t>(digits.size());
  // magnitude is the decimal exponent just past the leading digit. For "12345e-3", the digits are
  // "12345" and exp10 = -3, giving 2.
  if (magnitude > 400 || magnitude < -400) return 0.0;

  // For example, "-1.25D2" gives digits "125" and exp10 = -2 + 2 = 0, so s = "125e0" and the
  // result is -125.
  std::string s = digits + "e" + std::to_string(exp10);
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0.0;
  return negative ? -v : v;
}

std::optional<double> ReadPlainDecimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes a minus but no plus, and it reads "inf" and "nan",
  // which are no plain decimals: only these characters may follow.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-5" is refused here, because once the plus is stripped from_chars would accept the minus.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // This filter keeps out "inf", "nan", hexadecimal and commas. Where the signs and the point may
  // appear is left to from_chars and the end-pointer test.
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return std::nullopt;
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end-pointer test rejects partly read text. For "1.5.2", from_chars stops at the second
  // ".".
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace chengheng
