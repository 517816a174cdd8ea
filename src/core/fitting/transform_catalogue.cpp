/*
 * Holds the 35-entry table of single-column transforms with their formula texts and admissible
 * value ranges, and computes a transform of one value after one of eight pre-treatments.
 * PretreatValue and TransformValue both reject non-finite input. TransformValue passes every
 * intermediate through a FaultTracker, so any non-finite step, even one a later step would hide,
 * yields NumericErrorValue. CheckTransformDomain walks rows 1..n of a list or a matrix column and,
 * through CheckDomain, reports the first row that fails the range, zero or computation test.
 */
#include "fitting/transform_catalogue.h"

#include <cmath>

#include "fitting/fault_tracker.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

constexpr double kWide = 9.99999999999999E+300;
constexpr double kSquareLimit = 3.16227766016838E+150;
constexpr double kCubeLimit = 2.15443469003136E+100;
constexpr double kFourthLimit = 1.77827941003892E+75;
constexpr double kExpLimit = 693.078112991207;

// Rows are in index order 0..34, and that index is what TransformValue switches on. Each row gives
// the name, formula, term after a coefficient, bare term, lowest and highest admissible value, and
// whether 0 is admissible.
TransformTable BuildCatalogue() {
  return TransformTable{{
      {"线性函数", "B * X", " * X", "X", -kWide, kWide, true},
      {"平方函数", "C * X^2", " * X^2", "X^2", -kSquareLimit, kSquareLimit, true},
      {"立方函数", "C * X^3", " * X^3", "X^3", -kCubeLimit, kCubeLimit, true},
      {"四方函数", "C * X^4", " * X^4", "X^4", -kFourthLimit, kFourthLimit, true},
      {"开平方函数", "C * X^(1/2)", " * X^(1/2)", "X^(1/2)", 0, kWide, true},
      {"开立方函数", "C * X^(1/3)", " * X^(1/3)", "X^(1/3)", -kWide, kWide, true},
      {"开四方函数", "C * X^(1/4)", " * X^(1/4)", "X^(1/4)", 0, kWide, true},
      {"倒数函数", "C / X", " / X", "1 / X", -kWide, kWide, false},
      {"倒平方函数", "C / X^2", " / X^2", "1 / X^2", -kSquareLimit, kSquareLimit, false},
      {"倒立方函数", "C / X^3", " / X^3", "1 / X^3", -kCubeLimit, kCubeLimit, false},
      {"倒四方函数", "C / X^4", " / X^4", "1 / X^4", -kFourthLimit, kFourthLimit, false},
      {"倒开平方函数", "C / X^(1/2)", " / X^(1/2)", "1 / X^(1/2)", 1E-300, kWide, false},
      {"倒开立方函数", "C / X^(1/3)", " / X^(1/3)", "1 / X^(1/3)", -kWide, kWide, false},
      {"倒开四方函数", "C / X^(1/4)", " / X^(1/4)", "1 / X^(1/4)", 1E-300, kWide, false},
      {"e次方函数", "C * X^e", " * X^e", "X^e", 0, 5.3915271014039E+110, true},
      {"e指数函数", "C * e^X", " * e^X", "e^X", -kWide, kExpLimit, true},
      {"自然对数", "C * Ln(X)", " * Ln(X)", "Ln(X)", 1E-300, kWide, false},
      {"10指数函数", "C * 10^X", " * 10^X", "10^X", -kWide, 301, true},
      {"常用对数", "C * Lg(X)", " * Lg(X)", "Lg(X)", 1E-300, kWide, false},
      {"双曲正弦", "(e^X - e^(-X))/2", " * Sinh(X)", "Sinh(X)", -kExpLimit, kExpLimit, true},
      {"双曲余弦", "(e^X + e^(-X))/2", " * Cosh(X)", "Cosh(X)", -kExpLimit, kExpLimit, true},
      {"双曲正切", "Sinh(X) / Cosh(X)", " * Tanh(X)", "Tanh(X)", -kExpLimit, kExpLimit, true},
      {"双曲余切", "Cosh(X) / Sinh(X)", " * Coth(X)", "Coth(X)", -kExpLimit, kExpLimit, false},
      {"正弦函数", "C * Sin(X)", " * Sin(X)", "Sin(X)", -360, 360, true},
      {"余弦函数", "C * Cos(X)", " * Cos(X)", "Cos(X)", -360, 360, true},
      {"正切函数", "C * Tan(X)", " * Tan(X)", "Tan(X)", -360, 360, true},
      {"余切函数", "C * Cot(X)", " * Cot(X)", "Cot(X)", -360, 360, false},
      {"反正弦函数", "C * ArcSin(X)", " * ArcSin(X)", "ArcSin(X)", -1, 1, true},
      {"反余弦函数", "C * ArcCos(X)", " * ArcCos(X)", "ArcCos(X)", -1, 1, true},
      {"反正切函数", "C * ArcTan(X)", " * ArcTan(X)", "ArcTan(X)", -kWide, kWide, true},
      {"反余切函数", "C * ArcCot(X)", " * ArcCot(X)", "ArcCot(X)", -kWide, kWide, true},
      {"正割函数", "C / Cos(X)", " / Cos(X)", "1 / Cos(X)", -360, 360, true},
      {"余割函数", "C / Sin(X)", " / Sin(X)", "1 / Sin(X)", -360, 360, false},
      {"反正割函数", "C * ArcSec(X)", " * ArcSec(X)", "ArcSec(X)", -kWide, kWide, false},
      {"反余割函数", "C * ArcCsc(X)", " * ArcCsc(X)", "ArcCsc(X)", -kWide, kWide, false},
  }};
}

// Returns the sign of v as -1, 0 or 1; NaN gives 0 because both comparisons fail.
double Sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// The pre-treatment of a finite x.
double Pretreat(double x, int p) {
  // Examples: case 4 maps -5 to 2*trunc(-2.5) = -4. Case 5 maps 3.4 to 3 (e = 2 is not above x, so
  // e + 1) and -3.4 to -3 (e = -2 lies above x, so e - 1). Case 7 maps 0.3 to 1, since e = 0 gives
  // r = 1.
  switch (p) {
    case 1: return std::fabs(x);
    case 2: return std::trunc(x);
    case 3: return std::trunc(std::fabs(x));
    case 4: return 2 * std::trunc(x / 2);
    case 5: {
      const double e = 2 * std::trunc(x / 2);
      return e > x ? e - 1 : e + 1;
    }
    case 6: return 2 * std::trunc(std::fabs(x) / 2);
    case 7: {
      const double a = std::fabs(x);
      const double e = 2 * std::trunc(a / 2);
      const double r = e > a ? e - 1 : e + 1;
      return r < 1 ? 1 : r;
    }
    default: return x;
  }
}

}  // namespace

const TransformTable& TransformCatalogue() {
  // A function-local static is built once, on the first call, and shared by every later call.
  static const TransformTable table = BuildCatalogue();
  return table;
}

void FillTransformCatalogue() { (void)TransformCatalogue(); }

const TransformEntry& Transform(int t) {
  const TransformTable& table = TransformCatalogue();
  // Any index outside 0..34 falls back to entry 0, the identity.
  if (t < 0 || t >= TransformCount) t = 0;
  return table[static_cast<std::size_t>(t)];
}

std::string PretreatmentName(int p) {
  static const char* const kNames[PretreatmentCount] = {
      "\u3000\u3000\u3000\u3000", "取绝对值", "取整数", "取正整数",
      "取偶数", "取奇数", "取正偶数", "取正奇数"};
  // Outside 0..7 the name is empty.
  if (p < 0 || p >= PretreatmentCount) return {};
  return kNames[p];
}

double PretreatValue(double x, int p) {
  // Non-finite input becomes the error value before any pre-treatment is applied.
  if (!std::isfinite(x)) return NumericErrorValue;
  return FiniteOrError(Pretreat(x, p));
}

double TransformValue(double x, int t, int p) {
  if (!std::isfinite(x)) return NumericErrorValue;
  const double v = Pretreat(x, p);
  // Outside 1..34, including t = 0, only the pre-treatment applies.
  if (t < 1 || t > 34) return FiniteOrError(v);

  // Every intermediate goes through f, so that a fault hidden by a later step
  // (1 / overflow = 0, Atn of an infinite quotient) still counts.
  FaultTracker f;
  auto exp_e = [&](double a) { return f(std::pow(kE, a)); };
  double r = 0;
  switch (t) {
    // Cases whose last operation is not wrapped, such as this square, are still checked by the
    // f(r) after the switch.
    case 1: r = v * v; break;
    case 2: r = f(v * v) * v; break;
    // The fourth power is the tracked square multiplied by itself.
    case 3: r = f(v * v) * f(v * v); break;
    case 4: r = std::sqrt(v); break;
    case 5: r = SignedCubeRoot(v); break;
    case 6: r = std::pow(v, 0.25); break;
    case 7: r = 1 / v; break;
    case 8: r = 1 / f(v * v); break;
    case 9: r = 1 / f(f(v * v) * v); break;
    case 10: r = 1 / f(f(v * v) * f(v * v)); break;
    case 11: r = 1 / f(std::sqrt(v)); break;
    case 12: r = 1 / f(SignedCubeRoot(v)); break;
    case 13: r = 1 / f(std::pow(v, 0.25)); break;
    case 14: r = std::pow(v, kE); break;
    case 15: r = exp_e(v); break;
    case 16: r = std::log(v); break;
    case 17: r = std::pow(10.0, v); break;
    case 18: r = f(std::log(v)) / kLn10; break;
    case 19: r = f(exp_e(v) - exp_e(-v)) / 2; break;
    case 20: r = f(exp_e(v) + exp_e(-v)) / 2; break;
    case 21: {
      const double num = f(exp_e(v) - exp_e(-v));
      r = num / f(exp_e(-v) + exp_e(v));
      break;
    }
    case 22: {
      const double num = f(exp_e(v) + exp_e(-v));
      r = num / f(exp_e(v) - exp_e(-v));
      break;
    }
    case 23: r = std::sin(f(v * kDegree)); break;
    case 24: r = std::cos(f(v * kDegree)); break;
    case 25: r = std::tan(f(v * kDegree)); break;
    case 26: r = 1 / f(std::tan(f(v * kDegree))); break;
    case 27: {
      // ArcSin is computed as atan(v / sqrt(1 - v^2)) in degrees. For v = 0.5 the root is ≈ 0.866,
      // the quotient ≈ 0.577, giving 30 degrees. At v = 1 the root is 0 and the quotient is
      // infinite, which f records as a fault.
      const double root = f(std::sqrt(f(1 - f(v * v))));
      r = std::atan(f(v / root)) / kDegree;
      break;
    }
    case 28: {
      const double root = f(std::sqrt(f(1 - f(v * v))));
      // ArcCos uses the reciprocal quotient root / v: v = 0.5 gives ≈ 1.732 and 60 degrees, while
      // v = 0 divides by zero and faults.
      r = std::atan(f(root / v)) / kDegree;
      break;
    }
    case 29: r = std::atan(v) / kDegree; break;
    // ArcCot is (h - atan(v)) in degrees; v = 1 gives 45 and v = 0 gives 90.
    case 30: r = (kHalfPi - std::atan(v)) / kDegree; break;
    case 31: r = 1 / f(std::cos(f(v * kDegree))); break;
    case 32: r = 1 / f(std::sin(f(v * kDegree))); break;
    case 33: {
      const double root = f(std::sqrt(f(f(v * v) - 1)));
      // ArcSec uses sqrt(v^2 - 1). For v = 2 the root is ≈ 1.732, atan(1 / 1.732) is 30 degrees,
      // and subtracting from h gives 60. Any |v| < 1 takes the square root of a negative and
      // faults.
      r = (kHalfPi - std::atan(f(Sgn(v) / root))) / kDegree;
      break;
    }
    case 34: {
      const double root = f(std::sqrt(f(f(v * v) - 1)));
      // ArcCsc uses the same quotient without h: v = 2 gives 30 degrees, and v = ±1 makes the root
      // 0 and the quotient infinite.
      r = std::atan(f(Sgn(v) / root)) / kDegree;
      break;
    }
    default: r = v; break;
  }
  // Tracks the final result too, so an untracked last step that went non-finite still gives
  // NumericErrorValue.
  f(r);
  return f.fault ? NumericErrorValue : r;
}

std::string DomainFailureText(DomainFailure failure) {
  switch (failure) {
    case DomainFailure::Range: return "超出范围错误";
    case DomainFailure::Zero: return "数值为零错误";
    case DomainFailure::Computation: return "计算溢出错误";
    case DomainFailure::None: break;
  }
  return {};
}

namespace {

// Rows are tested in order and the first failure returns at once, so later rows are never read;
// value_at hides whether the values come from a list or a matrix column.
template <typename ValueAt>
DomainCheckResult CheckDomain(int n, int t, int p, ValueAt value_at) {
  const TransformEntry& entry = Transform(t);
  for (int row = 1; row <= n; ++row) {
    const double v = PretreatValue(value_at(row), p);
    DomainFailure failure = DomainFailure::None;
    // Only values strictly outside the limits fail, so the limits themselves pass.
    if (v < entry.DomainFrom || v > entry.DomainTo) {
      failure = DomainFailure::Range;
    } else if (v == 0 && !entry.ZeroAllowed) {
      failure = DomainFailure::Zero;
    } else if (IsNumericError(TransformValue(v, t, p))) {
      failure = DomainFailure::Computation;
    }
    if (failure != DomainFailure::None) return {failure, row, v};
  }
  return {};
}

}  // namespace

DomainCheckResult CheckTransformDomain(std::span<const double> values, int n, int t, int p) {
  // Element 0 is unused, so a list of size k holds k - 1 rows; n is cut to that, and an empty list
  // gives no rows.
  const int available = values.empty() ? 0 : static_cast<int>(values.size()) - 1;
  if (n > available) n = available;
  return CheckDomain(n, t, p, [&](int row) { return values[static_cast<std::size_t>(row)]; });
}

DomainCheckResult CheckTransformDomain(const Matrix& values, int column, int n, int t, int p) {
  // A column index outside the matrix reports no failure, and n is cut to the rows after row 0.
  if (column < 0 || column >= values.Cols()) return {};
  if (n > values.Rows() - 1) n = values.Rows() - 1;
  return CheckDomain(n, t, p, [&](int row) { return values(row, column); });
}

}  // namespace chengheng
