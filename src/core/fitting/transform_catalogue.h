#pragma once

#include <array>
#include <span>
#include <string>

#include "numeric/matrix.h"

namespace chengheng {

// One single-column transform of the multivariate and combination fits.
struct TransformEntry {
  std::string TransformName;      // the name in the windows' transform lists
  std::string TransformFormula;   // the term with its coefficient ("C * X^2")
  std::string TransformTerm;      // the term after a coefficient (" * X^2")
  std::string TransformBareTerm;  // the term alone ("X^2")
  double DomainFrom = 0;          // smallest admissible (pre-treated) value
  double DomainTo = 0;            // largest admissible value
  bool ZeroAllowed = true;        // whether the value 0 is admissible
};

inline constexpr int TransformCount = 35;

// The 35 transforms, indices 0..34 (list position = index). Filled on first
// use, read-only afterwards.
using TransformTable = std::array<TransformEntry, TransformCount>;
const TransformTable& TransformCatalogue();

// Makes sure the catalogue is filled (start-up calls it once; every accessor
// fills it on first use as well, so nothing else needs setting up).
void FillTransformCatalogue();

// Entry t of the catalogue; an index outside 0..34 gives entry 0, the
// identity, which is also what TransformValue applies for such an index.
const TransformEntry& Transform(int t);

// The value pre-treatments 0..7: none, absolute value, integer part, integer
// part of the absolute value, even, odd, positive even, positive odd.
inline constexpr int PretreatmentCount = 8;

// The item of the pre-treatment list at position p (0..7): four ideographic
// spaces for "none", then "取绝对值", "取整数", "取正整数", "取偶数", "取奇数",
// "取正偶数", "取正奇数". Empty outside 0..7.
std::string PretreatmentName(int p);

// x pre-treated by p (Fix = truncation toward zero):
//   0: x   1: |x|   2: Fix(x)   3: Fix(|x|)   4: 2*Fix(x/2)
//   5: e = 2*Fix(x/2); e - 1 when e > x, else e + 1
//   6: 2*Fix(|x|/2)
//   7: as 5 on |x|, a result below 1 becoming 1
//   any other p: x.
// NumericErrorValue when x is not finite.
double PretreatValue(double x, int p);

// Transform t (see the catalogue) of x pre-treated by p. t outside 1..34
// gives the pre-treated value itself. Constants: e = 2.71828182845905 (raised
// with the general power function), ln 10 = 2.30258509299405, degree factor
// 0.0174532925199433, h = 1.5707963267949; trigonometric arguments and
// inverse results are in degrees; cube roots are signed; the cotangent is
// 1 / tan. Any fault on the way (overflow of an intermediate, square root,
// fractional power or logarithm out of domain, division by zero) gives
// NumericErrorValue; no NaN or infinity is ever returned.
double TransformValue(double x, int t, int p);

// Which test of the domain rule a column failed first.
enum class DomainFailure {
  None,         // every row admissible
  Range,        // value below DomainFrom or above DomainTo: "超出范围错误"
  Zero,         // value 0 where ZeroAllowed is false: "数值为零错误"
  Computation,  // TransformValue gave NumericErrorValue: "计算溢出错误"
};

// The error word of a failure ("超出范围错误", "数值为零错误", "计算溢出错误";
// empty for None).
std::string DomainFailureText(DomainFailure f);

struct DomainCheckResult {
  DomainFailure Failure = DomainFailure::None;
  int Row = 0;       // the first failing row (1-based), 0 without failure
  double Value = 0;  // that row's value after pre-treatment
};

// The domain rule of a column for transform t under pre-treatment p: rows
// 1..n of values (element 0 unused) in order, v = PretreatValue(value, p);
// first the range test (the limits themselves are admissible), then the zero
// test, then the computation test TransformValue(v, t, p). The first failing
// row ends the check. Rows beyond the list are not read.
DomainCheckResult CheckTransformDomain(std::span<const double> values, int n, int t, int p);

// The same over column `column` of a value matrix, rows 1..n.
DomainCheckResult CheckTransformDomain(const Matrix& values, int column, int n, int t, int p);

}  // namespace chengheng
