/*
 * Checks FitOneVariable and RateParameters through exact fits, trigonometric, root and logarithmic
 * forms, one-point data, rejected inputs, overflow, and a sweep over awkward columns. Data vectors
 * are 1-based: element 0 is a placeholder and n, the point count, is the size minus 1. The
 * arguments run form, mode, n, Y, X, a flag for fitting the square root on two branches, and the
 * error baseline. A failed fit reports R = -2 with S, T and C at 0.
 */
#include "fitting/one_variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/matrix.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "awkward_columns.h"

namespace chengheng {
namespace {

// The rows fit 1 + 2X, 1 + 2X^2 and 1 + 2X + 3X^2, so each fit must be exact: R and T equal 1 and
// S equals 0. For example, X = 3 gives 1 + 18 = 19 in the second row.
TEST(FitOneVariable, ExactData) {
  const struct {
    int form, mode;
    Vector x, y;
    FitParameters want;
  } cases[] = {
      {1, 1, {0, 1, 2, 3}, {0, 3, 5, 7}, {1, 2, 0, 0}},
      {2, 0, {0, 1, 2, 3}, {0, 3, 9, 19}, {1, 0, 2, 0}},
      {2, 1, {0, 1, 2, 3, 4}, {0, 6, 17, 34, 57}, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size()) - 1;
    const OneVariableFit f = FitOneVariable(c.form, c.mode, n, c.y, c.x, true, 0.15);
    ASSERT_TRUE(f.ok) << c.form;
    EXPECT_EQ(f.params.A, c.want.A) << c.form;
    EXPECT_EQ(f.params.B, c.want.B) << c.form;
    EXPECT_EQ(f.params.C, c.want.C) << c.form;
    EXPECT_EQ(f.quality.R, 1) << c.form;
    EXPECT_EQ(f.quality.S, 0) << c.form;
    EXPECT_EQ(f.quality.T, 1) << c.form;
  }
}

// X is in degrees: sin 30 = 0.5 gives 1 + 1 = 2, and sin 90 = 1 gives 3.
TEST(FitOneVariable, SineInDegrees) {
  const Vector x{0, 0, 30, 90};
  const Vector y{0, 1, 2, 3};  // 1 + 2 sin X
  const OneVariableFit f = FitOneVariable(25, 0, 3, y, x, true, 0.15);
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.params.A, 1, 1E-12);
  EXPECT_NEAR(f.params.C, 2, 1E-12);
}

// With one point, each listed form fits the constant A equal to that point's Y, with R = 1.
TEST(FitOneVariable, OnePointAndFailures) {
  const Vector one_x{0, 0};
  const Vector one_y{0, 5};
  for (int form : {0, 5, 18, 28, 40}) {
    const OneVariableFit f = FitOneVariable(form, 1, 1, one_y, one_x, true, 0.15);
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.params.A, 5);
    EXPECT_EQ(f.quality.R, 1);
  }
  const struct {
    int form, mode;
    Vector x, y;
  } failures[] = {
      {1, 1, {0, 2, 2, 2}, {0, 1, 2, 3}},        // all X equal
      {7, 1, {0, 1, 2}, {0, 1, 2}},              // too few points
      {5, 0, {0, 1, 0, 2}, {0, 1, 2, 3}},        // X = 0 in a reciprocal
      {17, 0, {0, 1, -2, 3}, {0, 1, 2, 3}},      // negative X under X^e
      {18, 0, {0, 1, 0, 3}, {0, 1, 2, 3}},       // logarithm of 0
      {2, 1, {0, 3, 3, 3}, {0, 1, 2, 3}},        // singular normal equations
      {30, 0, {0, 1, 2, 3}, {0, 1, 2, 3}},       // no such form
      {2, 0, {0, 1E+160, 2, 3}, {0, 1, 2, 3}},   // the sums overflow
  };
  for (const auto& c : failures) {
    const int n = static_cast<int>(c.x.size()) - 1;
    const OneVariableFit f = FitOneVariable(c.form, c.mode, n, c.y, c.x, true, 0.15);
    EXPECT_FALSE(f.ok) << c.form;
    EXPECT_EQ(f.quality.R, -2);
    EXPECT_EQ(f.quality.S, 0);
    EXPECT_EQ(f.quality.T, 0);
    EXPECT_EQ(f.params.C, 0);
  }
  const Vector empty{0};
  // With no points at all, the fit fails.
  EXPECT_FALSE(FitOneVariable(2, 0, 0, empty, empty, true, 0.15).ok);
}

// The mean of 1E+160, -1E+160 and 3 is 1, and it is known before the squared deviations (about
// 1E+320) overflow.
TEST(FitOneVariable, FailedHorizontalLineKeepsItsMean) {
  // The squares of the deviations overflow after the mean (1) is known.
  const Vector y{0, 1E+160, -1E+160, 3};
  const Vector x{0, 1, 2, 3};
  const OneVariableFit line = FitOneVariable(0, 0, 3, y, x, true, 0.15);
  EXPECT_FALSE(line.ok);
  EXPECT_EQ(line.params.A, 1);
  EXPECT_EQ(line.quality.R, -2);
  // The sum itself overflows: no mean to keep.
  const Vector huge{0, 1E+308, 1E+308, 3};
  EXPECT_EQ(FitOneVariable(0, 0, 3, huge, x, true, 0.15).params.A, 0);
}

// A negative X takes a real cube root: cbrt(-8) = -2 gives 1 - 4 = -3.
TEST(FitOneVariable, CubeRootOfNegativeX) {
  const Vector x{0, -8, -1, 1, 8, 27};
  const Vector y{0, -3, -1, 3, 5, 7};  // 1 + 2 * cbrt(X)
  const OneVariableFit f = FitOneVariable(11, 0, 5, y, x, true, 0.15);
  ASSERT_TRUE(f.ok);
  EXPECT_NEAR(f.params.A, 1, 1E-12);
  EXPECT_NEAR(f.params.C, 2, 1E-12);
  EXPECT_EQ(f.quality.R, 1);
}

// Odd j lies on the minus branch and even j on the plus branch. Only the split fit reaches R = 1.
TEST(FitOneVariable, SquareRootBranches) {
  // Y = 10 +- 2 sqrt(X): points below the mean of the first eight Y values are
  // fitted on the - branch.
  Vector x{0}, y{0};
  for (int j = 1; j <= 10; ++j) {
    x.push_back(j * j);
    y.push_back(j % 2 == 0 ? 10 + 2 * j : 10 - 2 * j);
  }
  const OneVariableFit split = FitOneVariable(10, 0, 10, y, x, true, 0.15);
  ASSERT_TRUE(split.ok);
  EXPECT_NEAR(split.params.A, 10, 1E-9);
  EXPECT_NEAR(split.params.C, 2, 1E-9);
  EXPECT_EQ(split.quality.R, 1);
  const OneVariableFit unsplit = FitOneVariable(10, 0, 10, y, x, false, 0.15);
  ASSERT_TRUE(unsplit.ok);
  EXPECT_LT(unsplit.quality.R, 1);
}

// Rating the mean line of Y = 1, 2, 3 gives deviations -1, 0 and 1. So S is sqrt(2 / 2) = 1. The
// exact line Y = X rates R = 1 and T = 1. Rating with n = 0 fails, sets R to -2 and leaves T as it
// was.
TEST(FitOneVariable, HorizontalLineAgainstRatedParameters) {
  const Vector x{0, 1, 2, 3};
  const Vector y{0, 1, 2, 3};
  const OneVariableFit f = FitOneVariable(0, 1, 3, y, x, true, 0.5);
  EXPECT_TRUE(f.ok);
  EXPECT_EQ(f.params.A, 2);
  EXPECT_EQ(f.quality.R, 0.7);
  FitQuality q;
  EXPECT_TRUE(RateParameters(0, 1, 3, y, x, FitParameters{2, 0, 0, 0}, 0.5, q));
  EXPECT_EQ(q.R, 0);
  EXPECT_EQ(q.S, 1);  // m = 0: d = 2, SSE = 2
  EXPECT_TRUE(RateParameters(1, 1, 3, y, x, FitParameters{0, 1, 0, 0}, 0.5, q));
  EXPECT_EQ(q.R, 1);
  EXPECT_EQ(q.T, 1);
  FitQuality untouched{9, 9, 9};
  const Vector empty{0};
  EXPECT_FALSE(RateParameters(1, 1, 0, empty, empty, FitParameters{}, 0.5, untouched));
  EXPECT_EQ(untouched.R, -2);
  EXPECT_EQ(untouched.T, 9);
}

// Every pair of awkward columns, every form from 0 to 28, both modes, and n of 1, 2 and 4 must
// give finite parameters and quality figures. Rating the returned parameters must also stay
// finite.
TEST(FitOneVariable, EveryFormAndModeOnAwkwardColumnsStaysFinite) {
  const std::vector<Vector>& columns = testing::AwkwardColumns();
  for (const Vector& x : columns) {
    for (const Vector& y : columns) {
      for (int form = 0; form <= 28; ++form) {
        for (int mode = 0; mode <= 1; ++mode) {
          for (int n : {1, 2, 4}) {
            const OneVariableFit f = FitOneVariable(form, mode, n, y, x, true, 0.15);
            const double figures[] = {f.params.A, f.params.B, f.params.C, f.params.D,
                                      f.quality.R, f.quality.S, f.quality.T};
            for (double v : figures) ASSERT_TRUE(std::isfinite(v)) << form << " " << mode;
            FitQuality q;
            RateParameters(form, mode, n, y, x, f.params, 0.15, q);
            ASSERT_TRUE(std::isfinite(q.R) && std::isfinite(q.S) && std::isfinite(q.T));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace chengheng
