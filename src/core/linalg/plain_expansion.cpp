#include "linalg/plain_expansion.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "linalg/column_sets.h"

namespace chengheng::minors {
namespace {

bool NoZeros(const double* row, int count) {
  for (int c = 0; c < count; ++c) {
    if (row[c] == 0.0) return false;
  }
  return true;
}

// ---- The plain expansion over column sets. ----

// Counts the paths of the plain expansion of the top m rows over the column
// set `columns` (one per minor it evaluates) against `budget`; false once
// the budget is spent.
bool PlainExpansionWithin(const double* block, int m, std::uint32_t columns, long& budget) {
  if (--budget < 0) return false;
  if (m <= 3) return true;
  const double* row = block + Cell(m, 0);
  for (std::uint32_t rest = columns; rest != 0; rest &= rest - 1) {
    const int c = std::countr_zero(rest);
    if (row[c] != 0.0 && !PlainExpansionWithin(block, m - 1, columns ^ (std::uint32_t{1} << c), budget)) {
      return false;
    }
  }
  return true;
}

// The Sarrus minor of the top 3 rows over a set of three columns.
double SarrusOfSet(const double* block, std::uint32_t columns) {
  std::uint32_t rest = columns;
  const int c1 = std::countr_zero(rest);
  rest &= rest - 1;
  const int c2 = std::countr_zero(rest);
  rest &= rest - 1;
  return SarrusAt(block, c1, c2, std::countr_zero(rest));
}

// The expansion of the minor of the top m rows over `columns` along row m,
// the operations of a table entry: sub_minor(set) gives the minor of the
// top m − 1 rows over a set with one column fewer.
template <typename SubMinor>
double ExpandAlongRow(const double* block, int m, std::uint32_t columns, const SubMinor& sub_minor) {
  const double* row = block + Cell(m, 0);
  ExpansionSum sum;
  for (std::uint32_t rest = columns; rest != 0;) {
    const int c = PopHighest(rest);
    const double entry = row[c];
    if (entry == 0.0) {
      sum.Skip();
    } else {
      sum.Add(sub_minor(columns ^ (std::uint32_t{1} << c)), entry);
    }
  }
  return sum.Result();
}

// The minor of the top m >= 3 rows over `columns` by the plain expansion,
// each sub-minor evaluated afresh.
double PlainExpansion(const double* block, int m, std::uint32_t columns) {
  if (m == 3) return SarrusOfSet(block, columns);
  return ExpandAlongRow(block, m, columns, [&](std::uint32_t sub) { return PlainExpansion(block, m - 1, sub); });
}

// Blocks from this order on take the plain expansion with each reached
// minor kept (ReachedMinors); smaller ones count and follow its paths, which
// costs less than keeping the minors.

// The plain expansion of a block with each minor it reaches evaluated once.
// The expansion meets the minor of the top m rows over a column set along
// every path of dropped columns that leads to it, and its value depends on
// the set alone; a sparse block reaches few sets along very many paths (a
// tridiagonal block of order 24: 253 sets of four or more columns, tens of
// thousands of paths), so keeping each set's value gives the doubles of the
// plain expansion at the cost of the distinct sets.
class ReachedMinors {
 public:
  explicit ReachedMinors(const double* block) : block_(block) {}

  // Collects the sets of four or more columns that the expansion of the top
  // n rows reaches; false once there are more than `most`.
  bool Reach(int n, long most) {
    budget_ = most;
    return ReachFrom(n, (std::uint32_t{1} << n) - 1);
  }

  // The minor of the top m rows over a reached set `columns`.
  double Value(int m, std::uint32_t columns) {
    if (m == 3) return SarrusOfSet(block_, columns);
    Minor& minor = minors_.find(columns)->second;
    if (!minor.known) {
      minor.value = ExpandAlongRow(block_, m, columns, [&](std::uint32_t sub) { return Value(m - 1, sub); });
      minor.known = true;
    }
    return minor.value;
  }

 private:
  struct Minor {
    double value = 0.0;
    bool known = false;
  };

  bool ReachFrom(int m, std::uint32_t columns) {
    if (m <= 3) return true;
    if (!minors_.try_emplace(columns).second) return true;
    if (--budget_ < 0) return false;
    const double* row = block_ + Cell(m, 0);
    for (std::uint32_t rest = columns; rest != 0; rest &= rest - 1) {
      const int c = std::countr_zero(rest);
      if (row[c] != 0.0 && !ReachFrom(m - 1, columns ^ (std::uint32_t{1} << c))) return false;
    }
    return true;
  }

  const double* block_;
  long budget_ = 0;
  // Node-based: a reference to a minor stays valid while others are added.
  std::unordered_map<std::uint32_t, Minor> minors_;
};

}  // namespace

std::optional<double> BlockDeterminantIfFewMinors(int n, const double* block, long most_minors) {
  if (n <= 3) return SmallBlockDeterminant(n, block);
  const std::uint32_t all = (std::uint32_t{1} << n) - 1;
  if (n < kReachedOrder) {
    long budget = most_minors;
    if (!PlainExpansionWithin(block, n, all, budget)) return std::nullopt;
    return PlainExpansion(block, n, all);
  }
  // When the last j rows hold no zero, the expansion reaches every set of
  // n − j or more columns: a dense block gives up here, without counting.
  long reached = 1;
  for (int j = 1; j <= n - 4 && NoZeros(block + Cell(n - j + 1, 0), n) && reached <= most_minors; ++j) {
    reached += Choose(n, j);
  }
  if (reached > most_minors) return std::nullopt;
  ReachedMinors minors(block);
  if (!minors.Reach(n, most_minors)) return std::nullopt;
  return minors.Value(n, all);
}

}  // namespace chengheng::minors
