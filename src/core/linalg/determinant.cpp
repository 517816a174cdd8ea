#include "linalg/determinant.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "linalg/column_sets.h"
#include "linalg/level_pool.h"
#include "linalg/minor_levels.h"
#include "linalg/plain_expansion.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

using namespace minors;

// Tables of this order and above are mirrored for the numerators of the
// first columns (see MinorTable::ReplacedColumnDeterminant). Below it a
// forced position is a low element whatever the numbering (a level has
// few blocks), and the second evaluation of A's table would cost more than
// it saves.
constexpr int kMirroredOrder = 16;

// Fills level m of a block's table from level m−1, `row` holding row m by
// element. True when the level holds NumericErrorValue.
bool RunTableLevel(int n, int m, const double* row, bool mirrored, bool below_faulted, const double* below,
                   double* out, int workers, SharedStop& stop) {
  Level level;
  level.m = m;
  level.universe = n;
  level.row = row;
  level.mirrored = mirrored;
  level.below = below;
  level.below_faulted = below_faulted;
  level.out = out;
  return RunLevel(level, workers, stop);
}

// The determinant of an order n >= 4 block by its table, keeping two
// levels; nullopt when stopped.
std::optional<double> TableDeterminant(int n, const double* block, const StopRequest& request, int workers) {
  constexpr int kInlineOrder = 12;
  const std::size_t widest = Choose(n, n / 2);
  std::array<double, 2 * 924> inline_levels;  // 924 = C(12, 6)
  std::unique_ptr<double[]> heap;
  double* levels = inline_levels.data();
  if (n > kInlineOrder) {
    heap = AllocateLevels(2 * widest);
    levels = heap.get();
  }
  double* below = levels;
  double* out = levels + widest;
  SharedStop stop(request);
  if (stop.Poll(true)) return std::nullopt;
  bool faulted = FillSarrusLevel(n, block, false, below);
  for (int m = 4; m <= n; ++m) {
    faulted = RunTableLevel(n, m, block + Cell(m, 0), false, faulted, below, out, workers, stop);
    if (stop.Stopped()) return std::nullopt;
    std::swap(below, out);
  }
  return below[0];
}

using Block = std::array<double, (kMaxDeterminantOrder + 1) * kStride>;

// A(1..n, 1..n) into a block: row r at Cell(r, 0), column j at j−1.
void CopyBlock(int n, const Matrix& a, Block& block) {
  for (int r = 1; r <= n; ++r) {
    const double* src = a.RowData(r);
    for (int c = 0; c < n; ++c) block[Cell(r, c)] = src[c + 1];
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

long PlainExpansionBudget(int n, long table_minors) {
  return std::min(n < kReachedOrder ? table_minors / 4 : table_minors / 32, kMostPlainMinors);
}

long TabulatedMinorCount(int n) {
  if (n < 4 || n > kMaxDeterminantOrder) return 0;
  long count = 0;
  for (int m = 3; m <= n; ++m) count += Choose(n, m);
  return count;
}

std::optional<double> DeterminantUnlessStopped(int n, const Matrix& a, const StopRequest& stop, int workers) {
  if (n < 1) return 0.0;
  if (n > kMaxDeterminantOrder || !a.Reaches(n)) return NumericErrorValue;
  Block block;
  CopyBlock(n, a, block);
  if (auto d = BlockDeterminantIfFewMinors(n, block.data(), PlainExpansionBudget(n, TabulatedMinorCount(n)))) return d;
  return TableDeterminant(n, block.data(), stop, ResolveWorkers(workers));
}

double Determinant(int n, const Matrix& a) { return *DeterminantUnlessStopped(n, a, StopRequest()); }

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

MinorTable::MinorTable(int n, const Matrix& a, StopRequest stop, int workers)
    : n_(n), workers_(ResolveWorkers(workers)), stop_(std::move(stop)) {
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
  const int n = n_;
  std::size_t size = 0;
  for (int m = 3; m <= n; ++m) {
    level_start_[m] = size;
    size += Choose(n, m);
  }
  if (n > kInlineOrder) heap_ = AllocateLevels(size);
  // Mirrored from kMirroredOrder on, as the numerators of the first columns
  // read it (see ReplacedColumnDeterminant).
  if (!FillLevels(n >= kMirroredOrder, n)) {
    stopped_ = true;
    determinant_ = NumericErrorValue;
    return;
  }
  determinant_ = Table()[level_start_[n]];
}

double MinorTable::Determinant() {
  if (n_ == 0) return NumericErrorValue;
  // Order 4: the plain expansion is the table (four Sarrus minors and their
  // sum) without its set-up, which would cost more than the arithmetic.
  if (n_ == 4) return *DeterminantIfFewMinors(kMostPlainMinors);
  if (!evaluated_) Evaluate();
  return determinant_;
}

std::optional<double> MinorTable::DeterminantIfFewMinors(long most_minors) const {
  if (n_ == 0) return NumericErrorValue;
  return BlockDeterminantIfFewMinors(n_, block_.data(), most_minors);
}

std::optional<double> MinorTable::ReplacedColumnDeterminantIfFewMinors(int k, const Vector& b,
                                                                     long most_minors) const {
  const int n = n_;
  if (n == 0 || k < 1 || k > n || b.size() <= static_cast<std::size_t>(n)) return NumericErrorValue;
  Block replaced;
  for (int r = 1; r <= n; ++r) {
    for (int c = 0; c < n; ++c) replaced[Cell(r, c)] = block_[Cell(r, c)];
    replaced[Cell(r, k - 1)] = b[static_cast<std::size_t>(r)];
  }
  return BlockDeterminantIfFewMinors(n, replaced.data(), most_minors);
}

bool MinorTable::FillLevels(bool mirrored, int top) {
  const int n = n_;
  double* t = Table();
  SharedStop stop(stop_);
  if (stop.Poll(true)) return false;
  table_mirrored_ = mirrored;
  std::array<double, kStride> row;
  level_faulted_[3] = FillSarrusLevel(n, block_.data(), mirrored, t + level_start_[3]);
  for (int m = 4; m <= top; ++m) {
    for (int e = 0; e < n; ++e) row[static_cast<std::size_t>(e)] = At(m, mirrored ? n - 1 - e : e);
    level_faulted_[m] = RunTableLevel(n, m, row.data(), mirrored, level_faulted_[m - 1], t + level_start_[m - 1],
                                      t + level_start_[m], workers_, stop);
    if (stop.Stopped()) return false;
  }
  return true;
}

double MinorTable::ReplacedColumnDeterminant(int k, const Vector& b) {
  const int n = n_;
  if (n == 0 || k < 1 || k > n || b.size() <= static_cast<std::size_t>(n)) return NumericErrorValue;
  if (n == 4) return *ReplacedColumnDeterminantIfFewMinors(k, b, kMostPlainMinors);  // as in Determinant()
  if (!evaluated_) Evaluate();
  if (stopped_) return NumericErrorValue;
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

  // Level m of the second table holds, for every set s of m compressed
  // positions, the minor over the column set {k} ∪ s: levels 2..n−1.
  const int universe = n - 1;
  if (replaced_start_[n - 1] == 0) {
    std::size_t size = 0;
    for (int m = 2; m <= universe; ++m) {
      replaced_start_[m] = size;
      size += Choose(universe, m);
    }
    if (n > kInlineOrder) scratch_ = AllocateLevels(size);
  }
  double* u = n > kInlineOrder ? scratch_.get() : scratch_inline_.data();
  const double* t = Table();

  // A minor is fixed by its sequence of columns. When the last call was for
  // the neighbouring column k' = k ± 1 with the same b, a set s without k'
  // gives the same sequence in both calls (b sits between the same columns)
  // at the same index, so its entry still holds: only the sets with k' need
  // evaluating, half of the table.
  bool same_b = last_column_ != 0;
  for (int r = 1; r <= n && same_b; ++r) {
    same_b = std::bit_cast<std::uint64_t>(b[static_cast<std::size_t>(r)]) ==
             std::bit_cast<std::uint64_t>(last_b_[static_cast<std::size_t>(r)]);
  }
  if (same_b && last_column_ == k) return u[replaced_start_[universe]];
  // A level is evaluated in blocks of sets that share their high elements,
  // and the sets holding a forced element cost least when it is a high one.
  // The forced position k' lies next to k, so the columns of the first half
  // take mirrored tables, where low positions are high elements, and A's
  // table is mirrored with them: it starts so, and is evaluated once more
  // the other way (levels 3..n−1, what the numerators read) at the middle
  // when the columns are asked for in turn. Entries are kept only between
  // tables numbered alike.
  const bool mirrored = n >= kMirroredOrder && k <= n / 2;
  if (mirrored != table_mirrored_ && !FillLevels(mirrored, n - 1)) {
    stopped_ = true;
    return NumericErrorValue;
  }
  if (mirrored != last_mirrored_) same_b = false;
  int kept = -1;  // compressed position of k', the sets without it kept
  if (same_b && last_column_ == k - 1) kept = k - 2;
  if (same_b && last_column_ == k + 1) kept = k - 1;
  if (mirrored && kept >= 0) kept = universe - 1 - kept;
  const int split = mirrored ? universe - kb : kb;  // b after the elements below it (mirrored) or from it up
  last_column_ = 0;  // the table is being overwritten
  last_mirrored_ = mirrored;
  for (int r = 1; r <= n; ++r) last_b_[static_cast<std::size_t>(r)] = b[static_cast<std::size_t>(r)];
  if (kept < 0) replaced_faulted_.fill(false);

  SharedStop stop(stop_);
  if (stop.Poll(true)) {
    stopped_ = true;
    return NumericErrorValue;
  }
  replaced_faulted_[2] |=
      FillReplacedSarrusLevel(universe, split, kept, mirrored, packed.data(), u + replaced_start_[2]);
  // The rows by element.
  std::array<double, (kMaxDeterminantOrder + 1) * kStride> mirrored_rows;
  if (mirrored) {
    for (int r = 4; r <= n; ++r) {
      for (int e = 0; e < universe; ++e) mirrored_rows[Cell(r, e)] = packed[Cell(r, universe - 1 - e)];
    }
  }
  for (int m = 3; m <= universe; ++m) {
    Level level;
    level.m = m;
    level.universe = universe;
    level.row = (mirrored ? mirrored_rows.data() : packed.data()) + Cell(m + 1, 0);
    level.below = u + replaced_start_[m - 1];
    level.out = u + replaced_start_[m];
    level.replaced = true;
    level.split = split;
    level.mirrored = mirrored;
    level.b_entry = packed[Cell(m + 1, kReplacedSlot)];
    level.plain = t + level_start_[m];
    level.below_faulted = replaced_faulted_[m - 1];
    level.plain_faulted = level_faulted_[m];
    level.forced = kept;
    replaced_faulted_[m] |= RunLevel(level, workers_, stop);
    if (stop.Stopped()) {
      stopped_ = true;
      return NumericErrorValue;
    }
  }
  last_column_ = k;
  return u[replaced_start_[universe]];
}

}  // namespace chengheng
