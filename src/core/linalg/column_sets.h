#pragma once

// Column sets in colexicographic order, and the few operations of an
// expansion along a last row that every evaluation of a minor shares.
// Internal to the determinant routines.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "linalg/determinant.h"
#include "numeric/numeric_error.h"

namespace chengheng::minors {

// A block holds rows 1..n of a matrix, kStride apart, column j at j−1.
inline constexpr int kStride = kMaxDeterminantOrder;

inline std::size_t Cell(int r, int c) { return static_cast<std::size_t>(r) * kStride + static_cast<std::size_t>(c); }

// ---- Column sets in colexicographic order. ----
//
// The m-subsets {c0 < c1 < … < c(m−1)} of the columns 0..N−1 are numbered
// by rank = C(c0,1) + C(c1,2) + … + C(c(m−1),m), which runs through
// 0..C(N,m)−1 in colexicographic order (sets compared by their highest
// differing column) and does not depend on N. Dropping ci leaves the
// (m−1)-subset of rank Σ_{j<i} C(cj,j+1) + Σ_{j>i} C(cj,j).

inline constexpr int kMaxSet = kMaxDeterminantOrder + 1;

struct BinomialTable {
  std::uint32_t c[kMaxSet + 1][kMaxSet + 1] = {};
  constexpr BinomialTable() {
    for (int i = 0; i <= kMaxSet; ++i) {
      c[i][0] = 1;
      for (int j = 1; j <= i; ++j) c[i][j] = c[i - 1][j - 1] + (j < i ? c[i - 1][j] : 0);
    }
  }
};
inline constexpr BinomialTable kBinomial;

// C(i, j), 0 when j > i.
inline std::uint32_t Choose(int i, int j) { return kBinomial.c[i][j]; }

// The m-subset of rank r of the elements 0..universe−1, into s[0..m).
inline void Unrank(std::uint64_t r, int m, int universe, int* s) {
  int c = universe;  // above every element
  for (int i = m - 1; i >= 0; --i) {
    --c;
    while (Choose(c, i + 1) > r) --c;
    s[i] = c;
    r -= Choose(c, i + 1);
  }
}

// The m-subset after s[0..m) in colexicographic order (m >= 1).
inline void NextSet(int* s, int m) {
  int i = 0;
  while (i + 1 < m && s[i] + 1 == s[i + 1]) {
    s[i] = i;
    ++i;
  }
  ++s[i];
}

// Column bits of s from the highest down.
inline int PopHighest(std::uint32_t& s) {
  const int c = std::bit_width(s) - 1;
  s ^= std::uint32_t{1} << c;
  return c;
}

// ---- Small determinants. ----

// Only products and sums occur below, and a value that is not finite stays
// so through both (x·0 with x infinite is NaN), so checking the final
// result catches a fault at any step.
inline double Det2Values(double a11, double a12, double a21, double a22) {
  return FiniteOrError(a11 * a22 - a12 * a21);
}

inline double SarrusValues(double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                           double a32, double a33) {
  const double p = (a11 * a22) * a33 + (a12 * a23) * a31 + (a13 * a21) * a32;
  const double n = (a13 * a22) * a31 + (a12 * a21) * a33 + (a11 * a23) * a32;
  return FiniteOrError(p - n);
}

// Sarrus on rows 1..3 of a block, columns c1, c2, c3 in that order.
inline double SarrusAt(const double* block, int c1, int c2, int c3) {
  const double* r1 = block + Cell(1, 0);
  const double* r2 = block + Cell(2, 0);
  const double* r3 = block + Cell(3, 0);
  return SarrusValues(r1[c1], r1[c2], r1[c3], r2[c1], r2[c2], r2[c3], r3[c1], r3[c2], r3[c3]);
}

// The determinant of an order 1..3 block.
inline double SmallBlockDeterminant(int n, const double* block) {
  switch (n) {
    case 1:
      return FiniteOrError(block[Cell(1, 0)]);
    case 2:
      return Det2Values(block[Cell(1, 0)], block[Cell(1, 1)], block[Cell(2, 0)], block[Cell(2, 1)]);
    default:
      return SarrusAt(block, 0, 1, 2);
  }
}

// ---- One expansion sum. ----

// The running sum of one expansion along a last row, fed its terms from the
// last column to the first: the first term sets the sum, later ones are
// added or subtracted by alternating sign; a term with a zero entry is
// skipped and only advances the sign. A minor equal to NumericErrorValue (a
// finite number, so it would not show in the sum) or a sum that is not
// finite gives NumericErrorValue.
class ExpansionSum {
 public:
  void Skip() { ++position_; }

  void Add(double minor, double entry) {
    faulted_ |= IsNumericError(minor);
    const double term = minor * entry;
    if (position_ == 0) {
      sum_ = term;
    } else if (position_ % 2 == 1) {
      sum_ = sum_ - term;
    } else {
      sum_ = sum_ + term;
    }
    ++position_;
  }

  void Feed(double minor, double entry) {
    if (entry == 0.0) {
      Skip();
    } else {
      Add(minor, entry);
    }
  }

  double Result() const { return faulted_ || !std::isfinite(sum_) ? NumericErrorValue : sum_; }

 private:
  double sum_ = 0.0;
  int position_ = 0;
  bool faulted_ = false;
};

}  // namespace chengheng::minors
