/*
 * Checks the number-to-text and rounding helpers against tables of inputs with their exact
 * expected results. Each test walks its case array and streams the failing input into the message,
 * so a broken row names itself. GeneralText, RoundHalfEven, ToInt16, FormatByPattern,
 * FormatRounded and CountDecimals are checked separately and share no state. Together the tables
 * set where plain notation gives way to an exponent, which rounding rule each function uses, and
 * how clamped or out-of-range arguments behave.
 */
#include "numeric/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

// The cases fix the switch to exponent form. 0.0001 stays plain while 0.00001 does not. Fifteen
// integer digits stay plain, but sixteen take a mantissa cut to 15 significant digits
// (1234567890123456 becomes 1.23456789012346E+15). The 15-digit limit also hides the stored error
// of 0.1 + 0.2, and -0.0 loses its sign.
TEST(GeneralText, WritesFifteenSignificantDigits) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1.0 / 3, "0.333333333333333"},
      {NumericErrorValue, "1.79769313486231E+308"},
      {0.1 + 0.2, "0.3"},
      {-0.5, "-0.5"},
      {1E+15, "1E+15"},
      {0.0, "0"},
      {-0.0, "0"},
      {2.5, "2.5"},
      {-1.5E-07, "-1.5E-07"},
      {1E+100, "1E+100"},
      {100.0, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralText(c.x), c.text) << c.x;
}

// Exact ties go to the even digit (2.5 to 2, 0.125 to 0.12, 0.375 to 0.38). A decimal that looks
// like a tie but is stored below it rounds down.
TEST(RoundHalfEven, DecidesTiesOnTheStoredDouble) {
  const struct {
    double x;
    int n;
    double want;
  } cases[] = {
      {2.5, 0, 2.0},      {3.5, 0, 4.0},    {-2.5, 0, -2.0},   {0.125, 2, 0.12},
      {0.375, 2, 0.38},   {2.675, 2, 2.67},  // stored just below 2.675
      {1.005, 2, 1.0},                        // stored just below 1.005
      {3.14159265, 4, 3.1416},
      {0.30000000000001, 12, 0.3},
      {0.9999999999999, 12, 1.0},
      {123.456, 10, 123.456},  // already exact at n decimals: unchanged
      {1E+20, 2, 1E+20},
      {0.1, -3, 0.0},          // n below 0 counts as 0
      {9.995, 2, 9.99},        // stored below the tie
      {0.5, 0, 0.0},
      {1.5, 0, 2.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.x, c.n), c.want) << c.x << " at " << c.n;
  }
  // The result is the double nearest to the rounded decimal.
  EXPECT_EQ(RoundHalfEven(0.1 + 0.2, 10), 0.3);
  // The expected value is the literal 0.6666666667, so the function must return the double nearest
  // the rounded decimal, not a product of scaling.
  EXPECT_EQ(RoundHalfEven(2.0 / 3, 10), 0.6666666667);
}

// 32767.5 is a tie that rounds half-even to 32768, one past the top of the range, so it fails just
// as -40000 and NaN do.
TEST(ToInt16, RoundsHalfEvenAndFailsOutsideTheRange) {
  EXPECT_EQ(ToInt16(2.5), 2);
  EXPECT_EQ(ToInt16(3.5), 4);
  EXPECT_EQ(ToInt16(32767.4), 32767);
  EXPECT_EQ(ToInt16(-32768.0), -32768);
  EXPECT_FALSE(ToInt16(32767.5).has_value());
  EXPECT_FALSE(ToInt16(-40000.0).has_value());
  EXPECT_FALSE(ToInt16(std::nan("")).has_value());
}

// Unlike RoundHalfEven, these rows round half away from zero on the 15-digit text: -2.5 gives -3.
// A '0' forces a digit and a '#' adds one only when needed (12.3 under "0.00######" is 12.30). A
// mantissa that rounds to 10 is renormalised (9.96 gives 1.0E+001). Beyond 15 significant digits
// only zeros are written.
TEST(FormatByPattern, EveryPatternThePatternRulesCover) {
  const struct {
    double x;
    const char* pattern;
    const char* text;
  } cases[] = {
      {7, "000", "007"},
      {1234, "000", "1234"},
      {5, "#00", "05"},
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {2.675, "0.00", "2.68"},  // half away on the 15 digits, not on the double
      {0.5, "0.0", "0.5"},
      {0.05, "0.0", "0.1"},
      {-0.001, "0.00", "0.00"},
      {12.3, "0.00######", "12.30"},
      {12.3456789, "0.00######", "12.3456789"},
      {1.0 / 3, "0.000000#########", "0.333333333333333"},
      {2, "0.000000#########", "2.000000"},
      {0.1 + 0.2, "0.0#############", "0.3"},
      {2.5, "0.0#############", "2.5"},
      {1234.5, "0.000E+000", "1.235E+003"},
      {0, "0.000E+000", "0.000E+000"},
      {-0.000123, "0.00E+000", "-1.23E-004"},
      {9.96, "0.0E+000", "1.0E+001"},
      {1234.5, "0E+000", "1E+003"},
      {1.5, "0.0000##########E+000", "1.5000E+000"},
      {1.0 / 3, "0.000000000000000E+000", "3.333333333333330E-001"},
      {1E+20, "0.00", "100000000000000000000.00"},
      {0.0000001, "0.00000000000000", "0.00000010000000"},
      {999.9999, "0.00", "1000.00"},
      {12, "00", "12"},
      {3, "00", "03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatByPattern(c.x, c.pattern), c.text) << c.x << " " << c.pattern;
  }
}

// A single m or d writes no leading zero, mm and dd pad to two digits, and the Chinese characters
// pass through as literals.
TEST(FormatByPattern, DatePatterns) {
  const CivilDate d{2008, 3, 7};
  EXPECT_EQ(FormatByPattern(d, "yyyy年m月d日"), "2008年3月7日");
  EXPECT_EQ(FormatByPattern(d, "yyyy-mm-dd"), "2008-03-07");
  EXPECT_EQ(FormatByPattern(CivilDate{2026, 12, 16}, "yyyy年m月d日"), "2026年12月16日");
}

// Plain results keep d + 2 decimals, and trailing zeros are dropped (-2.5 at d = 0 stays -2.5).
// The mantissa form writes its exponent without a plus sign or padding.
TEST(FormatRounded, KeepsTwoMoreDecimalsOrRoundsTheMantissa) {
  const struct {
    double x;
    int d;
    const char* text;
  } cases[] = {
      {3.14159265, 2, "3.1416"},
      {0.000012345, 3, "1E-05"},
      {-1.5E-07, 2, "-1.5E-7"},
      {1.234567E+20, 3, "1.235E20"},
      {1.234567E+20, 20, "1.234567E20"},  // d clamped to 12
      {3.14159265, -3, "3.14"},           // d clamped to 0
      {9.99999E+20, 2, "10E20"},           // the mantissa may reach 10
      {0, 4, "0"},
      {-2.5, 0, "-2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRounded(c.x, c.d), c.text) << c.x << " " << c.d;
  // An infinite input gives the fixed text "00 Error" rather than a number.
  EXPECT_EQ(FormatRounded(std::numeric_limits<double>::infinity(), 2), "00 Error");
}

// Exponent forms count their mantissa decimals plus the negative exponent: 1.5E-07 gives 1 + 7 =
// 8, and a positive exponent gives 0.
TEST(CountDecimals, CountsWhatTheGeneralConversionWrites) {
  EXPECT_EQ(CountDecimals(12.345), 3);
  EXPECT_EQ(CountDecimals(1.5E-07), 8);
  EXPECT_EQ(CountDecimals(1.2E+20), 0);
  EXPECT_EQ(CountDecimals(100), 0);
  EXPECT_EQ(CountDecimals(0.000015), 6);
  EXPECT_EQ(CountDecimals(-0.25), 2);
}

}  // namespace
}  // namespace chengheng
