#include "reports/equation_report.h"

#include <gtest/gtest.h>

#include <string>

#include "linalg/determinant.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

TEST(EquationReport, TemplateSystem) {
  Matrix a = Matrix::Square(3);
  const double rows[3][3] = {{1, 1, 1}, {1, 2, 3}, {1, 10, 100}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) a(i, j) = rows[i - 1][j - 1];
  }
  const Vector y{0, 5, 9, 122};
  std::string trace;
  CramerCallbacks callbacks;
  callbacks.progress = [&](int done, int total) { trace += std::to_string(done) + "/" + std::to_string(total) + " "; };
  callbacks.unknown_solved = [&](int k, double xk) { trace += "x" + std::to_string(k) + "=" + GeneralText(xk) + " "; };
  const EquationSolveResult r = SolveEquationSystem(3, y, a, callbacks);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(trace, "0/4 1/4 2/4 x1=2 3/4 x2=2 4/4 x3=1 ");
  EXPECT_EQ(r.solution.determinant, 81);
  EXPECT_EQ(r.text, "\r\n\r\nX1= 2 ；　X2= 2 ；　X3= 1 ；　");

  // A stop asked for after the second unknown ends the solve there.
  trace.clear();
  callbacks.stop = [&] { return trace.find("x2") != std::string::npos; };
  const EquationSolveResult stopped = SolveEquationSystem(3, y, a, callbacks);
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.solution.outcome, CramerOutcome::kStopped);
  EXPECT_EQ(trace, "0/4 1/4 2/4 x1=2 3/4 x2=2 ");
}

TEST(EquationReport, FailuresGiveTheErrorText) {
  const std::string error = "\r\n\r\n　　Error -- 除数为零或数据溢出，无法得到方程组的唯一解！！！";
  EXPECT_EQ(EquationErrorText(), error);

  Matrix equal_rows = Matrix::Square(2);
  equal_rows(1, 1) = equal_rows(2, 1) = 2;
  equal_rows(1, 2) = equal_rows(2, 2) = 3;
  const EquationSolveResult r1 = SolveEquationSystem(2, Vector{0, 1, 2}, equal_rows);
  EXPECT_FALSE(r1.ok);
  EXPECT_EQ(r1.solution.outcome, CramerOutcome::kEvidentlySingular);
  EXPECT_EQ(r1.text, error);

  // Not caught by the quick test (the zero A(2,1) ends the row search), but
  // the determinant is exactly 0.
  Matrix hidden = Matrix::Square(3);
  const double rows[3][3] = {{1, 2, 3}, {0, 1, 1}, {2, 4, 6}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) hidden(i, j) = rows[i - 1][j - 1];
  }
  const EquationSolveResult r2 = SolveEquationSystem(3, Vector{0, 1, 2, 3}, hidden);
  EXPECT_EQ(r2.solution.outcome, CramerOutcome::kZeroDeterminant);
  EXPECT_EQ(r2.text, error);

  // The expansion overflows, the exact solution is an ordinary double: it
  // is shown with the notice.
  Matrix huge = Matrix::Square(2);
  huge(1, 1) = huge(2, 2) = 1E+200;
  huge(1, 2) = 1;
  const EquationSolveResult r3 = SolveEquationSystem(2, Vector{0, 1, 1}, huge);
  EXPECT_TRUE(r3.ok);
  EXPECT_TRUE(r3.mended);
  EXPECT_EQ(r3.text, "\r\n\r\nX1= 1E-200 ；　X2= 1E-200 ；　\r\n" + std::string(kSolveRecomputedNotice));

  // The determinant underflows to 0, the exact solution (1E+400, 1) lies
  // beyond the double range: the error stays.
  Matrix tiny = Matrix::Square(2);
  tiny(1, 1) = tiny(2, 2) = 1E-200;
  const EquationSolveResult r4 = SolveEquationSystem(2, Vector{0, 1E+200, 1E-200}, tiny);
  EXPECT_FALSE(r4.ok);
  EXPECT_EQ(r4.text, error);
}

// Values whose result text (without line breaks) has exactly `length`
// characters: "Xk= 1 ；　" is 8 characters (9 from k = 10), and each further
// digit of a value adds one. As many unknowns as fit, then longer values.
Vector ValuesForLength(int length, int& n) {
  auto item = [](int k) { return k >= 10 ? 9 : 8; };
  n = 0;
  int base = 0;
  while (n < 24 && base + item(n + 1) <= length) base += item(++n);
  Vector x(static_cast<std::size_t>(n) + 1, 1.0);
  int missing = length - base;
  for (int k = 1; k <= n && missing > 0; ++k) {
    const int extra = missing < 14 ? missing : 14;  // at most 15 digits
    x[static_cast<std::size_t>(k)] = std::stod("1" + std::string(static_cast<std::size_t>(extra), '0'));
    missing -= extra;
  }
  return x;
}

TEST(EquationReport, LeadingLineBreaksByLength) {
  const struct {
    int length;
    std::string prefix;
  } cases[] = {{24, "\r\n\r\n"}, {97, "\r\n\r\n"}, {98, "\r\n"}, {199, "\r\n"}, {200, ""}, {260, ""}};
  for (const auto& c : cases) {
    int n = 0;
    const Vector x = ValuesForLength(c.length, n);
    const std::string text = EquationResultText(n, x);
    const std::string body = text.substr(c.prefix.size());
    ASSERT_EQ(CharCount(body), c.length) << c.length;
    EXPECT_EQ(text.substr(0, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(body.substr(0, 3), "X1=") << c.length;
  }
}

TEST(EquationReport, LargeSystemsMatchThePlainRoutines) {
  // Dense order 12: every unknown is the quotient of the plain numerator and
  // determinant.
  const int n = 12;
  Matrix a = Matrix::Square(n);
  Vector y(static_cast<std::size_t>(n) + 1);
  unsigned s = 12345;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      s = s * 1103515245u + 12345u;
      a(i, j) = static_cast<int>((s >> 16) % 19) - 9;
    }
    y[static_cast<std::size_t>(i)] = i * 0.5;
  }
  const EquationSolveResult r = SolveEquationSystem(n, y, a);
  ASSERT_TRUE(r.ok);
  const double d = Determinant(n, a);
  std::string want;
  for (int k = 1; k <= n; ++k) {
    want += "X" + std::to_string(k) + "= " + GeneralText(CramerNumerator(n, y, a, k) / d) + " ；　";
  }
  if (CharCount(want) < 200) want = "\r\n" + want;
  if (CharCount(want) < 100) want = "\r\n" + want;
  EXPECT_EQ(r.text, want);

  // Order 10, dense but for a last row with two non-zero entries: D is
  // cheaper by the plain expansion (about 160000 minors), the numerators of
  // columns 3..10 (three non-zero entries) by the table. The same figures
  // either way.
  const int m = 10;
  Matrix mixed = Matrix::Square(m);
  Vector ym(static_cast<std::size_t>(m) + 1);
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= m; ++j) {
      s = s * 1103515245u + 12345u;
      mixed(i, j) = (i == m && j > 2) ? 0 : static_cast<int>((s >> 16) % 19) - 9;
    }
    ym[static_cast<std::size_t>(i)] = 1.0 / i;
  }
  const EquationSolveResult rm = SolveEquationSystem(m, ym, mixed);
  ASSERT_TRUE(rm.ok);
  const double dm = Determinant(m, mixed);
  EXPECT_EQ(rm.solution.determinant, dm);
  for (int k = 1; k <= m; ++k) {
    EXPECT_EQ(rm.solution.x[static_cast<std::size_t>(k)], CramerNumerator(m, ym, mixed, k) / dm) << k;
  }

  // Diagonal order 24 solves at once.
  Matrix diag = Matrix::Square(24);
  Vector y24(25);
  for (int i = 1; i <= 24; ++i) {
    diag(i, i) = 2;
    y24[static_cast<std::size_t>(i)] = 2 * i;
  }
  const EquationSolveResult r24 = SolveEquationSystem(24, y24, diag);
  ASSERT_TRUE(r24.ok);
  EXPECT_TRUE(r24.text.starts_with("X1= 1 ；　X2= 2 ；　")) << r24.text;  // 209 characters: no line break
  EXPECT_TRUE(r24.text.ends_with("X24= 24 ；　"));
}

TEST(EquationReport, CellNormalisationAndFixedTexts) {
  const struct {
    const char* in;
    const char* out;
  } cells[] = {{"1.50", "1.5"}, {"", "0"}, {"abc", "0"}, {"12kg", "12"}, {" -3 ", "-3"}, {"1E999", "0"}, {"2.5E-7", "2.5E-07"}};
  for (const auto& c : cells) EXPECT_EQ(NormalizeEquationCell(c.in), c.out) << c.in;

  EXPECT_EQ(EquationHeaderText(1), "A * X1");
  EXPECT_EQ(EquationHeaderText(2), "﹢ B * X2");
  EXPECT_EQ(EquationHeaderText(24), "﹢ X * X24");
  EXPECT_EQ(EquationVariableLabel(7), "* X7");
  EXPECT_EQ(EquationOrderEntry(3), "03 项方程组");
  EXPECT_EQ(EquationOrderEntry(24), "24 项方程组");
}

}  // namespace
}  // namespace chengheng

namespace chengheng {
namespace {

// The shapes of a block pasted into the equation grid.
TEST(EquationReport, PastedBlocks) {
  using Kind = EquationPaste::Kind;
  struct Case {
    const char* text;
    Kind kind;
    int unknowns;
    std::size_t lines;
  };
  const Case cases[] = {
      {"5,1,1,1\r\n9,1,2,3\r\n122,1,10,100\r\n", Kind::kEquations, 3, 3},  // the companion's format
      {"5\t1\t1\t1\n9\t1\t2\t3\n", Kind::kEquations, 3, 2},                // from a spreadsheet, fewer lines
      {"5\t1\t1\t1\t\r\n\r\n9\t1\t2\t3\t\r\n", Kind::kEquations, 3, 2},    // trailing TABs, a blank line
      {" -1.5e3 , +2 , .5 \n", Kind::kEquations, 2, 1},                     // signs, exponents, blanks
      {"1,2\n3,4\n", Kind::kNotEquations, 0, 0},                           // two fields: a plain paste
      {"5\t=\t1\t* X1\t+\t1\t* X2\n", Kind::kNotEquations, 0, 0},          // copied from the grid itself
      {"5,1,1\n9,1\n", Kind::kNotEquations, 0, 0},                         // ragged
      {"5 1 1 1\n", Kind::kNotEquations, 0, 0},                            // blanks do not separate
      {"5,1,x\n", Kind::kNotEquations, 0, 0},
      {"1,2,3\n4,5,6\n7,8,9\n", Kind::kTooLong, 2, 3},
  };
  for (const Case& c : cases) {
    const EquationPaste p = ReadEquationPaste(c.text);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.unknowns, c.unknowns) << c.text;
    EXPECT_EQ(p.rows.size(), c.lines) << c.text;
  }
  EXPECT_EQ(ReadEquationPaste(" -1.5e3 , +2 , .5 ").rows[0][0], "-1.5e3");
  std::string wide = "1";
  for (int k = 1; k <= 25; ++k) wide += ",1";
  const EquationPaste too_wide = ReadEquationPaste(wide);
  EXPECT_EQ(too_wide.kind, Kind::kTooWide);
  EXPECT_EQ(EquationPasteRefusal(too_wide), "粘贴的数据每行有 26 个数：方程组最多 24 个未知数，每行至多 25 个数（Y 与 24 个系数）。");
  EXPECT_EQ(EquationPasteRefusal(ReadEquationPaste("1,2,3\n4,5,6\n7,8,9\n")),
            "粘贴了 3 行、每行 3 个数：方程组的方程不能多于未知数（2 个）。");
}

}  // namespace
}  // namespace chengheng
