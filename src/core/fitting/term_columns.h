#pragma once

#include <array>
#include <span>

#include "numeric/matrix.h"

namespace chengheng {

// The values of X that the forms 2..28 of the one-variable catalogue are
// built from. Several forms share a value (X*X serves five of them, e^X
// and e^-X four), and the same values are steps of the fitted values, so
// each is computed once per point and kept in a column. Every column holds
// exactly the doubles of that step in a form's regressors and in
// EvaluateFunction: the same operations in the same order (t marks a step
// whose fault counts).
enum class Term {
  kSquare,         // t(X*X)
  kCube,           // t(t(X*X)*X)
  kInverse,        // t(1/X)
  kInverseSquare,  // t(1/t(X*X))
  kRoot,           // t(sqrt(X))
  kCubeRoot,       // t(SignedCubeRoot(X))
  kThirdPower,     // t(pow(X, 1/3)): the cube root where X >= 0, NaN below 0
  kExp,            // t(pow(e, X))
  kExpNegative,    // t(pow(e, -X))
  kPowerE,         // t(pow(X, e))
  kLn,             // t(log(X))
  kLg,             // t(t(log(X)) / ln 10)
  kTenPower,       // t(pow(10, X))
  kSinh,           // t(t(e^X - e^-X) * 0.5)
  kCosh,           // t(t(e^X + e^-X) * 0.5)
  kTanh,           // t(t(e^X - e^-X) / t(e^-X + e^X))
  kCoth,           // t(t(e^X + e^-X) / t(e^X - e^-X))
  kSin,            // t(sin(t(X*degree)))
  kCos,            // t(cos(t(X*degree)))
  kTan,            // t(tan(t(X*degree)))
  kCot,            // t(tan(t(t(90 - X)*degree)))
};
inline constexpr int kTermCount = 21;

struct TermColumn {
  Vector values;       // points 1..n (slot 0 unused)
  bool fault = false;  // a step of the column was not finite at some point
};

// The columns of one set of points, each computed on request. The terms
// that cost a library call per point and serve several forms (e^X, e^-X,
// ln X and the cube root) are kept once computed; every other column is
// computed into one of two work slots and stays there until that slot is
// asked for another term (asking again for the term a slot holds costs
// nothing). Keeping only these holds the memory to a few columns whatever
// the number of forms fitted. The points are viewed, not copied: x must
// outlive the object.
class TermColumns {
 public:
  static constexpr int kSlots = 2;

  TermColumns(int n, std::span<const double> x);

  // The column of `term`; `slot` (0 or 1) is used only for a term that is
  // not kept. The reference stays valid until the same slot is asked for
  // another term.
  const TermColumn& Get(Term term, int slot);

  static bool IsKept(Term term);

 private:
  void Compute(Term term, TermColumn& c);

  int n_;
  std::span<const double> x_;
  std::array<bool, kTermCount> kept_ready_{};
  std::array<TermColumn, kTermCount> kept_;
  std::array<int, kSlots> slot_term_{-1, -1};
  std::array<TermColumn, kSlots> slots_;
};

// The term columns g1 (and g2) of the least-squares fit of form i, 2..28,
// before any linear term: the square-root forms take kRoot, the caller
// chooses the sign of each point's root. g1 goes in work slot 0, g2 in 1.
struct FormTerms {
  Term g1 = Term::kSquare;
  Term g2 = Term::kSquare;
  bool two = false;  // the form has the two parameters C and D
};
FormTerms TermsOfForm(int i);

// yfit(1..n) of form i (2..28) with parameters A..D: exactly the values of
// EvaluateFunctionAtPoints(i, mode, n, y, x, yfit, a, b, c, d), the steps
// that the columns hold taken from them. A point whose evaluation faults
// gets NumericErrorValue. yfit is resized to n + 1.
void EvaluateFunctionFromTerms(int i, int mode, int n, std::span<const double> y,
                               std::span<const double> x, TermColumns& terms, Vector& yfit, double a,
                               double b, double c, double d);

}  // namespace chengheng
