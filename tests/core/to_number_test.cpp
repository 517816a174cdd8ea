/*
 * Tests two decimal readers: ToNumber reads the leading numeric part of any text and gives 0 when
 * nothing readable or finite comes out, while ReadPlainDecimal accepts a single whole decimal
 * number or returns no value. The tables fix how blanks, signs, exponent letters, radix prefixes
 * and overflow are handled. The last test checks that huge inputs and random byte strings always
 * give a finite result.
 */
#include "numeric/to_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>

namespace chengheng {
namespace {

// Per the table, blanks, tabs and newlines between characters are skipped, but a carriage return,
// comma or second point ends the number. D acts as an exponent letter, and an exponent without
// digits is dropped. Results outside the double range become 0.
TEST(ToNumber, ReadsTheNumericPrefix) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12kg", 12},      {"3.5.1", 3.5},   {"1 2 3", 123},  {",5", 0},
      {"abc", 0},        {"", 0},          {"&H1F", 31},    {"&h1f", 31},
      {"&O17", 15},      {"&Hzz", 0},      {"1,234", 1},    {"-2.5", -2.5},
      {"+7", 7},         {" - 4 . 5 ", -4.5}, {"\t1\n2", 12},  {"1E3", 1000},
      {"1e-2", 0.01},    {"2D2", 200},     {"2d+2", 200},   {"1E", 1},
      {"1E+", 1},        {".5", 0.5},      {"-.5", -0.5},   {"5.", 5},
      {"1E999", 0},      {"-1E999", 0},    {"1E-999", 0},   {"--5", 0},
      {"0.1", 0.1},      {"1.79769313486231E+308", 1.79769313486231E+308},
      {"\r5", 0},        {"１２", 0},     {"00012.50", 12.5},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  // The streamed text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(ToNumber(c.text), c.value) << '"' << c.text << '"';
}

// Blanks around the number are allowed, but inner blanks, commas, the D exponent, radix prefixes,
// inf, nan and out-of-range values give no value.
TEST(ReadPlainDecimal, TakesOneWholeDecimalNumberOnly) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"12", 12},     {" -2.5\t", -2.5}, {"+7", 7},        {".5", 0.5},     {"5.", 5},
      {"1E3", 1000},  {"1e-2", 0.01},   {"-1.5E+2", -150}, {"0", 0},
      {"", {}},       {"  ", {}},       {"12kg", {}},     {"1 2", {}},     {"1,5", {}},
      {"+-5", {}},    {"--5", {}},      {"1E", {}},       {"2D2", {}},     {"&H1F", {}},
      {"0x1F", {}},   {"inf", {}},      {"nan", {}},      {"1E999", {}},   {".", {}},
      {"1.2.3", {}},  {"１２", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPlainDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(ToNumber, AnyTextGivesAFiniteNumberQuickly) {
  // A megabyte of digits is read in linear time and still rounds correctly.
  std::string digits(1 << 20, '9');
  // 2^20 nines overflow, and overflow reads as 0 as in the table above.
  EXPECT_EQ(ToNumber(digits), 0);  // far beyond the range of doubles
  std::string small = "0." + std::string(1 << 20, '3');
  // Expects exactly the double nearest 1/3, so rounding must stay correct across a megabyte of
  // digits.
  EXPECT_EQ(ToNumber(small), 1.0 / 3);
  std::string exact = "1" + std::string(900, '0') + "e-900";
  // 900 zeros cancelled by e-900 must give exactly 1, so the digits and the exponent are combined
  // before rounding.
  EXPECT_EQ(ToNumber(exact), 1.0);

  // The fixed seed makes the random strings the same on every run.
  std::mt19937 rng(7);
  // The alphabet mixes number characters, prefix letters, blanks, separators and non-ASCII bytes.
  const std::string alphabet = "0123456789.+-eEdD&HhOo \t\n,x\x01\xff\xe4\xb8";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int len = static_cast<int>(rng() % 40);
    for (int k = 0; k < len; ++k) s.push_back(alphabet[rng() % alphabet.size()]);
    EXPECT_TRUE(std::isfinite(ToNumber(s))) << s;
  }
}

}  // namespace
}  // namespace chengheng
