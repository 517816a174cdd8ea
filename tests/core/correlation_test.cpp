#include "numeric/correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chengheng {
namespace {

// Lists used from 1, as the numeric routines take them.
Vector From1(std::initializer_list<double> values) {
  Vector v{0};
  v.insert(v.end(), values);
  return v;
}

// Columns 1, 2, 3 and 5 of the demonstration table.
const Vector kDemo1 = From1({0.2, 1.4, 2.4, 3.3, 4.4, 4.9, 6.6, 7.7, 8.8, 9.9});
const Vector kDemo2 = From1({41.988, 52.993, 65.787, 78.729, 81.983, 96.971, 105.783, 138.724, 146.359, 164.329});
const Vector kDemo3 = From1({0.56, -2.98, 4.12, -5.97, 6.73, -7.14, 7.61, -8.46, 8.94, -9.42});
const Vector kDemo5 = From1({4.32, 0.74, 0.35, 0.23, 0.19, 0.165, 0.134, 0.123, 0.117, 0.098});
// Far from 0 compared with their spread: the one-pass sum formula loses
// every digit here.
const Vector kOffset = From1({1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4, 1e9 + 5});
const Vector kOffsetY = From1({2, 4, 5, 4, 5});
// Ties in both lists.
const Vector kTiesA = From1({5, 7, 7, 9, 7, 1});
const Vector kTiesB = From1({1, 2, 2, 3, 5, 0});

TEST(Correlation, AgainstIndependentFigures) {
  // r, t and the two-sided p computed apart from this code, with 50-digit
  // arithmetic (the t test's p as the regularised incomplete beta function
  // I_{df/(df+t^2)}(df/2, 1/2)).
  const struct {
    const char* name;
    const Vector& x;
    const Vector& y;
    bool ranks;
    double r, t, p;
  } cases[] = {
      {"demo 1-2", kDemo1, kDemo2, false, 0.9896132120742225, 19.470877210810692, 5.0289772898557892e-8},
      {"demo 1-3", kDemo1, kDemo3, false, -0.091672149030253168, -0.26038440829008673, 0.80114392792831124},
      {"demo 2-5", kDemo2, kDemo5, false, -0.561826730199075, -1.9209144587484806, 0.090987125290731928},
      {"offset", kOffset, kOffsetY, false, 0.77459666924148338, 2.1213203435596426, 0.12402706265755463},
      {"ties", kTiesA, kTiesB, false, 0.71604076014927446, 2.0515208661082806, 0.10950105346308445},
      {"ties, ranks", kTiesA, kTiesB, true, 0.8316554899054915, 2.9953810596162373, 0.040124380009458814},
      {"demo 1-3, ranks", kDemo1, kDemo3, true, -0.15151515151515152, -0.43355498476206, 0.67606517599785377},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size()) - 1;
    const auto r = c.ranks ? PearsonCorrelation(n, AverageRanks(n, c.x), AverageRanks(n, c.y))
                           : PearsonCorrelation(n, c.x, c.y);
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_NEAR(*r, c.r, 1e-14) << c.name;
    const CorrelationTest test = TestCorrelation(*r, n);
    ASSERT_TRUE(test.t && test.p) << c.name;
    EXPECT_NEAR(*test.t / c.t, 1, 1e-12) << c.name;
    EXPECT_NEAR(*test.p / c.p, 1, 1e-9) << c.name;
  }
}

TEST(Correlation, AverageRanksShareTies) {
  EXPECT_EQ(AverageRanks(6, kTiesA), From1({2, 4, 4, 6, 4, 1}));
  EXPECT_EQ(AverageRanks(6, kTiesB), From1({2, 3.5, 3.5, 5, 6, 1}));
  EXPECT_EQ(AverageRanks(4, From1({3, 3, 3, 3})), From1({2.5, 2.5, 2.5, 2.5}));
  EXPECT_EQ(AverageRanks(1, From1({-7})), From1({1}));
}

TEST(Correlation, NoCoefficientRatherThanNaN) {
  // A constant column, also one whose centred sums do not come out as 0
  // (ten times 0.1 has a mean just below 0.1).
  const Vector tenths = From1({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
  EXPECT_FALSE(PearsonCorrelation(10, kDemo1, tenths));
  EXPECT_FALSE(PearsonCorrelation(10, tenths, kDemo1));
  EXPECT_TRUE(IsConstantColumn(10, tenths));
  EXPECT_FALSE(IsConstantColumn(10, kDemo1));
  // One row.
  EXPECT_FALSE(PearsonCorrelation(1, kDemo1, kDemo2));
  // Squares beyond the doubles.
  const Vector huge = From1({1e300, -1e300, 1e300});
  EXPECT_FALSE(PearsonCorrelation(3, huge, kDemo1));
}

TEST(Correlation, TestAtTheEdges) {
  // Two points: no degree of freedom, neither t nor p.
  const auto two = PearsonCorrelation(2, From1({1, 2}), From1({5, 3}));
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, -1);
  EXPECT_FALSE(TestCorrelation(*two, 2).t);
  EXPECT_FALSE(TestCorrelation(*two, 2).p);
  // |r| = 1, also when it falls short of 1 by rounding: no t, p = 0.
  for (const double r : {1.0, -1.0, 0.9999999999999999, -0.99999999999999989}) {
    const CorrelationTest test = TestCorrelation(r, 5);
    EXPECT_FALSE(test.t) << r;
    ASSERT_TRUE(test.p) << r;
    EXPECT_EQ(*test.p, 0) << r;
  }
  const CorrelationTest none = TestCorrelation(0, 7);
  EXPECT_EQ(*none.t, 0);
  EXPECT_EQ(*none.p, 1);
  // A perfectly proportional pair comes out as 1 (kept within -1..1).
  const auto line = PearsonCorrelation(4, From1({0.1, 0.2, 0.3, 0.4}), From1({0.3, 0.6, 0.9, 1.2}));
  ASSERT_TRUE(line);
  EXPECT_LE(std::fabs(*line), 1);
  EXPECT_NEAR(*line, 1, 1e-15);
}

}  // namespace
}  // namespace chengheng
