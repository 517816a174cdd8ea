/*
 * Computes, for one set of points, columns of values derived from X and uses them to evaluate
 * catalogue forms 2..28 point by point. TermColumns::Get serves each column and computes it
 * through Compute on first request. Four terms are kept for the object's lifetime, and the rest
 * share two work slots, so a reference to a slot term holds only until that slot receives another
 * term. Compute may call Get for a kept term it builds on and carries that column's fault into its
 * own. TermsOfForm names the columns a form's fit uses, and EvaluateFunctionFromTerms reads those
 * same columns while repeating every tracked step.
 */
#include "fitting/term_columns.h"

#include <algorithm>
#include <cmath>

#include "fitting/fault_tracker.h"
#include "fitting/function_catalogue.h"
#include "numeric/numeric_error.h"

namespace chengheng {

// A negative point count is taken as 0, so every column then holds only the unused element 0.
TermColumns::TermColumns(int n, std::span<const double> x) : n_(std::max(n, 0)), x_(x) {}

// These are the terms that Compute reads while building other columns: ln for lg, both
// exponentials for the hyperbolic terms, and the cube root for the third power. Keeping them
// avoids recomputing them and keeps those nested Get calls away from the work slots.
bool TermColumns::IsKept(Term term) {
  return term == Term::kExp || term == Term::kExpNegative || term == Term::kLn || term == Term::kCubeRoot;
}

// The kept path ignores `slot`; otherwise slot must be 0 or 1, since it indexes the two-element
// slot arrays without a check.
const TermColumn& TermColumns::Get(Term term, int slot) {
  const auto k = static_cast<std::size_t>(term);
  if (IsKept(term)) {
    if (!kept_ready_[k]) {
      Compute(term, kept_[k]);
      kept_ready_[k] = true;
    }
    return kept_[k];
  }
  const auto s = static_cast<std::size_t>(slot);
  // slot_term_ starts at -1, which matches no term, so the first request for either slot always
  // computes.
  if (slot_term_[s] != static_cast<int>(term)) {
    Compute(term, slots_[s]);
    slot_term_[s] = static_cast<int>(term);
  }
  return slots_[s];
}

void TermColumns::Compute(Term term, TermColumn& c) {
  // Element 0 is reset to 0.0 and never filled; points run 1..n.
  c.values.assign(static_cast<std::size_t>(n_) + 1, 0.0);
  // Every tracked step of this column reports to t, and t's fault becomes the column's flag at the
  // end.
  FaultTracker t;
  double* v = c.values.data();
  const double* x = x_.data();
  // A column built on a kept one inherits its faults.
  bool inherited = false;
  // Reads a kept column that this derived column builds on and records whether it faulted; slot 0
  // is passed, but a kept term ignores it.
  auto from = [&](Term kept) {
    const TermColumn& o = Get(kept, 0);
    inherited = inherited || o.fault;
    return o.values.data();
  };
  auto fill = [&](auto value_at) {
    for (int j = 1; j <= n_; ++j) v[j] = value_at(j, x[j]);
  };
  switch (term) {
    case Term::kSquare: fill([&](int, double xj) { return t(xj * xj); }); break;
    // Squares first and then multiplies by X, the order given for kCube, so the doubles match the
    // cube step of the fitted values.
    case Term::kCube: fill([&](int, double xj) { return t(t(xj * xj) * xj); }); break;
    case Term::kInverse: fill([&](int, double xj) { return t(1 / xj); }); break;
    case Term::kInverseSquare: fill([&](int, double xj) { return t(1 / t(xj * xj)); }); break;
    case Term::kRoot: fill([&](int, double xj) { return t(std::sqrt(xj)); }); break;
    case Term::kCubeRoot: fill([&](int, double xj) { return t(SignedCubeRoot(xj)); }); break;
    case Term::kThirdPower: {
      // pow(X, 1/3) is the call SignedCubeRoot makes for X >= 0; below 0
      // (and for NaN) it is its own call, a domain fault. Whether the cube
      // roots faulted elsewhere does not matter here.
      const double* cube_root = Get(Term::kCubeRoot, 0).values.data();
      // For X = 8 this reuses the cube-root column's value 2; for X = -8 pow returns NaN, which t
      // reports as a fault.
      fill([&](int j, double xj) { return t(xj >= 0 ? cube_root[j] : std::pow(xj, 1.0 / 3)); });
      break;
    }
    // e is raised with pow rather than exp, as the kExp step states, so the column holds the same
    // doubles as the other steps built from pow(e, X).
    case Term::kExp: fill([&](int, double xj) { return t(std::pow(kE, xj)); }); break;
    case Term::kExpNegative: fill([&](int, double xj) { return t(std::pow(kE, -xj)); }); break;
    case Term::kPowerE: fill([&](int, double xj) { return t(std::pow(xj, kE)); }); break;
    case Term::kLn: fill([&](int, double xj) { return t(std::log(xj)); }); break;
    // Lg divides the kept ln column by kLn10 instead of calling log again, and a faulted ln (X <=
    // 0) marks this column too through `from`. For X = 100, ln 100 ≈ 4.6052, and dividing by ln 10
    // gives about 2.
    case Term::kLg: {
      const double* ln = from(Term::kLn);
      fill([&](int j, double) { return t(ln[j] / kLn10); });
      break;
    }
    case Term::kTenPower: fill([&](int, double xj) { return t(std::pow(10.0, xj)); }); break;
    case Term::kSinh:
    case Term::kCosh:
    case Term::kTanh:
    case Term::kCoth: {
      // The four hyperbolic terms share the kept e^X and e^-X columns, and an overflow in either
      // marks the derived column faulty through `from`.
      const double* ep = from(Term::kExp);
      const double* en = from(Term::kExpNegative);
      switch (term) {
        case Term::kSinh: fill([&](int j, double) { return t(t(ep[j] - en[j]) * 0.5); }); break;
        case Term::kCosh: fill([&](int j, double) { return t(t(ep[j] + en[j]) * 0.5); }); break;
        case Term::kTanh: fill([&](int j, double) { return t(t(ep[j] - en[j]) / t(en[j] + ep[j])); }); break;
        // The default case is kCoth. At X = 0 both exponentials are 1, the denominator is 0 and
        // the quotient is not finite, so t records a fault.
        default: fill([&](int j, double) { return t(t(ep[j] + en[j]) / t(ep[j] - en[j])); }); break;
      }
      break;
    }
    // Arguments are in degrees: X is scaled by kDegree before the library call, and the scaled
    // value is tracked as its own step.
    case Term::kSin: fill([&](int, double xj) { return t(std::sin(t(xj * kDegree))); }); break;
    case Term::kCos: fill([&](int, double xj) { return t(std::cos(t(xj * kDegree))); }); break;
    case Term::kTan: fill([&](int, double xj) { return t(std::tan(t(xj * kDegree))); }); break;
    // The cotangent is taken as tan of the complementary angle, (90 - X) degrees; X = 45 gives
    // tan(45°) = 1.
    case Term::kCot: fill([&](int, double xj) { return t(std::tan(t(t(90 - xj) * kDegree))); }); break;
  }
  // A column is faulty when any of its own steps faulted or a kept column it was built from did.
  c.fault = inherited || t.fault;
}

// Any i outside 2..27, including 28, falls to the default and gets kCot; `two` is set only for the
// forms with both C and D.
FormTerms TermsOfForm(int i) {
  using enum Term;
  switch (i) {
    case 2: return {kSquare};
    case 3: return {kCube};
    case 4: return {kSquare, kCube, true};
    case 5: return {kInverse};
    case 6: return {kInverseSquare};
    case 7: return {kInverse, kInverseSquare, true};
    case 8: return {kInverse, kSquare, true};
    case 9: return {kInverseSquare, kSquare, true};
    case 10: return {kRoot};
    case 11: return {kCubeRoot};
    case 12: return {kRoot, kThirdPower, true};
    case 13: return {kRoot, kSquare, true};
    case 14: return {kRoot, kInverse, true};
    case 15: return {kRoot, kInverseSquare, true};
    case 16: return {kExp};
    case 17: return {kPowerE};
    case 18: return {kLn};
    case 19: return {kTenPower};
    case 20: return {kLg};
    case 21: return {kSinh};
    case 22: return {kCosh};
    case 23: return {kTanh};
    case 24: return {kCoth};
    case 25: return {kSin};
    case 26: return {kCos};
    case 27: return {kTan};
    default: return {kCot};
  }
}

void EvaluateFunctionFromTerms(int i, int mode, int n, std::span<const double> y,
                               std::span<const double> x, TermColumns& terms, Vector& yfit, double a,
                               double b, double c, double d) {
  // Forms outside 2..28 go to the point-by-point evaluation, which does not use the columns.
  if (i < 2 || i > 28) {
    EvaluateFunctionAtPoints(i, mode, n, y, x, yfit, a, b, c, d);
    return;
  }
  // yfit is resized to n + 1 with element 0 left at 0; a negative n gives one element and no
  // points.
  yfit.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0);
  double* out = yfit.data();
  const double* yv = y.data();
  const double* xv = x.data();
  // Slot 0 and 1 as the fit left them (g1 and g2), so that most terms are
  // still there; a form that needs a term twice in one point names it once.
  auto col = [&](Term term, int slot) { return terms.Get(term, slot).values.data(); };

  // Each point as EvaluateFunction computes it: L = A (mode 0) or
  // t(A + t(B*X)), then t(L + f); every step that EvaluateFunction tracks
  // is tracked here too, the stored ones included.
  auto single = [&](auto f_at) {
    for (int j = 1; j <= n; ++j) {
      FaultTracker t;
      const double xj = xv[j];
      // Mode 0 uses A alone, untracked; otherwise both B*X and the sum are tracked steps.
      const double lin = mode != 0 ? t(a + t(b * xj)) : a;
      const double f = f_at(j, xj, t);
      const double v = t(lin + f);
      // A faulting point yields NumericErrorValue even when the final sum is finite, as when a
      // division by an overflowed square gives 0.
      out[j] = t.fault ? NumericErrorValue : v;
    }
  };
  // The square-root forms: L + s (+ G) and L - s (+ G) with s = C*sqrt(X),
  // the branch nearer to Y(j) (the + branch on a tie).
  auto two_valued = [&](auto g_at) {
    // Forms 10 and 12..15 all read the root column from slot 0, where their fit put g1.
    const double* root = col(Term::kRoot, 0);
    for (int j = 1; j <= n; ++j) {
      FaultTracker t;
      const double xj = xv[j];
      const double lin = mode != 0 ? t(a + t(b * xj)) : a;
      const double s = t(c * t(root[j]));
      double v1 = 0;
      double v2 = 0;
      // Form 10 has no term beyond C*sqrt(X), so g_at is not called.
      if (i == 10) {
        v1 = t(lin + s);
        v2 = t(lin - s);
      } else {
        const double g = g_at(j, xj, t);
        v1 = t(t(lin + s) + g);
        v2 = t(t(lin - s) + g);
      }
      // Both branches are computed before the fault check, so a fault on either branch discards
      // the point even when the other branch is finite.
      if (t.fault) {
        out[j] = NumericErrorValue;
        continue;
      }
      // Example: Y = 5, L = 3 and s = 1 give v1 = 4 and v2 = 2; |5 - 2| = 3 is not below |5 - 4| =
      // 1, so v1 is kept. With Y = 3 both distances are 1, and the tie keeps v1.
      out[j] = std::fabs(yv[j] - v2) < std::fabs(yv[j] - v1) ? v2 : v1;
    }
  };
  // The g of form 10, passed only to satisfy two_valued and never called.
  auto no_g = [](int, double, FaultTracker&) { return 0.0; };

  switch (i) {
    case 2: {
      const double* sq = col(Term::kSquare, 0);
      single([&](int j, double, FaultTracker& t) { return t(c * t(sq[j])); });
      break;
    }
    case 3: {
      const double* cube = col(Term::kCube, 0);
      single([&](int j, double, FaultTracker& t) { return t(c * t(cube[j])); });
      break;
    }
    case 4: {
      // D's step is t(X * t(X*X)), the same product as the cube column's.
      const double* sq = col(Term::kSquare, 0);
      // The cube goes to slot 1, so the square in slot 0, read by the same lambda, stays valid.
      const double* cube = col(Term::kCube, 1);
      single([&](int j, double, FaultTracker& t) { return t(t(c * t(sq[j])) + t(d * t(cube[j]))); });
      break;
    }
    // C / X divides by X directly, as its own tracked step, without using an inverse column.
    case 5: single([&](int, double xj, FaultTracker& t) { return t(c / xj); }); break;
    case 6: {
      // Slot 1 is used because form 6's fit placed its g1, the inverse square, in slot 0.
      const double* sq = col(Term::kSquare, 1);
      single([&](int j, double, FaultTracker& t) { return t(c / t(sq[j])); });
      break;
    }
    case 7: {
      // This replaces form 7's g1, the inverse, in slot 0 with the square.
      const double* sq = col(Term::kSquare, 0);
      single([&](int j, double xj, FaultTracker& t) { return t(t(c / xj) + t(d / t(sq[j]))); });
      break;
    }
    case 8: {
      const double* sq = col(Term::kSquare, 1);
      single([&](int j, double xj, FaultTracker& t) { return t(t(c / xj) + t(d * t(sq[j]))); });
      break;
    }
    case 9: {
      const double* sq = col(Term::kSquare, 1);
      single([&](int j, double, FaultTracker& t) { return t(t(c / t(sq[j])) + t(d * t(sq[j]))); });
      break;
    }
    case 10: two_valued(no_g); break;
    case 12: {
      // The fitted values take the signed cube root, the regressor pow(X, 1/3).
      const double* cube_root = col(Term::kCubeRoot, 1);
      two_valued([&](int j, double, FaultTracker& t) { return t(d * t(cube_root[j])); });
      break;
    }
    case 13: {
      const double* sq = col(Term::kSquare, 1);
      two_valued([&](int j, double, FaultTracker& t) { return t(d * t(sq[j])); });
      break;
    }
    case 14: two_valued([&](int, double xj, FaultTracker& t) { return t(d / xj); }); break;
    case 15: {
      const double* sq = col(Term::kSquare, 1);
      two_valued([&](int j, double, FaultTracker& t) { return t(d / t(sq[j])); });
      break;
    }
    case 23:
    case 24: {
      // Both exponentials are kept columns. Their stored values pass through t again, so an
      // overflowed e^X faults this point and not just the column.
      const double* ep = col(Term::kExp, 0);
      const double* en = col(Term::kExpNegative, 0);
      if (i == 23) {
        single([&](int j, double, FaultTracker& t) {
          return t(t(c * t(t(ep[j]) - t(en[j]))) / t(t(en[j]) + t(ep[j])));
        });
      } else {
        single([&](int j, double, FaultTracker& t) {
          return t(t(c * t(t(ep[j]) + t(en[j]))) / t(t(ep[j]) - t(en[j])));
        });
      }
      break;
    }
    default: {
      // C times one column: 11, 16..22, 25..28.
      const double* g = col(TermsOfForm(i).g1, 0);
      single([&](int j, double, FaultTracker& t) { return t(c * t(g[j])); });
      break;
    }
  }
}

}  // namespace chengheng
