/*
 * Exercises the multivariate and combination fits from a table of numbers to coefficients. TableOf
 * loads rows into a Workspace, PrepareMultivariateData makes the named table, AssembleModelData
 * takes Y from column 1 and the selected, transformed regressors, and MultivariateFit solves for
 * the constant first, then one coefficient per regressor. The combination tests cover operator
 * texts, group values and the outcomes of RunCombinationFit. The last test requires
 * BuildNormalEquations to form every sum over the rows in order, bit for bit. All rows and columns
 * are counted from 1.
 */
#include "fitting/multivariate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fitting/combination.h"
#include "fitting/normal_equations.h"
#include "linalg/exact_linear_algebra.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

// Needs at least one row. The first row's width sets both column counts, and cell (r, c) of the
// vector goes to ValueMatrix(r + 1, c + 1).
Workspace TableOf(const std::vector<std::vector<double>>& rows) {
  Workspace ws;
  ws.RowCount = static_cast<int>(rows.size());
  ws.ValidColumnCount = static_cast<int>(rows[0].size());
  ws.MaxColumnCount = ws.ValidColumnCount;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      ws.ValueMatrix(static_cast<int>(r) + 1, static_cast<int>(c) + 1) = rows[r][c];
    }
  }
  return ws;
}

// Y, X1, X2 of the worked example: Y = 1 + 2 X1 + 3 X2 exactly.
Workspace WorkedExample() {
  // Each row checks out: for example 1 + 2·3 + 3·4 = 19 for the third. Y's mean is 83 / 5 = 16.6.
  return TableOf({{9, 1, 2}, {8, 2, 1}, {19, 3, 4}, {18, 4, 3}, {29, 5, 6}});
}

// Entry 0 is left unselected. With column 1 taken as Y, Selected(3) leaves two regressors.
ColumnChoices Selected(int count) {
  ColumnChoices c{};
  for (int i = 1; i <= count; ++i) c[static_cast<std::size_t>(i)].selected = true;
  return c;
}

TEST(Multivariate, WorkedExampleIsExact) {
  const MultivariateTable table = PrepareMultivariateData(WorkedExample());
  EXPECT_EQ(table.TableRows, 5);
  EXPECT_EQ(table.TableColumns, 3);
  EXPECT_EQ(table.TableNames[3], "X03");
  EXPECT_EQ(table.TableNames[4], "");

  MultivariateModel model;
  ASSERT_TRUE(AssembleModelData(table, 1, Selected(3), model));
  EXPECT_EQ(model.p, 2);
  // The second regressor comes from table column 3.
  EXPECT_EQ(model.ColumnMap[2], 3);

  std::vector<int> order;
  MultivariateCallbacks cb;
  // Records the index of each coefficient as it is reported, to check that they arrive constant
  // first.
  cb.coefficient = [&](int j, double) { order.push_back(j); };
  const MultivariateFitResult fit = MultivariateFit(model.m, model.p, model.Y, model.X, 0.15, cb);
  ASSERT_TRUE(fit.ok);
  EXPECT_EQ(fit.coefficients, (Vector{1, 2, 3}));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // Fitted values are indexed by row from 1, so [3] is the third row, whose Y is 19.
  EXPECT_EQ(fit.fitted[3], 19);
  EXPECT_EQ(fit.R, 1);
  EXPECT_EQ(fit.S, 0);
  EXPECT_EQ(fit.T, 1);
  EXPECT_EQ(fit.y_mean, 16.6);
}

TEST(Multivariate, FailuresAndTransforms) {
  // One observation: the normal matrix ((1, x), (x, x*x)) is singular.
  const MultivariateTable one = PrepareMultivariateData(TableOf({{3, 2}}));
  MultivariateModel model;
  ASSERT_TRUE(AssembleModelData(one, 1, Selected(2), model));
  EXPECT_FALSE(MultivariateFit(model.m, model.p, model.Y, model.X, 0.15).ok);

  // An X of 1E+160 overflows the cross products; the exact fit answers.
  const MultivariateTable big = PrepareMultivariateData(TableOf({{1, 1E+160}, {2, 3}, {3, 4}}));
  ASSERT_TRUE(AssembleModelData(big, 1, Selected(2), model));
  const MultivariateFitResult overflowed = MultivariateFit(model.m, model.p, model.Y, model.X, 0.15);
  // Here ok and mended are both expected true: the overflow is answered through the exact route
  // rather than reported as a failure.
  ASSERT_TRUE(overflowed.ok);
  EXPECT_TRUE(overflowed.mended);
  EXPECT_EQ(overflowed.coefficients, ExactLeastSquares(model.m, model.p, model.Y, model.X).x);

  // A transform that fails while assembling; and one that works (X^2).
  const MultivariateTable table = PrepareMultivariateData(TableOf({{1, 0}, {4, 1}, {9, 2}, {16, 3}}));
  ColumnChoices choices = Selected(2);
  choices[2].transform = 7;  // 1 / X on a column holding 0
  // The failure shows at assembly, before any fit is tried.
  EXPECT_FALSE(AssembleModelData(table, 1, choices, model));
  choices[2].transform = 1;  // X^2
  choices[1].transform = 0;
  const MultivariateTable squares = PrepareMultivariateData(TableOf({{1, 1}, {4, 2}, {9, 3}, {16, 4}}));
  ASSERT_TRUE(AssembleModelData(squares, 1, choices, model));
  const MultivariateFitResult fit = MultivariateFit(model.m, model.p, model.Y, model.X, 0.15);
  ASSERT_TRUE(fit.ok);
  // Y = X² on the squared column gives a constant of 0 and a slope of 1.
  EXPECT_EQ(fit.coefficients, (Vector{0, 1}));
}

TEST(Multivariate, EmptyWorkspaceIsRaisedToOneRowAndColumn) {
  Workspace ws;
  // An empty workspace still yields a 1 × 1 table.
  const MultivariateTable t = PrepareMultivariateData(ws);
  EXPECT_EQ(t.TableRows, 1);
  EXPECT_EQ(t.TableColumns, 1);
}

TEST(Combination, Operators) {
  EXPECT_EQ(ApplyOperator(6, 3, " * "), 18);
  EXPECT_EQ(ApplyOperator(6, 3, "2"), 2);
  EXPECT_EQ(ApplyOperator(6, 3, " + "), 9);
  EXPECT_EQ(ApplyOperator(6, 3, "4"), 3);
  // Texts outside the operator set, such as "-1" and "x", give 0 rather than an error.
  EXPECT_EQ(ApplyOperator(6, 3, "-1"), 0);
  EXPECT_EQ(ApplyOperator(6, 3, "x"), 0);
  // Division by zero and a product past the double range come back as numeric-error values.
  EXPECT_TRUE(IsNumericError(ApplyOperator(6, 0, " / ")));
  EXPECT_TRUE(IsNumericError(ApplyOperator(1E+200, 1E+200, " * ")));
}

TEST(Combination, GroupsApplyOperatorsTopToBottom) {
  const Workspace ws = TableOf({{2, 3, 4}});
  CombinationGroup g;
  // Each term is {column, transform}. op1 joins terms 1 and 2, and op2 joins that result with term
  // 3. Here (2 + 3) · 4 = 20.
  g.terms = {CombinationTerm{1, 0}, CombinationTerm{2, 0}, CombinationTerm{3, 0}};
  g.op1 = 3;  // +
  g.op2 = 1;  // *
  EXPECT_EQ(GroupValue(ws, 1, g), (2 + 3) * 4);
  g.op1 = 0;
  g.op2 = 2;  // U = term 1 / term 3; term 2 is not used
  g.terms[1] = CombinationTerm{1, 7};  // would be 1 / 2, but it is not computed
  EXPECT_EQ(GroupValue(ws, 1, g), 0.5);
  g.op1 = -1;  // typed text: set, but the term is taken as 0 and the operator gives 0
  g.op2 = 0;
  EXPECT_EQ(GroupValue(ws, 1, g), 0);
}

TEST(Combination, FitsAndItsFailures) {
  // Column 2 is twice column 1, and column 3 holds 0 in its first row. Both facts are used by the
  // failures below.
  const Workspace ws = TableOf({{1, 2, 0}, {2, 4, 1}, {3, 6, 2}, {5, 10, 3}});
  CombinationSetup setup;
  setup.y = {1, 0};
  // U = column 1 and Y = column 1, so the fit must be Y = 0 + 1·U exactly, with R = 1 and S = 0.
  setup.groups[0].terms[0] = {1, 0};
  setup.term_count = 1;
  CombinationResult r = RunCombinationFit(ws, setup, 0.15);
  ASSERT_EQ(r.outcome, CombinationOutcome::kSolved);
  EXPECT_EQ(r.coefficients[0], 0);
  EXPECT_EQ(r.coefficients[1], 1);
  EXPECT_EQ(r.R, 1);
  EXPECT_EQ(r.S, 0);
  EXPECT_EQ(r.T, 1);
  // A stop asked for ends the run before the fit.
  r = RunCombinationFit(ws, setup, 0.15, RunControl{{}, [] { return true; }});
  EXPECT_EQ(r.outcome, CombinationOutcome::kStopped);
  EXPECT_FALSE(r.constant_known);

  // V = twice U: proportional rows in the normal matrix.
  setup.term_count = 2;
  // V = column 2 = 2U, which makes the normal matrix singular.
  setup.groups[1].terms[0] = {2, 0};
  r = RunCombinationFit(ws, setup, 0.15);
  EXPECT_EQ(r.outcome, CombinationOutcome::kSingular);

  // Dividing by a column that holds 0.
  setup.term_count = 1;
  setup.groups[0].op2 = 2;
  // U = column 1 / column 3, and column 3 holds 0 in row 1, so assembly fails.
  setup.groups[0].terms[2] = {3, 0};
  r = RunCombinationFit(ws, setup, 0.15);
  EXPECT_EQ(r.outcome, CombinationOutcome::kAssembleFault);
}

}  // namespace
}  // namespace chengheng

#include "reports/regression_messages.h"

namespace chengheng {
namespace {

TEST(Combination, ExpressionTexts) {
  EXPECT_EQ(CombinationTermText({3, 16}), "Ln(X03)");
  EXPECT_EQ(CombinationTermText({12, 7}), "1 / X12");
  const std::array<std::string, 3> terms{"X01", "X02^2", "Ln(X03)"};
  // Parentheses appear only when both operators are in use. A blank operator whose flag is false
  // drops its term, as the next line shows.
  EXPECT_EQ(CombinationGroupText("U", terms, " * ", true, " / ", true), "U = ( X01 * X02^2 ) / Ln(X03)\r\n");
  EXPECT_EQ(CombinationGroupText("U", terms, "   ", false, " / ", true), "U = X01 / Ln(X03)\r\n");
  EXPECT_EQ(CombinationGroupText("V", terms, " + ", true, "   ", false), "V = X01 + X02^2\r\n");
  EXPECT_EQ(CombinationGroupText("W", terms, "   ", false, "   ", false), "W = X01\r\n");
}

TEST(BuildNormalEquations, EverySumTakesTheRowsInOrder) {
  // Values of mixed size and sign, so that a sum formed in another order
  // comes out as another double.
  auto value = [](int i, int j) { return std::ldexp(((i * 7 + j * 13) % 17) - 8.3, (i * j) % 23 - 11); };
  for (int p = 1; p <= 6; ++p) {
    const int m = 40;
    Vector y(m + 1, 0.0);
    // The extra row and column are needed because rows and regressors are indexed from 1.
    Matrix x(m + 1, p + 1);
    for (int i = 1; i <= m; ++i) {
      y[static_cast<std::size_t>(i)] = value(i, 0);
      for (int j = 1; j <= p; ++j) x(i, j) = value(i, j);
    }
    Vector b;
    Matrix n;
    ASSERT_TRUE(BuildNormalEquations(m, p, y, x, b, n));
    // Column 0 stands for the constant 1.
    auto column = [&](int i, int j) { return j == 0 ? 1.0 : x(i, j); };
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (int k = 0; k <= p; ++k) {
      double sy = 0;
      for (int i = 1; i <= m; ++i) sy += k == 0 ? y[static_cast<std::size_t>(i)] : y[static_cast<std::size_t>(i)] * column(i, k);
      // The normal system is indexed from 1, so the constant's sum sits at b[1] and regressor k's
      // at b[k + 1].
      EXPECT_EQ(bits(b[static_cast<std::size_t>(k) + 1]), bits(sy)) << p << " " << k;
      for (int l = 0; l <= p; ++l) {
        double s = 0;
        // Regressor products are taken with the lower column first, so n(k, l) and n(l, k) must be
        // the same double.
        for (int i = 1; i <= m; ++i) s += k == 0 || l == 0 ? column(i, k) * column(i, l) : x(i, std::min(k, l)) * x(i, std::max(k, l));
        // The constant's diagonal entry must be exactly the row count m.
        if (k == 0 && l == 0) s = m;
        EXPECT_EQ(bits(n(k + 1, l + 1)), bits(s)) << p << " " << k << " " << l;
      }
    }
  }
}

}  // namespace
}  // namespace chengheng
