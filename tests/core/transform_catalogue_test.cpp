#include "fitting/transform_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

constexpr double kErr = NumericErrorValue;

// The four texts of an entry hang together: the term is " * " or " / " and
// the bare term; "/" terms read "1 / ..." when bare; the formula is the
// coefficient letter before the term. Catches a slipped character in any one
// of the 140 texts without restating them.
TEST(TransformCatalogue, TextsAreConsistentAndDomainsOrdered) {
  FillTransformCatalogue();
  const TransformTable& cat = TransformCatalogue();
  std::set<std::string> names;
  for (int t = 0; t < TransformCount; ++t) {
    const TransformEntry& e = cat[static_cast<std::size_t>(t)];
    names.insert(e.TransformName);
    ASSERT_GE(e.TransformTerm.size(), 4u) << t;
    const std::string op = e.TransformTerm.substr(0, 3);
    const std::string rest = e.TransformTerm.substr(3);
    if (op == " * ") {
      EXPECT_EQ(e.TransformBareTerm, rest) << t;
    } else {
      EXPECT_EQ(op, " / ") << t;
      EXPECT_EQ(e.TransformBareTerm, "1 / " + rest) << t;
    }
    if (t != 0 && (t < 19 || t > 22)) {
      EXPECT_EQ(e.TransformFormula, "C" + e.TransformTerm) << t;
    }
    EXPECT_LE(e.DomainFrom, e.DomainTo) << t;
    EXPECT_EQ(&Transform(t), &e);
  }
  EXPECT_EQ(names.size(), 35u);

  EXPECT_EQ(cat[0].TransformName, "线性函数");
  EXPECT_EQ(cat[0].TransformFormula, "B * X");
  EXPECT_EQ(cat[19].TransformFormula, "(e^X - e^(-X))/2");
  EXPECT_EQ(cat[20].TransformFormula, "(e^X + e^(-X))/2");
  EXPECT_EQ(cat[21].TransformFormula, "Sinh(X) / Cosh(X)");
  EXPECT_EQ(cat[22].TransformFormula, "Cosh(X) / Sinh(X)");
  EXPECT_EQ(cat[22].TransformTerm, " * Coth(X)");
  EXPECT_EQ(cat[14].TransformName, "e次方函数");
  EXPECT_EQ(cat[34].TransformName, "反余割函数");
  EXPECT_EQ(cat[15].DomainTo, 693.078112991207);
  EXPECT_EQ(cat[14].DomainTo, 5.3915271014039E+110);
  EXPECT_EQ(cat[11].DomainFrom, 1E-300);
  EXPECT_EQ(cat[3].DomainFrom, -1.77827941003892E+75);

  // Which transforms refuse 0: the reciprocals, logarithms, Coth, Cot, Csc,
  // ArcSec and ArcCsc.
  std::vector<int> no_zero;
  for (int t = 0; t < TransformCount; ++t) {
    if (!cat[static_cast<std::size_t>(t)].ZeroAllowed) no_zero.push_back(t);
  }
  EXPECT_EQ(no_zero, (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 16, 18, 22, 26, 32, 33, 34}));

  EXPECT_EQ(&Transform(-1), &cat[0]);
  EXPECT_EQ(&Transform(35), &cat[0]);
  EXPECT_EQ(PretreatmentName(0), "\u3000\u3000\u3000\u3000");
  EXPECT_EQ(PretreatmentName(7), "取正奇数");
  EXPECT_EQ(PretreatmentName(8), "");
}

TEST(PretreatValue, RulesOfTheEightItems) {
  const struct {
    double x;
    int p;
    double want;
  } cases[] = {
      {-3.7, 0, -3.7}, {-3.7, 1, 3.7}, {-3.7, 2, -3},  {-3.7, 3, 3},
      {-5, 4, -4},     {7.9, 4, 6},    {-5.5, 6, 4},   {7, 6, 6},
      // odd: the even value below (toward zero) plus or minus one
      {4, 5, 5},       {5, 5, 5},      {3.5, 5, 3},    {-4, 5, -3},
      {-5, 5, -5},     {-4.5, 5, -5},  {0, 5, 1},
      // positive odd: never below 1
      {0, 7, 1},       {-6, 7, 7},     {0.4, 7, 1},    {2.5, 7, 3},
      // unknown items leave the value alone
      {-3.7, 8, -3.7}, {-3.7, -1, -3.7},
      {1E+300, 5, 1E+300},
  };
  for (const auto& c : cases) EXPECT_EQ(PretreatValue(c.x, c.p), c.want) << c.x << " p" << c.p;
  EXPECT_EQ(PretreatValue(std::numeric_limits<double>::infinity(), 1), kErr);
  EXPECT_EQ(PretreatValue(std::nan(""), 0), kErr);
}

TEST(TransformValue, EdgeCases) {
  const struct {
    double x;
    int t, p;
    double want;
  } exact[] = {
      {-8, 5, 0, -2},        // signed cube root
      {-8, 12, 0, -0.5},
      // v^(1/3) by the general power with the double 1/3, not a cube-root
      // routine (which gives 10)
      {1000, 5, 0, 9.9999999999999982},
      {-1000, 5, 0, -9.9999999999999982},
      {-4, 4, 0, kErr},      // square root of a negative value
      {-4, 4, 1, 2},         // ... unless pre-treated to |x|
      {-3.7, 0, 2, -3},      // t = 0 is the pre-treated value
      {4, 0, 5, 5},
      {-3.7, 40, 2, -3},     // so is any t outside 1..34
      {100, 18, 0, 1.9999999999999964},  // Ln / 2.30258509299405
      {1.1, 3, 0, 1.4641000000000004},   // (v*v)*(v*v), not v*v*v*v
      {1, 27, 0, kErr},      // ArcSin(1): division by zero
      {-1, 27, 0, kErr},
      {0, 28, 0, kErr},      // ArcCos(0): division by zero
      {0, 26, 0, kErr},      // 1 / tan(0)
      {0, 32, 0, kErr},
      {0, 7, 0, kErr},
      {0, 22, 0, kErr},      // Coth(0)
      {0.5, 33, 0, kErr},    // ArcSec inside -1..1
      {-0.5, 34, 0, kErr},
      {1, 33, 0, kErr},
      {-2, 6, 0, kErr},      // fourth root of a negative value
      {-2, 14, 0, kErr},     // v^e of a negative value
      {0, 16, 0, kErr},
      {-1, 18, 0, kErr},
      {0, 11, 0, kErr},
      // faults that a later step would hide: 1 / overflow, Atn(infinity),
      // an underflowed square before a division, e^v before the quotient
      {1E+300, 8, 0, kErr},
      {1E-300, 8, 0, kErr},
      {1E+300, 33, 0, kErr},
      {800, 21, 0, kErr},
      {1E+300, 15, 0, kErr},
      {5E-324, 7, 0, kErr},
      // underflow is no fault
      {1E-200, 1, 0, 0},
      {-1E+300, 15, 0, 0},
      {30, 23, 0, 0.5},
  };
  for (const auto& c : exact) {
    EXPECT_EQ(TransformValue(c.x, c.t, c.p), c.want) << c.x << " t" << c.t << " p" << c.p;
  }

  const struct {
    double x;
    int t;
    const char* text;
  } shown[] = {
      {-0.5, 28, "-60"},  // the negative angle, not 120
      {0.5, 28, "60"},
      {0.5, 27, "30"},
      // The fixed h = 1.5707963267949 lies 3.4E-15 above pi/2, which the
      // division by the degree factor turns into 2E-13.
      {2, 33, "60.0000000000002"},
      {-2, 33, "120"},
      {2, 34, "30"},
      {1, 30, "45.0000000000002"},
      {90, 25, "-2.61194216073562E+15"},  // large but finite
      {90, 31, "-2.61194216073562E+15"},
      {693.078112991207, 15, "1.00000000000049E+301"},  // the stored limits compute
      {693.078112991207, 21, "1"},
      {301, 17, "1E+301"},
      {5.3915271014039E+110, 14, "1.00000000000121E+301"},
  };
  for (const auto& c : shown) EXPECT_EQ(GeneralText(TransformValue(c.x, c.t, 0)), c.text) << c.x << " t" << c.t;
}

// Every transform under every pre-treatment over awkward values gives a
// finite number or NumericErrorValue, never a NaN or an infinity; and the
// domain rule reports finite values.
TEST(TransformValue, NoNaNOrInfinityEscapes) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> awkward = {
      0, -0.0, 1, -1, 0.5, -0.5, 2, -2, 90, -90, 180, 270, 360, -360, 720, 1E+300, -1E+300,
      1E-300, -1E-300, 5E-324, -5E-324, 1.7976931348623157E+308, -1.7976931348623157E+308,
      NumericErrorValue, 2.2250738585072014E-308, 693.078112991207, 710, -710, 301, 309,
      1E+16, 9.99999999999999E+300, 3.16227766016838E+150, 1E+155, inf, -inf, std::nan("")};
  for (int t = -1; t <= 35; ++t) {
    for (int p = -1; p <= 8; ++p) {
      for (double x : awkward) {
        const double r = TransformValue(x, t, p);
        EXPECT_TRUE(std::isfinite(r)) << x << " t" << t << " p" << p << " gave " << r;
      }
      std::vector<double> column{0};
      column.insert(column.end(), awkward.begin(), awkward.end());
      const DomainCheckResult res = CheckTransformDomain(column, static_cast<int>(awkward.size()), t, p);
      EXPECT_TRUE(std::isfinite(res.Value)) << "t" << t << " p" << p;
    }
  }
}

TEST(CheckTransformDomain, FirstFailingTestAndRow) {
  const struct {
    std::vector<double> column;  // rows 1..n
    int t, p;
    DomainFailure failure;
    int row;
    double value;
  } cases[] = {
      // 0 under the reciprocal fails the zero test, not the computation
      {{3, 0, 2}, 7, 0, DomainFailure::Zero, 2, 0},
      // -1 under the square root fails the range test and is never computed
      {{4, -1, 0}, 4, 0, DomainFailure::Range, 2, -1},
      {{-4, -9}, 4, 1, DomainFailure::None, 0, 0},
      // 1 lies inside ArcSin's domain but divides by zero
      {{0.5, 1}, 27, 0, DomainFailure::Computation, 2, 1},
      // the limits themselves are admissible
      {{693.078112991207, -1E+300}, 15, 0, DomainFailure::None, 0, 0},
      {{-360, 360}, 23, 0, DomainFailure::None, 0, 0},
      {{360.5}, 23, 0, DomainFailure::Range, 1, 360.5},
      // the tests see the pre-treated value: 360.5 becomes 360, 1.5 becomes 1
      {{360.5}, 23, 2, DomainFailure::None, 0, 0},
      {{1.5}, 27, 2, DomainFailure::Computation, 1, 1},
      {{0.4}, 7, 2, DomainFailure::Zero, 1, 0},
      {{-0.4}, 16, 2, DomainFailure::Range, 1, 0},  // Ln starts at 1E-300
      {{0.3, -0.9}, 18, 7, DomainFailure::None, 0, 0},
      // the first failing row ends the check
      {{2, 1E+300, 0}, 33, 0, DomainFailure::Computation, 2, 1E+300},
      {{}, 7, 0, DomainFailure::None, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<double> values{0};
    values.insert(values.end(), c.column.begin(), c.column.end());
    const int n = static_cast<int>(c.column.size());
    const DomainCheckResult res = CheckTransformDomain(values, n, c.t, c.p);
    EXPECT_EQ(res.Failure, c.failure) << "t" << c.t << " p" << c.p;
    EXPECT_EQ(res.Row, c.row) << "t" << c.t;
    EXPECT_EQ(res.Value, c.value) << "t" << c.t;

    Matrix m(n + 1, 4);
    for (int r = 1; r <= n; ++r) m(r, 3) = values[static_cast<std::size_t>(r)];
    const DomainCheckResult by_matrix = CheckTransformDomain(m, 3, n, c.t, c.p);
    EXPECT_EQ(by_matrix.Failure, c.failure);
    EXPECT_EQ(by_matrix.Row, c.row);
  }
  EXPECT_EQ(DomainFailureText(DomainFailure::Range), "超出范围错误");
  EXPECT_EQ(DomainFailureText(DomainFailure::Zero), "数值为零错误");
  EXPECT_EQ(DomainFailureText(DomainFailure::Computation), "计算溢出错误");
  EXPECT_EQ(DomainFailureText(DomainFailure::None), "");

  // A count beyond the list reads only what is there.
  const std::vector<double> short_list{0, 1, 2};
  EXPECT_EQ(CheckTransformDomain(short_list, 10, 7, 0).Failure, DomainFailure::None);
}

}  // namespace
}  // namespace chengheng
