#include "linalg/determinant.h"

#include <bit>
#include <cmath>
#include <cstddef>

#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

constexpr int kStride = kMaxDeterminantOrder;
// Position of the replacing column in the compressed block of
// ReplacedColumnDeterminant; compressed columns use 0..n−2 <= 23.
constexpr int kReplacedSlot = kStride - 1;

std::size_t Cell(int r, int c) {
  return static_cast<std::size_t>(r) * kStride + static_cast<std::size_t>(c);
}

// Only products and sums occur below, and a value that is not finite stays
// so through both (x·0 with x infinite is NaN), so checking the final
// result catches a fault at any step.
double Det2Values(double a11, double a12, double a21, double a22) {
  return FiniteOrError(a11 * a22 - a12 * a21);
}

double SarrusValues(double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                    double a32, double a33) {
  const double p = (a11 * a22) * a33 + (a12 * a23) * a31 + (a13 * a21) * a32;
  const double n = (a13 * a22) * a31 + (a12 * a21) * a33 + (a11 * a23) * a32;
  return FiniteOrError(p - n);
}

// Sarrus on rows 1..3 of a block with rows kStride apart, columns c1, c2, c3
// in that order.
double SarrusAt(const double* block, int c1, int c2, int c3) {
  const double* r1 = block + Cell(1, 0);
  const double* r2 = block + Cell(2, 0);
  const double* r3 = block + Cell(3, 0);
  return SarrusValues(r1[c1], r1[c2], r1[c3], r2[c1], r2[c2], r2[c3], r3[c1], r3[c2], r3[c3]);
}

// The determinant of an order 1..3 block.
double SmallBlockDeterminant(int n, const double* block) {
  switch (n) {
    case 1:
      return FiniteOrError(block[Cell(1, 0)]);
    case 2:
      return Det2Values(block[Cell(1, 0)], block[Cell(1, 1)], block[Cell(2, 0)], block[Cell(2, 1)]);
    default:
      return SarrusAt(block, 0, 1, 2);
  }
}

// The running sum of one expansion along a last row, fed its terms from the
// last column to the first: the first term sets the sum, later ones are
// added or subtracted by alternating sign; a skipped term only advances the
// sign. A minor equal to NumericErrorValue (a finite number, so it would
// not show in the sum) or a sum that is not finite gives NumericErrorValue.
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

  double Result() const { return faulted_ || !std::isfinite(sum_) ? NumericErrorValue : sum_; }

 private:
  double sum_ = 0.0;
  int position_ = 0;
  bool faulted_ = false;
};

// Column bits of s from the highest down.
int PopHighest(std::uint32_t& s) {
  const int c = std::bit_width(s) - 1;
  s ^= std::uint32_t{1} << c;
  return c;
}

// t[s] = the minor of rows 1..|s| over the column set s, for every s of 3
// to n columns, in increasing s so that every subset is ready before it is
// read. Sets of fewer than 3 columns are left unset and never read.
void FillMinors(int n, const double* block, double* t) {
  const std::uint32_t count = std::uint32_t{1} << n;
  for (std::uint32_t s = 0; s < count; ++s) {
    const int m = std::popcount(s);
    if (m < 3) continue;
    if (m == 3) {
      std::uint32_t rest = s;
      const int c1 = std::countr_zero(rest);
      rest &= rest - 1;
      const int c2 = std::countr_zero(rest);
      rest &= rest - 1;
      t[s] = SarrusAt(block, c1, c2, std::countr_zero(rest));
      continue;
    }
    const double* row = block + Cell(m, 0);
    ExpansionSum sum;
    for (std::uint32_t rest = s; rest != 0;) {
      const int c = PopHighest(rest);
      const double entry = row[c];
      if (entry == 0.0) {
        sum.Skip();
      } else {
        sum.Add(t[s ^ (std::uint32_t{1} << c)], entry);
      }
    }
    t[s] = sum.Result();
  }
}

// ---- The plain recursion, kept as the reference. ----

constexpr int kRefStride = kMaxDeterminantOrder + 1;
using RefBlock = std::array<double, kRefStride * kRefStride>;  // [r][c], both from 1

double& RefAt(RefBlock& b, int r, int c) { return b[static_cast<std::size_t>(r * kRefStride + c)]; }
double RefAt(const RefBlock& b, int r, int c) { return b[static_cast<std::size_t>(r * kRefStride + c)]; }

double ExpandWithCopies(int n, const RefBlock& m) {
  if (n == 1) return FiniteOrError(RefAt(m, 1, 1));
  if (n == 2) return Det2Values(RefAt(m, 1, 1), RefAt(m, 1, 2), RefAt(m, 2, 1), RefAt(m, 2, 2));
  if (n == 3) {
    return SarrusValues(RefAt(m, 1, 1), RefAt(m, 1, 2), RefAt(m, 1, 3), RefAt(m, 2, 1), RefAt(m, 2, 2),
                        RefAt(m, 2, 3), RefAt(m, 3, 1), RefAt(m, 3, 2), RefAt(m, 3, 3));
  }
  double d = 0.0;
  int sign = 1;
  for (int j = n; j >= 1; --j, sign = -sign) {
    const double entry = RefAt(m, n, j);
    if (entry == 0.0) continue;
    double minor;
    if (j == n) {
      minor = ExpandWithCopies(n - 1, m);  // the top-left block itself
    } else {
      RefBlock copy;
      for (int r = 1; r <= n - 1; ++r) {
        int cc = 1;
        for (int c = 1; c <= n; ++c) {
          if (c != j) RefAt(copy, r, cc++) = RefAt(m, r, c);
        }
      }
      minor = ExpandWithCopies(n - 1, copy);
    }
    if (IsNumericError(minor)) return NumericErrorValue;
    const double term = minor * entry;
    if (!std::isfinite(term)) return NumericErrorValue;
    if (j == n) {
      d = term;
    } else if (sign > 0) {
      d = d + term;
    } else {
      d = d - term;
    }
    if (!std::isfinite(d)) return NumericErrorValue;
  }
  return d;
}

}  // namespace

double Determinant2(const Matrix& a) {
  if (!a.Reaches(2)) return NumericErrorValue;
  return Det2Values(a(1, 1), a(1, 2), a(2, 1), a(2, 2));
}

double Determinant3(const Matrix& a) {
  if (!a.Reaches(3)) return NumericErrorValue;
  return SarrusValues(a(1, 1), a(1, 2), a(1, 3), a(2, 1), a(2, 2), a(2, 3), a(3, 1), a(3, 2), a(3, 3));
}

double Determinant4(const Matrix& a) { return Determinant(4, a); }
double Determinant5(const Matrix& a) { return Determinant(5, a); }
double Determinant6(const Matrix& a) { return Determinant(6, a); }

double Determinant(int n, const Matrix& a) {
  if (n < 1) return 0.0;
  if (n > kMaxDeterminantOrder || !a.Reaches(n)) return NumericErrorValue;
  if (n == 1) return FiniteOrError(a(1, 1));
  if (n == 2) return Determinant2(a);
  if (n == 3) return Determinant3(a);
  return MinorTable(n, a).Determinant();
}

double DeterminantByExpansion(int n, const Matrix& a) {
  if (n < 1) return 0.0;
  if (n > kMaxDeterminantOrder || !a.Reaches(n)) return NumericErrorValue;
  RefBlock block;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) RefAt(block, r, c) = a(r, c);
  }
  return ExpandWithCopies(n, block);
}

double CramerNumerator(int n, const Vector& b, const Matrix& a, int k) {
  if (n > kMaxDeterminantOrder || k < 1 || k > n || !a.Reaches(n) || b.size() <= static_cast<std::size_t>(n)) {
    return NumericErrorValue;
  }
  Matrix copy = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) copy(r, c) = c == k ? b[static_cast<std::size_t>(r)] : a(r, c);
  }
  return Determinant(n, copy);
}

namespace {

// Searches lines k < l of at(line, position) for a proportional pair: the
// partners l of line k are tried in increasing order, a zero at(l, 1) ends
// the search for line k, and lines are proportional when at(k, m) / at(l, m)
// equals at(k, 1) / at(l, 1) exactly for m = 2..n with at(l, m) != 0.
// 1: a pair was found; -1: a quotient was not finite (a fault); 0: none.
template <typename At>
int FindProportionalPair(int n, const At& at) {
  for (int k = 1; k <= n - 1; ++k) {
    for (int l = k + 1; l <= n; ++l) {
      if (at(l, 1) == 0.0) break;
      const double r = at(k, 1) / at(l, 1);
      if (!std::isfinite(r)) return -1;
      bool proportional = true;
      for (int m = 2; m <= n && proportional; ++m) {
        if (at(l, m) == 0.0) {
          proportional = false;
        } else {
          const double q = at(k, m) / at(l, m);
          if (!std::isfinite(q)) return -1;
          proportional = q == r;
        }
      }
      if (proportional) return 1;
    }
  }
  return 0;
}

}  // namespace

bool IsEvidentlySingular(int n, const Matrix& a) {
  if (n <= 0) return true;
  if (!a.Reaches(n)) return false;
  if (n == 1) return a(1, 1) == 0.0;

  for (int i = 1; i <= n; ++i) {
    bool zero = true;
    for (int j = 1; j <= n && zero; ++j) zero = a(i, j) == 0.0;
    if (zero) return true;
  }
  for (int j = 1; j <= n; ++j) {
    bool zero = true;
    for (int i = 1; i <= n && zero; ++i) zero = a(i, j) == 0.0;
    if (zero) return true;
  }

  // Proportional rows, then columns. A quotient that is not finite is a
  // fault, and a fault ends the whole test with false.
  const auto row = [&](int i, int j) { return a(i, j); };
  const auto column = [&](int i, int j) { return a(j, i); };
  if (const int rows = FindProportionalPair(n, row); rows != 0) return rows > 0;
  return FindProportionalPair(n, column) > 0;
}

MinorTable::MinorTable(int n, const Matrix& a) : n_(n) {
  if (n < 1 || n > kMaxDeterminantOrder || !a.Reaches(n)) {
    n_ = 0;
    determinant_ = NumericErrorValue;
    return;
  }
  for (int r = 1; r <= n; ++r) {
    const double* src = a.RowData(r);
    for (int c = 0; c < n; ++c) At(r, c) = src[c + 1];
  }
}

void MinorTable::Evaluate() {
  evaluated_ = true;
  if (n_ <= 3) {
    determinant_ = SmallBlockDeterminant(n_, block_.data());
    return;
  }
  if (n_ > kInlineOrder) heap_ = std::make_unique_for_overwrite<double[]>(std::size_t{1} << n_);
  double* t = Table();
  FillMinors(n_, block_.data(), t);
  determinant_ = t[(std::size_t{1} << n_) - 1];
}

double MinorTable::Determinant() {
  if (n_ == 0) return NumericErrorValue;
  if (!evaluated_) Evaluate();
  return determinant_;
}

double MinorTable::ReplacedColumnDeterminant(int k, const Vector& b) {
  const int n = n_;
  if (n == 0 || k < 1 || k > n || b.size() <= static_cast<std::size_t>(n)) return NumericErrorValue;
  if (!evaluated_) Evaluate();
  const int kb = k - 1;  // bit of column k

  if (n <= 3) {
    std::array<double, 4 * kStride> replaced;
    for (int r = 1; r <= n; ++r) {
      for (int c = 0; c < n; ++c) replaced[Cell(r, c)] = c == kb ? b[static_cast<std::size_t>(r)] : At(r, c);
    }
    return SmallBlockDeterminant(n, replaced.data());
  }

  // The block without column k, the remaining columns closed up
  // (compressed position p is column bit p below kb, p+1 from kb on), and
  // b in the slot kReplacedSlot.
  std::array<double, (kMaxDeterminantOrder + 1) * kStride> packed;
  for (int r = 1; r <= n; ++r) {
    for (int p = 0; p < n - 1; ++p) packed[Cell(r, p)] = At(r, p < kb ? p : p + 1);
    packed[Cell(r, kReplacedSlot)] = b[static_cast<std::size_t>(r)];
  }

  // u[s] is the minor over the column set {k} ∪ s, s a set of the other
  // columns in compressed positions. Its subsets either keep column k (u at
  // s less one position) or drop it (the table entry of s, spread back to
  // column bits).
  const std::uint32_t count = std::uint32_t{1} << (n - 1);
  const std::uint32_t below = (std::uint32_t{1} << kb) - 1;  // compressed positions left of column k
  double* u = scratch_inline_.data();
  if (n > kInlineOrder) {
    if (!scratch_) scratch_ = std::make_unique_for_overwrite<double[]>(count);
    u = scratch_.get();
  }
  const double* t = Table();

  // A minor is fixed by its sequence of columns. When the last call was for
  // the neighbouring column k' = k ± 1 with the same b, a set s without k'
  // gives the same sequence in both calls (b sits between the same columns)
  // at the same compressed index, so its entry still holds: only the sets
  // with k' need evaluating, half of the table.
  bool same_b = last_column_ != 0;
  for (int r = 1; r <= n && same_b; ++r) {
    same_b = std::bit_cast<std::uint64_t>(b[static_cast<std::size_t>(r)]) ==
             std::bit_cast<std::uint64_t>(last_b_[static_cast<std::size_t>(r)]);
  }
  if (same_b && last_column_ == k) return u[count - 1];
  int kept = -1;  // compressed position of k', the sets without it kept
  if (same_b && last_column_ == k - 1) kept = k - 2;
  if (same_b && last_column_ == k + 1) kept = k - 1;
  last_column_ = 0;  // the table is being overwritten
  for (int r = 1; r <= n; ++r) last_b_[static_cast<std::size_t>(r)] = b[static_cast<std::size_t>(r)];

  const std::uint32_t steps = kept < 0 ? count : count / 2;
  for (std::uint32_t i = 0; i < steps; ++i) {
    // With a kept position, i runs over the other positions and s is i with
    // the bit of k' put in: still increasing, so subsets come first.
    std::uint32_t s = i;
    if (kept >= 0) {
      const std::uint32_t low = (std::uint32_t{1} << kept) - 1;
      s = ((i & ~low) << 1) | (std::uint32_t{1} << kept) | (i & low);
    }
    const int m = std::popcount(s) + 1;
    if (m < 3) continue;
    const std::uint32_t left = s & below;
    const std::uint32_t right = s & ~below;
    if (m == 3) {
      int slot[3];
      int j = 0;
      for (std::uint32_t rest = left; rest != 0; rest &= rest - 1) slot[j++] = std::countr_zero(rest);
      slot[j++] = kReplacedSlot;
      for (std::uint32_t rest = right; rest != 0; rest &= rest - 1) slot[j++] = std::countr_zero(rest);
      u[s] = SarrusAt(packed.data(), slot[0], slot[1], slot[2]);
      continue;
    }
    const double* row = packed.data() + Cell(m, 0);
    ExpansionSum sum;
    for (std::uint32_t rest = right; rest != 0;) {
      const int p = PopHighest(rest);
      const double entry = row[p];
      if (entry == 0.0) {
        sum.Skip();
      } else {
        sum.Add(u[s ^ (std::uint32_t{1} << p)], entry);
      }
    }
    const double entry_k = row[kReplacedSlot];
    if (entry_k == 0.0) {
      sum.Skip();
    } else {
      sum.Add(t[left | (right << 1)], entry_k);
    }
    for (std::uint32_t rest = left; rest != 0;) {
      const int p = PopHighest(rest);
      const double entry = row[p];
      if (entry == 0.0) {
        sum.Skip();
      } else {
        sum.Add(u[s ^ (std::uint32_t{1} << p)], entry);
      }
    }
    u[s] = sum.Result();
  }
  last_column_ = k;
  return u[count - 1];
}

}  // namespace chengheng
