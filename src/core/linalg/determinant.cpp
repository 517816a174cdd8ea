#include "linalg/determinant.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

// ---- Column sets in colexicographic order. ----
//
// The m-subsets {c0 < c1 < … < c(m−1)} of the columns 0..N−1 are numbered
// by rank = C(c0,1) + C(c1,2) + … + C(c(m−1),m), which runs through
// 0..C(N,m)−1 in colexicographic order (sets compared by their highest
// differing column) and does not depend on N. Dropping ci leaves the
// (m−1)-subset of rank Σ_{j<i} C(cj,j+1) + Σ_{j>i} C(cj,j).

constexpr int kMaxSet = kMaxDeterminantOrder + 1;

struct BinomialTable {
  std::uint32_t c[kMaxSet + 1][kMaxSet + 1] = {};
  constexpr BinomialTable() {
    for (int i = 0; i <= kMaxSet; ++i) {
      c[i][0] = 1;
      for (int j = 1; j <= i; ++j) c[i][j] = c[i - 1][j - 1] + (j < i ? c[i - 1][j] : 0);
    }
  }
};
constexpr BinomialTable kBinomial;

// C(i, j), 0 when j > i.
inline std::uint32_t Choose(int i, int j) { return kBinomial.c[i][j]; }

// The m-subset of rank r of the elements 0..universe−1, into s[0..m).
void Unrank(std::uint64_t r, int m, int universe, int* s) {
  int c = universe;  // above every element
  for (int i = m - 1; i >= 0; --i) {
    --c;
    while (Choose(c, i + 1) > r) --c;
    s[i] = c;
    r -= Choose(c, i + 1);
  }
}

// The m-subset after s[0..m) in colexicographic order; returns the highest
// position changed.
inline int NextSet(int* s, int m) {
  int i = 0;
  while (i + 1 < m && s[i] + 1 == s[i + 1]) {
    s[i] = i;
    ++i;
  }
  ++s[i];
  return i;
}

// ---- One expansion sum from its terms in order. ----

// The sum of the terms mv[p]·ev[p], p = 0..count−1 (the order of an
// expansion along a last row), when every ev[p] is non-zero and no mv[p] is
// NumericErrorValue: the first term sets the sum, later ones are subtracted
// and added in turn. The same double as ExpansionSum under those
// conditions.
inline double DenseSum(const double* mv, const double* ev, int count) {
  double sum = mv[0] * ev[0];
  int p = 1;
  for (; p + 1 < count; p += 2) {
    sum = sum - mv[p] * ev[p];
    sum = sum + mv[p + 1] * ev[p + 1];
  }
  if (p < count) sum = sum - mv[p] * ev[p];
  return std::isfinite(sum) ? sum : NumericErrorValue;
}

// The same sum with zero entries skipped and faulty minors caught.
inline double CheckedSum(const double* mv, const double* ev, int count) {
  ExpansionSum sum;
  for (int p = 0; p < count; ++p) {
    if (ev[p] == 0.0) {
      sum.Skip();
    } else {
      sum.Add(mv[p], ev[p]);
    }
  }
  return sum.Result();
}

template <bool kDense>
inline double Sum(const double* mv, const double* ev, int count) {
  if constexpr (kDense) {
    return DenseSum(mv, ev, count);
  } else {
    return CheckedSum(mv, ev, count);
  }
}

bool NoZeros(const double* row, int count) {
  for (int c = 0; c < count; ++c) {
    if (row[c] == 0.0) return false;
  }
  return true;
}

// ---- The levels of a table of minors. ----

// Level 3 of an order-n block: the Sarrus minor of every 3-subset of the
// columns 0..n−1. True when one of them is NumericErrorValue.
bool FillSarrusLevel(int n, const double* block, double* out) {
  int s[3] = {0, 1, 2};
  bool faulted = false;
  const std::uint32_t count = Choose(n, 3);
  for (std::uint32_t i = 0; i < count; ++i, NextSet(s, 3)) {
    out[i] = SarrusAt(block, s[0], s[1], s[2]);
    faulted |= IsNumericError(out[i]);
  }
  return faulted;
}

// Level m >= 3 of a table: the minors over the m-subsets s of the elements
// 0..universe−1 (columns, or for a replaced column's table the compressed
// positions), evaluated from level m−1 along the expansion row.
//
// In a replaced column's table (`replaced`), the minor of s is the one over
// the columns of s with the replacing column b placed between the positions
// below `split` and the rest: its expansion meets the positions from
// `split` up (highest first), b, then those below `split`. Dropping b
// leaves the minor of A over the columns of s (compressed position p is
// column p below `split`, p+1 from it on), read from level m of A's table.
struct Level {
  int m;
  int universe;         // number of elements
  const double* row;    // the expansion row's entries by element
  const double* below;  // level m−1 of this table
  double* out;          // level m
  bool replaced = false;
  int split = 0;
  double b_entry = 0.0;           // b's entry in the expansion row
  const double* plain = nullptr;  // level m of A's table
};

// A walk through the sets of one level in increasing rank, keeping the
// terms of the expansion of the set s at hand: for each element, the rank of
// s without it and its entry in the expansion row, in the order the
// expansion meets them. Sets are bit masks here: the next set in
// colexicographic order is the next larger mask with as many bits, and it
// differs from s only in its lowest few elements (the lowest run of
// consecutive elements). Dropping a higher element leaves ranks that move
// with the rank of s itself, so they are kept relative to it and a step
// costs little more than the elements that change.
class LevelWalk {
 public:
  LevelWalk(const Level& level, int forced)
      : level_(level),
        row_(level.row),
        m_(level.m),
        terms_(level.replaced ? level.m + 1 : level.m),
        forced_(forced),
        replaced_(level.replaced),
        // Without b every element counts as above it (places m−1−j).
        split_(level.replaced ? level.split : 0) {}

  // Starts at the set of the given ordinal: its rank, or with a forced
  // element the rank of the other m−1 elements among the other positions.
  void Start(std::uint64_t ordinal) {
    int v[kMaxSet];
    if (forced_ >= 0) {
      Unrank(ordinal, m_ - 1, level_.universe - 1, v);
      others_ = 0;
      for (int u = 0; u < m_ - 1; ++u) others_ |= std::uint32_t{1} << v[u];
      mask_ = WithForced(others_);
    } else {
      Unrank(ordinal, m_, level_.universe, v);
      mask_ = 0;
      for (int u = 0; u < m_; ++u) mask_ |= std::uint32_t{1} << v[u];
    }
    rank_ = 0;
    above_ = 0;
    for (int j = 0; j < m_; ++j) {
      low_[j] = 0;
      up_[j] = 0;
    }
    high_[m_ - 1] = 0;
    Refresh(m_ - 1);
  }

  // Moves to the set of the next ordinal.
  void Next() {
    if (forced_ >= 0) {
      const int run = LowestRun(others_);
      const int v0 = std::countr_zero(others_);
      const int x = v0 < forced_ ? v0 : v0 + 1;  // the lowest other element
      others_ = NextMask(others_);
      mask_ = WithForced(others_);
      if (run == 1 && v0 + 1 != forced_ && x + 1 != split_) {
        // The lowest other element moves up by one, staying on its side of
        // the forced one and of b.
        if (x < forced_) {
          StepLowest();
        } else {
          StepSecond();
        }
      } else {
        Refresh(std::min(run, m_ - 1));  // positions above `run` stay
      }
      return;
    }
    const int c = LowestRun(mask_) - 1;
    const int x = s_[0];
    mask_ = NextMask(mask_);
    if (c == 0 && x + 1 != split_) {
      // The most frequent step: the lowest element moves up by one and stays
      // on its side of b.
      StepLowest();
    } else {
      Refresh(c);
    }
  }

  // The minor of the set at hand.
  template <bool kDense>
  double Evaluate() const {
    double mv[kMaxSet + 1] = {};
    Minors(mv);
    return Sum<kDense>(mv, entry_, terms_);
  }

  // The minors of the sets at hand of two walks through one level, their
  // sums interleaved (two independent chains of additions keep the
  // processor busy where one would wait for each addition in turn).
  static void EvaluateDense(const LevelWalk& a, const LevelWalk& b, double& va, double& vb) {
    const int count = a.terms_;
    const double* below = a.level_.below;
    const std::ptrdiff_t rank_a = a.rank_;
    const std::ptrdiff_t rank_b = b.rank_;
    const auto below_a = [&](std::int32_t offset) { return below[rank_a + offset]; };
    const auto below_b = [&](std::int32_t offset) { return below[rank_b + offset]; };
    double sa;
    double sb;
    if (!a.level_.replaced) {
      sa = below_a(a.offset_[0]) * a.entry_[0];
      sb = below_b(b.offset_[0]) * b.entry_[0];
      int p = 1;
      for (; p + 1 < count; p += 2) {
        sa = sa - below_a(a.offset_[p]) * a.entry_[p];
        sb = sb - below_b(b.offset_[p]) * b.entry_[p];
        sa = sa + below_a(a.offset_[p + 1]) * a.entry_[p + 1];
        sb = sb + below_b(b.offset_[p + 1]) * b.entry_[p + 1];
      }
      if (p < count) {
        sa = sa - below_a(a.offset_[p]) * a.entry_[p];
        sb = sb - below_b(b.offset_[p]) * b.entry_[p];
      }
    } else {
      // b's term reads A's table instead; its place holds a valid offset.
      const double b_minor_a = a.level_.plain[a.Spread()];
      const double b_minor_b = b.level_.plain[b.Spread()];
      const auto minor_a = [&](int p) { return p == a.b_place_ ? b_minor_a : below_a(a.offset_[p]); };
      const auto minor_b = [&](int p) { return p == b.b_place_ ? b_minor_b : below_b(b.offset_[p]); };
      sa = minor_a(0) * a.entry_[0];
      sb = minor_b(0) * b.entry_[0];
      int p = 1;
      for (; p + 1 < count; p += 2) {
        sa = sa - minor_a(p) * a.entry_[p];
        sb = sb - minor_b(p) * b.entry_[p];
        sa = sa + minor_a(p + 1) * a.entry_[p + 1];
        sb = sb + minor_b(p + 1) * b.entry_[p + 1];
      }
      if (p < count) {
        sa = sa - minor_a(p) * a.entry_[p];
        sb = sb - minor_b(p) * b.entry_[p];
      }
    }
    va = std::isfinite(sa) ? sa : NumericErrorValue;
    vb = std::isfinite(sb) ? sb : NumericErrorValue;
  }

  std::uint32_t Rank() const { return rank_; }

 private:
  // The minors of the terms, in order.
  void Minors(double* mv) const {
    const double* below = level_.below;
    const std::ptrdiff_t rank = rank_;
    for (int p = 0; p < terms_; ++p) mv[p] = below[rank + offset_[p]];
    if (replaced_) mv[b_place_] = level_.plain[Spread()];
  }

  // The rank of the columns of s in A's level m: the columns of the
  // elements from `split` up are one higher, and C(c+1, j+1) = C(c, j+1) +
  // C(c, j), so it exceeds the rank of s by Σ C(sj, j) over those elements,
  // the top above_ ones.
  std::uint32_t Spread() const {
    if (above_ == 0) return rank_;
    if (above_ == m_) return rank_ + high_[0] + 1;  // C(s0, 0) = 1
    return rank_ + high_[m_ - 1 - above_];
  }

  // The number of consecutive elements from the lowest one up.
  static int LowestRun(std::uint32_t mask) { return std::countr_one(mask >> std::countr_zero(mask)); }

  // The next larger mask with as many bits.
  static std::uint32_t NextMask(std::uint32_t mask) {
    const std::uint32_t filled = mask | (mask - 1);
    return (filled + 1) | (((~filled & (filled + 1)) - 1) >> (std::countr_zero(mask) + 1));
  }

  // The set of the forced position and the other positions in `others`
  // (position p standing for p below the forced one, p+1 from it on).
  std::uint32_t WithForced(std::uint32_t others) const {
    const std::uint32_t below = (std::uint32_t{1} << forced_) - 1;
    return (others & below) | ((others & ~below) << 1) | (std::uint32_t{1} << forced_);
  }

  // The term of s[j], `index` being the rank of s without it.
  void SetTerm(int j, std::uint32_t index) {
    const int place = m_ - 1 - j + (1 - up_[j]);
    place_[j] = place;
    offset_[place] = static_cast<std::int32_t>(index - rank_);
    entry_[place] = row_[s_[j]];
  }

  // b's term, after the terms of the elements.
  void SetReplacingTerm() {
    b_place_ = above_;
    offset_[b_place_] = offset_[place_[0]];  // a valid index; the minor read is replaced
    entry_[b_place_] = level_.b_entry;
  }

  // Positions 0..c of the set changed: their elements, and every rank they
  // enter, afresh. The terms of the other elements keep their places and
  // their offsets from the rank of the set. After most steps the lowest
  // positions j hold the elements j themselves, for which C(j, j+1) = 0 and
  // C(j, j) = 1 need no table.
  void Refresh(int c) {
    const int first = std::min(std::countr_one(mask_), c + 1);  // s[j] = j below
    std::uint32_t rest = mask_ & ~((std::uint32_t{1} << first) - 1);
    std::uint32_t delta = 0;                                   // change of the rank
    std::uint32_t dropped = static_cast<std::uint32_t>(first);  // Σ_{u<=c} C(su, u)
    std::uint32_t high_part[kMaxSet];
    const int split = split_;
    int above = above_;
    for (int j = 0; j < first; ++j) {
      s_[j] = j;
      delta -= low_[j];
      low_[j] = 0;
      const int up = j >= split ? 1 : 0;
      above += up - up_[j];
      up_[j] = static_cast<std::uint8_t>(up);
    }
    for (int j = first; j <= c; ++j) {
      const int e = std::countr_zero(rest);
      rest &= rest - 1;
      s_[j] = e;
      const std::uint32_t* choose = kBinomial.c[e];
      const std::uint32_t low = choose[j + 1];
      delta += low - low_[j];
      low_[j] = low;
      high_part[j] = choose[j];
      dropped += choose[j];
      const int up = e >= split ? 1 : 0;
      above += up - up_[j];
      up_[j] = static_cast<std::uint8_t>(up);
    }
    above_ = above;
    const std::uint32_t rank = rank_ + delta;
    rank_ = rank;
    // Σ_{u>j} C(su, u) = Σ_{u>c} C(su, u) + Σ_{j<u<=c} C(su, u).
    std::uint32_t high = high_[c] + dropped;
    const double* row = row_;
    const int last = m_ - 1;
    for (int j = 0; j < first; ++j) {
      high -= 1;
      high_[j] = high;
      const int place = last - j + (1 - up_[j]);  // one further on below b
      place_[j] = place;
      offset_[place] = static_cast<std::int32_t>(high - rank);
      entry_[place] = row[j];
    }
    std::uint32_t low_sum = 0;
    for (int j = first; j <= c; ++j) {
      high -= high_part[j];
      high_[j] = high;
      const int place = last - j + (1 - up_[j]);
      place_[j] = place;
      offset_[place] = static_cast<std::int32_t>(low_sum + high - rank);
      entry_[place] = row[s_[j]];
      low_sum += low_[j];
    }
    if (replaced_) SetReplacingTerm();
  }

  // The lowest element s[0] moved up by one, on its side of b: its term
  // alone changes, and the rank moves by one.
  void StepLowest() {
    ++s_[0];
    low_[0] = static_cast<std::uint32_t>(s_[0]);
    ++rank_;
    SetTerm(0, high_[0]);
    if (replaced_) offset_[b_place_] = offset_[place_[0]];
  }

  // The second element s[1] moved up by one, on its side of b: its term and
  // the lowest element's change, and the rank moves by C(s[1], 1).
  void StepSecond() {
    const int x = ++s_[1];
    const std::uint32_t low = Choose(x, 2);
    rank_ += low - low_[1];
    low_[1] = low;
    high_[0] = high_[1] + static_cast<std::uint32_t>(x);
    SetTerm(1, low_[0] + high_[1]);
    SetTerm(0, high_[0]);
    if (replaced_) offset_[b_place_] = offset_[place_[0]];
  }

  const Level& level_;
  const double* const row_;  // the expansion row
  const int m_;
  const int terms_;  // m, or m + 1 with b
  const int forced_;
  const bool replaced_;
  const int split_;
  std::uint32_t mask_ = 0;    // the set
  std::uint32_t others_ = 0;  // with a forced element, the others
  int s_[kMaxSet];            // its elements, increasing
  std::uint32_t low_[kMaxSet];   // C(sj, j+1)
  std::uint32_t high_[kMaxSet];  // Σ_{u>j} C(su, u)
  std::uint8_t up_[kMaxSet];     // sj >= split
  int place_[kMaxSet];           // place of s[j]'s term
  // The terms in order: the rank of s without the element, less the rank
  // of s, and the element's entry (b's term: its entry, and the offset of
  // another term).
  std::int32_t offset_[kMaxSet + 1];
  double entry_[kMaxSet + 1];
  std::uint32_t rank_ = 0;
  int above_ = 0;  // elements of s from `split` up, b's place
  int b_place_ = 0;
};

// Entries of ordinals begin..end−1 of a level. With `forced` >= 0 (a
// replaced column's table only) the level's sets holding that position,
// ordinal j standing for the j-th (m−1)-subset of the other positions.
// kDense: the expansion row (and b's entry) has no zero and no level read
// holds NumericErrorValue. True when an entry written is NumericErrorValue.
template <bool kDense>
bool FillLevel(const Level& level, int forced, std::uint64_t begin, std::uint64_t end) {
  bool faulted = false;
  // Two walks cost two starts: only for ranges that are not tiny.
  const std::uint64_t half = end - begin >= 32 ? (end - begin) / 2 : 0;
  if constexpr (kDense) {
    if (half > 0) {
      // Two walks, from begin and from the middle, side by side.
      LevelWalk a(level, forced);
      LevelWalk b(level, forced);
      a.Start(begin);
      b.Start(begin + half);
      for (std::uint64_t i = 0;;) {
        double va;
        double vb;
        LevelWalk::EvaluateDense(a, b, va, vb);
        level.out[a.Rank()] = va;
        level.out[b.Rank()] = vb;
        faulted |= IsNumericError(va) || IsNumericError(vb);
        if (++i == half) break;
        a.Next();
        b.Next();
      }
      begin += 2 * half;  // what is left: the last entry of an odd count
      if (begin == end) return faulted;
    }
  }
  LevelWalk walk(level, forced);
  walk.Start(begin);
  for (std::uint64_t ordinal = begin;;) {
    const double value = walk.Evaluate<kDense>();
    level.out[walk.Rank()] = value;
    faulted |= IsNumericError(value);
    if (++ordinal == end) break;
    walk.Next();
  }
  return faulted;
}

// Level 2 of a replaced column's table: Sarrus on the two positions of s
// and b in their sequence, from a block whose column kReplacedSlot holds b.
bool FillReplacedSarrusLevel(int universe, int split, int forced, const double* packed, double* out) {
  int v[2] = {0, 1};
  int s[2];
  const std::uint32_t count = forced >= 0 ? static_cast<std::uint32_t>(universe - 1) : Choose(universe, 2);
  bool faulted = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (forced >= 0) {
      const int other = v[0] < forced ? v[0] : v[0] + 1;
      s[0] = std::min(other, forced);
      s[1] = std::max(other, forced);
      ++v[0];
    } else {
      s[0] = v[0];
      s[1] = v[1];
      NextSet(v, 2);
    }
    int slot[3];
    int j = 0;
    for (int t = 0; t < 2; ++t) {
      if (s[t] < split) slot[j++] = s[t];
    }
    slot[j++] = kReplacedSlot;
    for (int t = 0; t < 2; ++t) {
      if (s[t] >= split) slot[j++] = s[t];
    }
    const double value = SarrusAt(packed, slot[0], slot[1], slot[2]);
    out[Choose(s[0], 1) + Choose(s[1], 2)] = value;
    faulted |= IsNumericError(value);
  }
  return faulted;
}

// Room for `count` table entries, not initialised. Large tables ask for
// large pages where the system offers them: fewer page faults when they are
// first written, fewer address-translation misses when they are read.
std::unique_ptr<double[]> AllocateLevels(std::size_t count) {
  auto levels = std::make_unique_for_overwrite<double[]>(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const std::size_t bytes = count * sizeof(double);
  if (bytes >= 2 * kLargePage) {
    const auto start = reinterpret_cast<std::uintptr_t>(levels.get());
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kLargePage - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // advice only
  }
#endif
  return levels;
}

// ---- Sharing a level among threads, and stopping. ----

constexpr int kMaxWorkers = 16;
// A level is shared only in ranges of at least this many entries: smaller
// ones cost less than starting a thread.
constexpr std::uint64_t kMinEntriesPerWorker = 16384;
// Entries between two polls of the stop request.
constexpr std::uint64_t kPollInterval = 4096;

int ResolveWorkers(int workers) {
  if (workers <= 0) {
    // Asked once: the system answers by reading a file.
    static const int processors = static_cast<int>(std::thread::hardware_concurrency());
    workers = processors;
  }
  return std::clamp(workers, 1, kMaxWorkers);
}

// The stop request as the workers of one evaluation see it: the calling
// thread asks the request, the other workers only see the answer.
class SharedStop {
 public:
  explicit SharedStop(const StopRequest& request) : request_(request) {}

  bool Poll(bool on_caller) {
    if (stopped_.load(std::memory_order_relaxed)) return true;
    if (on_caller && request_ && request_()) {
      stopped_.store(true, std::memory_order_relaxed);
      return true;
    }
    return false;
  }

  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  const StopRequest& request_;
  std::atomic<bool> stopped_{false};
};

// Runs fill(begin, end) over the entries 0..count−1 of a level in pieces of
// kPollInterval, polling the stop before each piece, shared among up to
// `workers` threads in contiguous ranges (the calling thread takes the
// first). True when some piece returned true (wrote NumericErrorValue).
template <typename Fill>
bool RunLevel(std::uint64_t count, int workers, SharedStop& stop, const Fill& fill) {
  const auto run = [&](std::uint64_t begin, std::uint64_t end, bool on_caller) {
    bool faulted = false;
    for (std::uint64_t at = begin; at < end;) {
      if (stop.Poll(on_caller)) break;
      const std::uint64_t to = std::min(end, at + kPollInterval);
      faulted |= fill(at, to);
      at = to;
    }
    return faulted;
  };
  const std::uint64_t most = std::max<std::uint64_t>(count / kMinEntriesPerWorker, 1);
  const int shares = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(workers), most));
  if (shares <= 1) return run(0, count, true);

  std::array<std::uint64_t, kMaxWorkers + 1> bound{};
  for (int i = 0; i <= shares; ++i) {
    bound[i] = count * static_cast<std::uint64_t>(i) / static_cast<std::uint64_t>(shares);
  }
  std::array<bool, kMaxWorkers> faulted{};
  std::array<bool, kMaxWorkers> started{};
  std::mutex mutex;
  std::condition_variable finished;
  int running = 0;
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(shares));
  for (int i = 1; i < shares; ++i) {
    {
      std::lock_guard lock(mutex);
      ++running;
    }
    try {
      threads.emplace_back([&, i] {
        faulted[i] = run(bound[i], bound[i + 1], false);
        std::lock_guard lock(mutex);
        if (--running == 0) finished.notify_one();
      });
      started[i] = true;
    } catch (const std::system_error&) {
      std::lock_guard lock(mutex);
      --running;
    }
  }
  faulted[0] = run(bound[0], bound[1], true);
  for (int i = 1; i < shares; ++i) {
    if (!started[i]) faulted[i] = run(bound[i], bound[i + 1], true);
  }
  // Keep polling the stop while the other workers finish.
  std::unique_lock lock(mutex);
  while (running > 0) {
    if (finished.wait_for(lock, std::chrono::milliseconds(2), [&] { return running == 0; })) break;
    lock.unlock();
    stop.Poll(true);
    lock.lock();
  }
  lock.unlock();
  for (std::thread& t : threads) t.join();
  bool any = false;
  for (int i = 0; i < shares; ++i) any |= faulted[i];
  return any;
}

// Fills level m of a block's table from level m−1. True when the level
// holds NumericErrorValue.
bool RunTableLevel(int n, int m, const double* block, bool below_faulted, const double* below, double* out,
                   int workers, SharedStop& stop) {
  Level level;
  level.m = m;
  level.universe = n;
  level.row = block + Cell(m, 0);
  level.below = below;
  level.out = out;
  const bool dense = !below_faulted && NoZeros(level.row, n);
  return RunLevel(Choose(n, m), workers, stop, [&](std::uint64_t begin, std::uint64_t end) {
    return dense ? FillLevel<true>(level, -1, begin, end) : FillLevel<false>(level, -1, begin, end);
  });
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
  bool faulted = FillSarrusLevel(n, block, below);
  for (int m = 4; m <= n; ++m) {
    faulted = RunTableLevel(n, m, block, faulted, below, out, workers, stop);
    if (stop.Stopped()) return std::nullopt;
    std::swap(below, out);
  }
  return below[0];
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
constexpr int kReachedOrder = 10;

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

// The determinant of an order-n block (n >= 1) by the plain expansion when
// it reaches at most most_minors minors: paths below kReachedOrder,
// distinct column sets from it on.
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
  double* t = Table();
  SharedStop stop(stop_);
  if (stop.Poll(true)) {
    stopped_ = true;
    determinant_ = NumericErrorValue;
    return;
  }
  level_faulted_[3] = FillSarrusLevel(n, block_.data(), t + level_start_[3]);
  for (int m = 4; m <= n; ++m) {
    level_faulted_[m] = RunTableLevel(n, m, block_.data(), level_faulted_[m - 1], t + level_start_[m - 1],
                                      t + level_start_[m], workers_, stop);
    if (stop.Stopped()) {
      stopped_ = true;
      determinant_ = NumericErrorValue;
      return;
    }
  }
  determinant_ = t[level_start_[n]];
}

double MinorTable::Determinant() {
  if (n_ == 0) return NumericErrorValue;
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

double MinorTable::ReplacedColumnDeterminant(int k, const Vector& b) {
  const int n = n_;
  if (n == 0 || k < 1 || k > n || b.size() <= static_cast<std::size_t>(n)) return NumericErrorValue;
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
  int kept = -1;  // compressed position of k', the sets without it kept
  if (same_b && last_column_ == k - 1) kept = k - 2;
  if (same_b && last_column_ == k + 1) kept = k - 1;
  last_column_ = 0;  // the table is being overwritten
  for (int r = 1; r <= n; ++r) last_b_[static_cast<std::size_t>(r)] = b[static_cast<std::size_t>(r)];
  if (kept < 0) replaced_faulted_.fill(false);

  SharedStop stop(stop_);
  if (stop.Poll(true)) {
    stopped_ = true;
    return NumericErrorValue;
  }
  replaced_faulted_[2] |=
      FillReplacedSarrusLevel(universe, kb, kept, packed.data(), u + replaced_start_[2]);
  for (int m = 3; m <= universe; ++m) {
    Level level;
    level.m = m;
    level.universe = universe;
    level.row = packed.data() + Cell(m + 1, 0);
    level.below = u + replaced_start_[m - 1];
    level.out = u + replaced_start_[m];
    level.replaced = true;
    level.split = kb;
    level.b_entry = packed[Cell(m + 1, kReplacedSlot)];
    level.plain = t + level_start_[m];
    const bool dense = !replaced_faulted_[m - 1] && !level_faulted_[m] && level.b_entry != 0.0 &&
                       NoZeros(level.row, universe);
    const std::uint64_t count = kept >= 0 ? Choose(universe - 1, m - 1) : Choose(universe, m);
    replaced_faulted_[m] |= RunLevel(count, workers_, stop, [&](std::uint64_t begin, std::uint64_t end) {
      return dense ? FillLevel<true>(level, kept, begin, end) : FillLevel<false>(level, kept, begin, end);
    });
    if (stop.Stopped()) {
      stopped_ = true;
      return NumericErrorValue;
    }
  }
  last_column_ = k;
  return u[replaced_start_[universe]];
}

}  // namespace chengheng
