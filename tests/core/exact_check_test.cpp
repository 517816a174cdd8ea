// Exact arithmetic on the doubles the program holds, and the keep-or-mend
// check of the prescribed figures against it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/one_variable.h"
#include "linalg/determinant.h"
#include "linalg/exact_linear_algebra.h"
#include "linalg/solve_check.h"
#include "numeric/numeric_error.h"
#include "reports/equation_report.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

// A system file of the equation command: one equation per line, Y first.
void LoadSystem(const std::string& name, int& n, Vector& y, Matrix& a) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (std::string f; std::getline(fields, f, ',');) row.push_back(std::stod(f));
    if (!row.empty()) rows.push_back(row);
  }
  n = static_cast<int>(rows.size());
  y.assign(static_cast<std::size_t>(n) + 1, 0.0);
  a = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    y[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r) - 1][0];
    for (int k = 1; k <= n; ++k) a(r, k) = rows[static_cast<std::size_t>(r) - 1][static_cast<std::size_t>(k)];
  }
}

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(ExactLinearAlgebra, QuotientsAreRoundedOnceToNearest) {
  // a·x = b of order 1 has x = b / a, which IEEE division rounds correctly:
  // ties to even, subnormal results, underflow to 0.
  const double cases[][2] = {{1, 3},       {2, 3},           {-7, 10},          {0x1p54 + 2, 2},
                             {0x1p54 + 6, 2}, {1e-310, 3},   {0x1p-1074, 2},    {0x1p-1074 * 3, 2},
                             {0.1, 0.3},   {-1e300, 1e-5},  {5, -0x1p-1000},   {1e-300, 1e300}};
  for (const auto& c : cases) {
    Matrix a = Matrix::Square(1);
    a(1, 1) = c[1];
    const ExactSolution s = ExactLinearSolve(1, a, Vector{0, c[0]});
    ASSERT_EQ(s.status, ExactStatus::kSolved) << c[0] << " / " << c[1];
    EXPECT_EQ(Bits(s.x[1]), Bits(c[0] / c[1])) << c[0] << " / " << c[1];
  }
  Matrix tiny = Matrix::Square(1);
  tiny(1, 1) = 0.5;
  EXPECT_EQ(ExactLinearSolve(1, tiny, Vector{0, 1e308}).status, ExactStatus::kOutOfRange);
  tiny(1, 1) = 0;
  EXPECT_EQ(ExactLinearSolve(1, tiny, Vector{0, 1}).status, ExactStatus::kSingular);
}

TEST(ExactLinearAlgebra, DeterminantsAndLeastSquares) {
  Matrix a = Matrix::Square(2);
  a(1, 1) = 0x1p-600;
  a(1, 2) = a(2, 1) = 1;
  a(2, 2) = 0x1p600;
  EXPECT_TRUE(ExactDeterminant(2, a).zero);
  a(2, 2) = 3;  // 3·2^-600 − 1
  const ExactDeterminantValue d = ExactDeterminant(2, a);
  EXPECT_FALSE(d.zero);
  EXPECT_EQ(d.value, -1.0);
  a(1, 1) = a(2, 2) = 1e200;
  EXPECT_TRUE(ExactDeterminant(2, a).out_of_range);

  // Y = 1 + 2·X1 + 3·X2 exactly.
  Matrix x(6, 3);
  const double x1[] = {1, 2, 3, 4, 5}, x2[] = {2, 1, 4, 3, 6};
  Vector y(6, 0.0);
  for (int i = 1; i <= 5; ++i) {
    x(i, 1) = x1[i - 1];
    x(i, 2) = x2[i - 1];
    y[static_cast<std::size_t>(i)] = 1 + 2 * x1[i - 1] + 3 * x2[i - 1];
  }
  const ExactSolution s = ExactLeastSquares(5, 2, y, x);
  ASSERT_EQ(s.status, ExactStatus::kSolved);
  EXPECT_EQ(s.x, (Vector{1, 2, 3}));
  for (int i = 1; i <= 5; ++i) x(i, 2) = 2 * x(i, 1);  // proportional columns
  EXPECT_EQ(ExactLeastSquares(5, 2, y, x).status, ExactStatus::kSingular);
}

TEST(KeepOrMend, TheRule) {
  EXPECT_TRUE(AgreesWithExact(1 + 1e-7, 1, 0));
  EXPECT_FALSE(AgreesWithExact(1 + 2e-6, 1, 0));
  EXPECT_TRUE(AgreesWithExact(-3e-12, 0, 1e-9));
  EXPECT_FALSE(AgreesWithExact(3e-9, 0, 1e-9));
  EXPECT_FALSE(AgreesWithExact(0.70183789519045992, 1, 1e-9));  // Wampler1's B0 by the expansion
}

TEST(KeepOrMend, SingularIntegerSystemTheExpansionMisses) {
  int n = 0;
  Vector y;
  Matrix a;
  LoadSystem("singular10.txt", n, y, a);  // row 10 = row 1 + row 2
  ASSERT_EQ(n, 10);
  ASSERT_FALSE(IsEvidentlySingular(n, a));
  ASSERT_NE(DeterminantByExpansion(n, a), 0);
  const EquationSolveResult r = SolveEquationSystem(n, y, a);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, EquationErrorText());
}

TEST(KeepOrMend, ScaledHilbertSystemGetsItsExactSolution) {
  int n = 0;
  Vector y;
  Matrix a;
  LoadSystem("hilbert9.txt", n, y, a);  // lcm(1..17)/(i+j-1), solution all 1
  ASSERT_EQ(n, 9);
  const EquationSolveResult r = SolveEquationSystem(n, y, a);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.mended);
  EXPECT_EQ(r.solution.x, (Vector{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(r.text.substr(r.text.size() - kSolveRecomputedNotice.size()), kSolveRecomputedNotice);
}

TEST(KeepOrMend, QuickTestVerdictIsCheckedToo) {
  // Rows whose ratios are equal as doubles though the rows are not exactly
  // proportional: the quick test calls the matrix singular, it is not.
  Matrix a = Matrix::Square(2);
  a(1, 1) = 7.0;
  a(1, 2) = 0.7142857142857143;
  a(2, 1) = 7.0000007;
  a(2, 2) = 0.7142857857142858;
  ASSERT_TRUE(IsEvidentlySingular(2, a));
  const EquationSolveResult r = SolveEquationSystem(2, Vector{0, 1, 2}, a);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.mended);
  const ExactSolution exact = ExactLinearSolve(2, a, Vector{0, 1, 2});
  EXPECT_EQ(r.solution.x, exact.x);
}

TEST(KeepOrMend, DeterminantOfASingularBlock) {
  Matrix a = Matrix::Square(3);
  const double rows[3][3] = {{0.1, 0.7, 1.3}, {0.2, 0.3, 0.9}, {0, 0, 0}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) a(i, j) = rows[i - 1][j - 1];
  }
  EXPECT_EQ(CheckDeterminant(3, a, 1e-17).value, 0);  // an expansion that missed the zero row
  EXPECT_TRUE(CheckDeterminant(3, a, 1e-17).mended);
  a(3, 3) = 1;
  const double d = Determinant3(a);
  EXPECT_FALSE(CheckDeterminant(3, a, d).mended);  // kept bit for bit
  EXPECT_EQ(Bits(CheckDeterminant(3, a, d).value), Bits(d));
  // An expansion that overflowed gets the exact value.
  const CheckedDeterminant overflowed = CheckDeterminant(3, a, NumericErrorValue);
  EXPECT_TRUE(overflowed.mended);
  EXPECT_EQ(Bits(overflowed.value), Bits(ExactDeterminant(3, a).value));
}

TEST(KeepOrMend, ConstantXFailsForEveryConstant) {
  // The mean of seven 3.3 is not 3.3 as a double, so the centred sums and
  // the normal equations of a constant column need not come out singular.
  for (const double c : {3.3, 2.0, 0.1, -7.77}) {
    Vector x(8, c), y{0, 1, 2, 4, 3, 5, 8, 6};
    EXPECT_FALSE(FitOneVariable(1, 0, 7, y, x, true, 0.15).ok) << c;
    EXPECT_FALSE(FitOneVariable(2, 1, 7, y, x, true, 0.15).ok) << c;
    EXPECT_FALSE(FitOneVariable(2, 0, 7, y, x, true, 0.15).ok) << c;
  }
}

}  // namespace
}  // namespace chengheng
