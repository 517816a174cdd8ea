/*
 * Checks the catalogue of forms and its evaluators. EvaluateFunction returns a FormValues whose
 * count says how many of slots 1 and 2 hold results; a fault gives count 0 and a numeric-error
 * marker in both slots. EvaluateFunctionAtPoints runs it over 1-based vectors, taking for each
 * point the branch nearer its Y. EvaluateFunctionFromTerms must give the same bits from columns
 * kept in a TermColumns built over X.
 */
#include "fitting/function_catalogue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fitting/term_columns.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

// Lookup is by exact name: entry 16's name without its space gives 29, the entry with an empty
// name.
TEST(FunctionCatalogue, NamesAndLookup) {
  const auto& t = FunctionCatalogue();
  EXPECT_EQ(t[0].FormulaText, " A ");
  EXPECT_EQ(t[16].FunctionName, "e^X 函数");
  EXPECT_EQ(t[28].FunctionName, "余切 Cot(x)");
  EXPECT_EQ(t[23].FormulaText, "C*(e^X-e^-X)/(e^X+e^-X)");
  EXPECT_EQ(t[4].ParameterLetters, "CD");
  EXPECT_EQ(t[10].DemoXTo, 100);
  EXPECT_TRUE(t[29].FunctionName.empty());
  EXPECT_EQ(FindFunctionIndex("线性函数"), 1);
  EXPECT_EQ(FindFunctionIndex("e^X函数"), 29);
  EXPECT_EQ(FindFunctionIndex("余切 Cot(x)"), 28);
}

// Form 2 at X = 2 with A = 1 and B = 3 gives 5 in mode 0 and 11 in mode 1, which adds B*X = 6.
// Form 0 stays at A = 7 in both modes. Form 10 gives two branches, 7 and -5 at X = 4 with A = 1
// and C = 3.
TEST(EvaluateFunction, Examples) {
  const struct {
    int i, mode;
    double x, a, b, c, d;
    int count;
    double slot1, slot2;
  } cases[] = {
      {11, 0, -8, 0, 0, 1, 0, 1, -2, 0},
      {10, 0, 4, 1, 0, 3, 0, 2, 7, -5},
      {20, 0, 100, 0, 0, 1, 0, 1, 1.9999999999999964, 0},
      {28, 0, 90, 0, 0, 1, 0, 1, 0, 0},
      {2, 1, 2, 1, 3, 1, 0, 1, 11, 0},
      {2, 0, 2, 1, 3, 1, 0, 1, 5, 0},
      {0, 1, 5, 7, 9, 9, 9, 1, 7, 0},
      {1, 0, 5, 7, 2, 9, 9, 1, 17, 0},
      {10, 0, 0, 1, 0, 3, 0, 2, 1, 1},
      {13, 1, 4, 1, 1, 2, 0.5, 2, 1 + 4 + 4 + 8, 1 + 4 - 4 + 8},
  };
  for (const auto& c : cases) {
    const FormValues v = EvaluateFunction(c.i, c.mode, c.x, c.a, c.b, c.c, c.d);
    EXPECT_EQ(v.count, c.count) << "form " << c.i;
    EXPECT_EQ(v.values[1], c.slot1) << "form " << c.i;
    if (c.count == 2) {
      EXPECT_EQ(v.values[2], c.slot2) << "form " << c.i;
    }
  }
  // At X = 90 form 27 gives a huge finite value, not a fault.
  const FormValues tan90 = EvaluateFunction(27, 0, 90, 0, 0, 1, 0);
  EXPECT_EQ(tan90.count, 1);
  EXPECT_NEAR(tan90.values[1], -2.6119E+15, 1E+11);
}

TEST(EvaluateFunction, FaultsGiveNoValue) {
  const struct {
    int i;
    double x;
  } cases[] = {{10, -1}, {5, 0}, {6, 0}, {18, 0}, {18, -1}, {20, 0}, {17, -2},
               {16, 800}, {23, 800}, {24, 0}, {29, 1}, {-1, 1}, {100, 1}, {2, 1E+200}};
  for (const auto& c : cases) {
    const FormValues v = EvaluateFunction(c.i, 0, c.x, 0, 0, 1, 1);
    EXPECT_EQ(v.count, 0) << "form " << c.i << " at " << c.x;
    EXPECT_TRUE(IsNumericError(v.values[1]));
    EXPECT_TRUE(IsNumericError(v.values[2]));
  }
}

// Point 1 (Y = -1.5) takes -2 and point 2 (Y = 3) takes 2. With bad_x, X = -1 faults and the call
// returns false, yet point 3 at X = 9 still gets 3, which is nearer its Y of 0.2 than -3 is.
TEST(EvaluateFunctionAtPoints, TakesTheNearerBranch) {
  // Form 10 with A = 0, C = 1: branches +2 and -2 at X = 4, 0 and 0 at X = 0.
  const Vector y{0, -1.5, 3, 0.2};
  const Vector x{0, 4, 4, 0};
  Vector fit;
  EXPECT_TRUE(EvaluateFunctionAtPoints(10, 0, 3, y, x, fit, 0, 0, 1, 0));
  EXPECT_EQ(fit, (Vector{0, -2, 2, 0}));

  const Vector bad_x{0, 4, -1, 9};
  EXPECT_FALSE(EvaluateFunctionAtPoints(10, 0, 3, y, bad_x, fit, 0, 0, 1, 0));
  EXPECT_EQ(fit[1], -2);
  EXPECT_TRUE(IsNumericError(fit[2]));
  EXPECT_EQ(fit[3], 3);  // later points are still evaluated
}

// Form 29 always faults, so this also requires the numeric-error marker itself to be finite.
TEST(EvaluateFunction, NoFormEverYieldsNanOrInfinity) {
  const double xs[] = {0, -0.0, 1, -1, 0.5, -8, 90, -90, 180, 360, 1E-300, -1E-300, 5E-324,
                       1E+300, -1E+300, 709, 710, -745, 1E+15};
  for (int i = 0; i <= 29; ++i) {
    for (int mode = 0; mode <= 1; ++mode) {
      for (double x : xs) {
        const FormValues v = EvaluateFunction(i, mode, x, 1E+300, -1E+300, 1E+300, 1E+300);
        const FormValues w = EvaluateFunction(i, mode, x, 1, 2, 3, 4);
        for (int s = 1; s <= 2; ++s) {
          ASSERT_TRUE(std::isfinite(v.values[static_cast<std::size_t>(s)])) << i << " " << x;
          ASSERT_TRUE(std::isfinite(w.values[static_cast<std::size_t>(s)])) << i << " " << x;
        }
      }
    }
  }
}

// The columns are built once per parameter set and used by forms 2 to 28 ascending and then
// descending, so results must not depend on which forms used them first. Comparing bit patterns
// makes -0.0 against 0.0 count as a difference.
TEST(EvaluateFunctionFromTerms, SameBitsAsEvaluatingPointByPoint) {
  // Points where steps fault (0, below 0, e^X out of range, huge squares),
  // a zero of either sign, a tie between the two branches (Y = A = 0) and
  // parameters whose products overflow.
  const std::vector<double> xs{0, 0, -0.0, 1, -1, 0.5, -8, 90, -90, 180, 1E-300, 5E-324,
                               1E+300, -1E+300, 709, 710, -745, 1E+15, 2.5, 4};
  std::vector<double> ys(xs.size());
  // Every third Y is 0, a tie between the branches when A = 0.
  for (std::size_t j = 1; j < ys.size(); ++j) ys[j] = j % 3 == 0 ? 0.0 : 1.5 * static_cast<double>(j) - 7;
  const int n = static_cast<int>(xs.size()) - 1;
  const double parameters[][4] = {{1, 2, 3, 4}, {0, -0.5, -2, 0.25}, {1E+300, -1E+300, 1E+300, 1E+300}};
  for (const auto& p : parameters) {
    // One set of columns for every form, taken up and down the catalogue,
    // as the report shares them.
    TermColumns terms(n, xs);
    for (const int order : {1, -1}) {
      for (int k = 2; k <= 28; ++k) {
        const int i = order > 0 ? k : 30 - k;
        for (int mode = 0; mode <= 1; ++mode) {
          Vector want;
          Vector got;
          EvaluateFunctionAtPoints(i, mode, n, ys, xs, want, p[0], p[1], p[2], p[3]);
          EvaluateFunctionFromTerms(i, mode, n, ys, xs, terms, got, p[0], p[1], p[2], p[3]);
          ASSERT_EQ(got.size(), want.size());
          for (std::size_t j = 1; j < want.size(); ++j) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[j]), std::bit_cast<std::uint64_t>(want[j]))
                << "form " << i << " mode " << mode << " X " << xs[j] << " A " << p[0];
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace chengheng
