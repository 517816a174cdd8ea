/*
 * Checks Decimal96 conversion from double, exact multiplication and division, quotient rounding
 * and range faults, reading results through ToText. Each operation returns an optional, and an
 * empty one marks a value outside the range. D unwraps FromDouble for inputs known to convert.
 */
#include "numeric/decimal96.h"

#include <gtest/gtest.h>

#include <limits>

namespace chengheng {
namespace {

// value() throws std::bad_optional_access on an empty optional, so a double outside the range
// fails the test here instead of yielding a value.
Decimal96 D(double x) { return Decimal96::FromDouble(x).value(); }

TEST(Decimal96, FromDoubleUsesFifteenDigits) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {1E-20, "0.00000000000000000001"},
      {-12.34, "-12.34"},
      {0, "0"},
      {1.0 / 3, "0.333333333333333"},
      {1E+28, "10000000000000000000000000000"},
      {123456789012345678.0, "123456789012346000"},
      {1E-30, "0"},  // beyond 28 decimals
  };
  // Only 15 significant digits are kept, so 123456789012345678 comes back as 123456789012346000.
  for (const auto& c : cases) EXPECT_EQ(D(c.x).ToText(), c.text) << c.x;
  // 1E+30 and -8E+28 both exceed the largest magnitude, 79228162514264337593543950335, so neither
  // converts.
  EXPECT_FALSE(Decimal96::FromDouble(1E+30).has_value());
  EXPECT_FALSE(Decimal96::FromDouble(-8E+28).has_value());
  EXPECT_FALSE(Decimal96::FromDouble(std::numeric_limits<double>::infinity()).has_value());
}

TEST(Decimal96, MultiplyAndDivideExactly) {
  const auto p = Decimal96::Multiply(D(0.1), D(3));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ToText(), "0.3");
  // The decimal product converts to exactly the double 0.3, unlike 0.1 * 3 in doubles.
  EXPECT_EQ(p->ToDouble(), 0.3);

  const struct {
    double a, b;
    const char* product;
    const char* quotient;
  } cases[] = {
      {1.5, -2, "-3", "-0.75"},
      {1, 3, "3", "0.3333333333333333333333333333"},
      {2, 3, "6", "0.6666666666666666666666666667"},
      {10, 4, "40", "2.5"},
      {0.07, 0.0001, "0.000007", "700"},
      {1E-15, 1E-15, "0", "1"},  // the product has more than 28 decimals
      {7E+14, 1E+14, "70000000000000000000000000000", "7"},
  };
  for (const auto& c : cases) {
    const auto m = Decimal96::Multiply(D(c.a), D(c.b));
    const auto q = Decimal96::Divide(D(c.a), D(c.b));
    ASSERT_TRUE(m && q) << c.a << " " << c.b;
    EXPECT_EQ(m->ToText(), c.product) << c.a << " * " << c.b;
    EXPECT_EQ(q->ToText(), c.quotient) << c.a << " / " << c.b;
  }
}

TEST(Decimal96, QuotientsFillTheMantissaAndRoundHalfEven) {
  // Expected values from exact rational arithmetic: the largest scale up to
  // 28 whose digits fit in 96 bits, rounded half to even.
  const struct {
    double a, b;
    const char* quotient;
  } cases[] = {
      {100, 3, "33.333333333333333333333333333"},
      {10, 3, "3.3333333333333333333333333333"},
      {1, 7, "0.1428571428571428571428571429"},
      {22, 7, "3.1428571428571428571428571429"},
      {123.456, -345.678, "-0.3571416173433079339732352073"},
      {1E+15, 7, "142857142857142.85714285714286"},
      {0.0001, 3, "0.0000333333333333333333333333"},
  };
  // For 100 / 3, scale 27 gives a mantissa of 29 threes, about 3.3E+28, which still fits. Scale 28
  // would need about 3.3E+29, so the quotient stops at 27 decimals.
  for (const auto& c : cases) {
    const auto q = Decimal96::Divide(D(c.a), D(c.b));
    ASSERT_TRUE(q) << c.a << " / " << c.b;
    EXPECT_EQ(q->ToText(), c.quotient) << c.a << " / " << c.b;
  }
  // A divisor wider than 96 bits once scaled takes the digit-by-digit way.
  const auto wide = Decimal96::FromParts(false, Decimal96::kMaxMantissa, 0);
  const auto tiny = Decimal96::FromParts(false, 1, 28);
  ASSERT_TRUE(wide && tiny);
  // The true quotient, about 1.3E-57, lies far below the smallest step 1E-28 and rounds to 0.
  const auto q = Decimal96::Divide(*tiny, *wide);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->ToText(), "0");
}

TEST(Decimal96, RangeFaults) {
  EXPECT_FALSE(Decimal96::Divide(D(1), D(0)).has_value());
  // 1E+15 * 1E+15 = 1E+30, which is beyond the largest value.
  EXPECT_FALSE(Decimal96::Multiply(D(1E+15), D(1E+15)).has_value());
  EXPECT_FALSE(Decimal96::Divide(D(1E+28), D(1E-10)).has_value());
  const auto max = Decimal96::FromParts(false, Decimal96::kMaxMantissa, 0);
  ASSERT_TRUE(max);
  EXPECT_EQ(max->ToText(), "79228162514264337593543950335");
  EXPECT_FALSE(Decimal96::FromParts(false, Decimal96::kMaxMantissa + 1, 0).has_value());
  EXPECT_FALSE(Decimal96::Multiply(*max, D(1.1)).has_value());
  // Rounding absorbs what does not fit: the scale drops instead.
  const auto half = Decimal96::Multiply(*max, D(0.5));
  ASSERT_TRUE(half);
  EXPECT_EQ(half->ToText(), "39614081257132168796771975168");  // .5 rounds to even
}

}  // namespace
}  // namespace chengheng
