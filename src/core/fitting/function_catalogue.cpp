/*
 * Builds the fixed table of one-variable forms and evaluates a chosen form at one X or across a
 * set of points. The table is filled once, on first use of FunctionCatalogue, and
 * FindFunctionIndex looks forms up by their exact name. EvaluateFunction computes one value, or
 * two for the square-root forms, with every step guarded by a FaultTracker.
 * EvaluateFunctionAtPoints calls it once per point and, for two-valued forms, keeps the branch
 * nearer to the observed Y.
 */
#include "fitting/function_catalogue.h"

#include <algorithm>
#include <cmath>

#include "fitting/fault_tracker.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

std::array<FunctionEntry, kFunctionCatalogueSize> BuildCatalogue() {
  std::array<FunctionEntry, kFunctionCatalogueSize> t;
  // Each entry gets its name, formula text, parameter letters and demo Y and X ranges; indices not
  // set here keep a default-constructed entry.
  auto set = [&](int i, const char* name, const char* formula, const char* letters, double y0,
                 double y1, double x0, double x1) {
    t[static_cast<std::size_t>(i)] = FunctionEntry{name, formula, letters, y0, y1, x0, x1};
  };
  set(0, "水平直线", " A ", "", -100, 100, -100, 100);
  set(1, "线性函数", "A + B * X", "B", -100, 100, -100, 100);
  set(2, "平方函数", "C * X * X", "C", 0, 100, -10, 10);
  set(3, "立方函数", "C * X^3", "C", -1000, 1000, -10, 10);
  set(4, "平立方组合", "C*X^2 + D*X^3", "CD", -900, 1100, -10, 10);
  set(5, "倒数函数", "C / X", "C", -10, 10, -10, 10);
  set(6, "倒方函数", "C/(X*X)", "C", -2, 6, -10, 10);
  set(7, "倒数与倒方", "C/X + D/(X*X)", "CD", -10, 30, -10, 10);
  set(8, "倒数与平方", "C/X + D*X*X", "CD", -20, 20, -10, 10);
  set(9, "倒方与平方", "C/(X*X) + D*X*X", "CD", -100, 100, -10, 10);
  set(10, "开平方函数", "C * X^0.5", "C", -10, 10, 0, 100);
  set(11, "开立方函数", "C * X^(1/3)", "C", -10, 10, -1000, 1000);
  set(12, "开平立方组合", "C*X^0.5+D*X^(1/3)", "CD", -30, 50, 0, 1000);
  set(13, "开平方与平方", "C*X^0.5 + D*X^2", "CD", -10, 70, 0, 10);
  set(14, "开平方与倒数", "C*X^0.5 + D/X", "CD", -10, 70, 0, 10);
  set(15, "开平方与倒方", "C*X^0.5 + D/(X^2)", "CD", -10, 70, 0, 10);
  set(16, "e^X 函数", "C * e^X", "C", 0, 8, -4, 4);
  set(17, "e次指数", "C * X^e", "C", 0, 400, 0, 10);
  set(18, "自然对数 Ln", "C * Ln(x)", "C", -4, 4, 0, 10);
  set(19, "10^X 函数", "C * 10^X", "C", 0, 8, -2, 2);
  set(20, "常用对数 Lg", "C * Lg(X)", "C", -2, 2, 0, 10);
  set(21, "双曲正弦Sinh", "C * (e^X - e^(-X))/2", "C", -50, 50, -5, 5);
  set(22, "双曲余弦Cosh", "C * (e^X + e^(-X))/2", "C", 0, 8, -4, 4);
  set(23, "双曲正切Tanh", "C*(e^X-e^-X)/(e^X+e^-X)", "C", -2, 2, -4, 4);
  set(24, "双曲余切Coth", "C*(e^X+e^-X)/(e^X-e^-X)", "C", -10, 10, -4, 4);
  set(25, "正弦 Sin(x)", "C * Sin(X)", "C", -2, 2, -360, 360);
  set(26, "余弦 Cos(x)", "C * Cos(X)", "C", -2, 2, -360, 360);
  set(27, "正切 Tan(x)", "C * Tan(X)", "C", -20, 20, -360, 360);
  set(28, "余切 Cot(x)", "C * Cot(X)", "C", -20, 20, -360, 360);
  return t;
}

}  // namespace

const std::array<FunctionEntry, kFunctionCatalogueSize>& FunctionCatalogue() {
  // A function-local static is built once, on the first call, and C++ makes that initialisation
  // thread-safe.
  static const std::array<FunctionEntry, kFunctionCatalogueSize> catalogue = BuildCatalogue();
  return catalogue;
}

void FillFunctionCatalogue() { (void)FunctionCatalogue(); }

int FindFunctionIndex(std::string_view name) {
  const auto& t = FunctionCatalogue();
  // Only the filled indices 0..28 are searched, so the empty entries can never match;
  // kFunctionFormCount (29) means no match.
  for (int i = 0; i < kFunctionFormCount; ++i) {
    if (t[static_cast<std::size_t>(i)].FunctionName == name) return i;
  }
  return kFunctionFormCount;
}

bool IsTwoValuedForm(int i) { return i == 10 || (i >= 12 && i <= 15); }

bool IsTwoTermForm(int i) { return i == 4 || (i >= 7 && i <= 9) || (i >= 12 && i <= 15); }

FormValues EvaluateFunction(int i, int mode, double x, double a, double b, double c, double d) {
  FormValues out;
  FaultTracker t;
  auto fail = [&] {
    out.count = 0;
    out.values[1] = NumericErrorValue;
    out.values[2] = NumericErrorValue;
    return out;
  };
  double lin = 0;
  // The linear part added to forms 2..28: with mode 0 it is A alone, and with any other mode A +
  // B·X. Forms 0 and 1 never read it.
  if (i >= 2) lin = mode != 0 ? t(a + t(b * x)) : a;
  if (i < 0 || i > 28) return fail();

  // e^v is taken as pow(kE, v) through the tracker, so an overflow of either hyperbolic term
  // faults.
  auto exp_e = [&](double v) { return t(std::pow(kE, v)); };
  double f = 0;
  switch (i) {
    case 0:
      out.values[1] = a;
      out.count = 1;
      return out;
    case 1:
      out.values[1] = t(a + t(b * x));
      out.count = 1;
      return t.fault ? fail() : out;
    case 2: f = t(c * t(x * x)); break;
    case 3: f = t(c * t(t(x * x) * x)); break;
    // X³ is formed as x·(x·x) here but as (x·x)·x in form 3, and the two orders may round
    // differently.
    case 4: f = t(t(c * t(x * x)) + t(d * t(x * t(x * x)))); break;
    case 5: f = t(c / x); break;
    case 6: f = t(c / t(x * x)); break;
    case 7: f = t(t(c / x) + t(d / t(x * x))); break;
    case 8: f = t(t(c / x) + t(d * t(x * x))); break;
    case 9: f = t(t(c / t(x * x)) + t(d * t(x * x))); break;
    case 11: f = t(c * t(SignedCubeRoot(x))); break;
    case 16: f = t(c * exp_e(x)); break;
    case 17: f = t(c * t(std::pow(x, kE))); break;
    case 18: f = t(c * t(std::log(x))); break;
    case 19: f = t(c * t(std::pow(10.0, x))); break;
    // Lg is computed as ln(X) divided by kLn10; ln of a non-positive X faults through t.
    case 20: f = t(c * t(t(std::log(x)) / kLn10)); break;
    case 21: f = t(c * t(t(exp_e(x) - exp_e(-x)) * 0.5)); break;
    case 22: f = t(c * t(t(exp_e(x) + exp_e(-x)) * 0.5)); break;
    case 23: f = t(t(c * t(exp_e(x) - exp_e(-x))) / t(exp_e(-x) + exp_e(x))); break;
    case 24: f = t(t(c * t(exp_e(x) + exp_e(-x))) / t(exp_e(x) - exp_e(-x))); break;
    case 25: f = t(c * t(std::sin(t(x * kDegree)))); break;
    case 26: f = t(c * t(std::cos(t(x * kDegree)))); break;
    case 27: f = t(c * t(std::tan(t(x * kDegree)))); break;
    // Cot(X) is computed as tan(90° − X), so only one trig function is needed.
    case 28: f = t(c * t(std::tan(t(t(90 - x) * kDegree)))); break;
    // Only forms 10 and 12..15 reach here, because every other index in 0..28 has a case and
    // indices outside it are rejected above. Form 10 has no G term.
    default: {
      // The square-root forms: L + s + G and L - s + G with s = C * sqrt(X).
      const double s = t(c * t(std::sqrt(x)));
      double g = 0;
      switch (i) {
        case 12: g = t(d * t(SignedCubeRoot(x))); break;
        case 13: g = t(d * t(x * x)); break;
        case 14: g = t(d / x); break;
        case 15: g = t(d / t(x * x)); break;
        default: break;
      }
      if (i == 10) {
        // Example: lin = 1, C = 2 and X = 4 give s = 4, so the two values are 5 and −3. A negative
        // X faults in sqrt and gives count 0.
        out.values[1] = t(lin + s);
        out.values[2] = t(lin - s);
      } else {
        out.values[1] = t(t(lin + s) + g);
        out.values[2] = t(t(lin - s) + g);
      }
      out.count = 2;
      return t.fault ? fail() : out;
    }
  }
  out.values[1] = t(lin + f);
  out.count = 1;
  return t.fault ? fail() : out;
}

bool EvaluateFunctionAtPoints(int i, int mode, int n, std::span<const double> y,
                              std::span<const double> x, Vector& yfit, double a, double b,
                              double c, double d) {
  // yfit always gets n + 1 slots, at least one, so slot j is valid for every j that is looped
  // over.
  yfit.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0);
  bool ok = true;
  for (int j = 1; j <= n; ++j) {
    const auto sj = static_cast<std::size_t>(j);
    const FormValues v = EvaluateFunction(i, mode, x[sj], a, b, c, d);
    if (v.count <= 0) ok = false;
    // A failed evaluation still stores slot 1, which then holds NumericErrorValue, and the loop
    // goes on to the other points.
    if (v.count <= 1) {
      yfit[sj] = v.values[1];
      continue;
    }
    double best = v.values[1];
    double best_distance = std::fabs(y[sj] - best);
    // The strict < keeps the earlier slot on a tie, and the cap of 9 keeps s inside the 10-slot
    // array. For Y = 4 with values 5 and −3, the distances are 1 and 7, so 5 is kept.
    for (int s = 2; s <= std::min(v.count, 9); ++s) {
      const double distance = std::fabs(y[sj] - v.values[static_cast<std::size_t>(s)]);
      if (distance < best_distance) {
        best = v.values[static_cast<std::size_t>(s)];
        best_distance = distance;
      }
    }
    yfit[sj] = best;
  }
  return ok;
}

}  // namespace chengheng
