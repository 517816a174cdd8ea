#include "linalg/minor_levels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace chengheng::minors {
namespace {

// ---- How a level is evaluated. ----
//
// A set s splits into its low part (elements below `low`, at most kLow of
// them) and its high part. In colexicographic order the sets with the same
// high part and q low elements form one block of C(low, q) consecutive
// entries, ordered by the rank of their low part (s's rank is the low
// part's rank among the q-subsets of 0..low−1 plus a sum over the high
// part). Within a block:
//
// - dropping a high element leaves the sets with one high element fewer and
//   the same low parts, again one run of consecutive entries of the level
//   below, in the same order. The terms of the high elements, which the
//   expansion meets first, are therefore whole runs: the block is formed
//   one term at a time over all its entries, streams of products and sums
//   without any bookkeeping per entry;
// - dropping a low element leaves a place that is the rank of the smaller
//   low part (from a fixed table) plus a sum over the high part, fixed for
//   the block.
//
// Each entry still receives the same operations in the same order as the
// expansion prescribes (its first term, then each later one subtracted or
// added), so it is the same double, except in one respect that the last
// step repairs. A term with a zero entry is skipped by the expansion; here
// it is either left out (a high term: the whole run) or added as a product
// with 0 (a low term). Either way the sums agree with the expansion's
// exactly whenever they are not zero: a zero term leaves a non-zero sum as
// it is, and a zero sum plus a term t is t, whatever the sign of that
// zero. Only the sign of a zero result may differ, so an entry that comes
// out zero (or not finite) is evaluated again term by term as the
// expansion does it. A minor equal to NumericErrorValue would pass through
// such a product unnoticed: a level that reads one is evaluated term by term
// throughout.

constexpr int kLow = 12;
// The rank of a low part among those of its size.
using LowRank = std::uint16_t;
// A forced low element from this one on is made the highest low element
// (see Plan).
constexpr int kContiguousForced = 7;
// Entries a worker takes at a time.
constexpr std::uint32_t kChunkEntries = 8192;

// The q-subsets of 0..kLow−1 in colexicographic order: for the set of rank
// r, element[q][r·q + i] is its element i (increasing) and drop[q][r·q + i]
// the rank of the set without it. The first C(low, q) sets are those of
// 0..low−1 for any low <= kLow. drop_by_term holds the same ranks element
// by element: drop_by_term[q][i·C(kLow, q) + r], so that consecutive sets
// are next to each other.
struct LowSets {
  std::array<std::vector<std::uint8_t>, kLow + 1> element;
  std::array<std::vector<LowRank>, kLow + 1> drop;
  std::array<std::vector<LowRank>, kLow + 1> drop_by_term;

  LowSets() {
    for (int q = 1; q <= kLow; ++q) {
      const std::uint32_t count = Choose(kLow, q);
      element[q].resize(static_cast<std::size_t>(count) * q);
      drop[q].resize(static_cast<std::size_t>(count) * q);
      drop_by_term[q].resize(static_cast<std::size_t>(count) * q);
      int s[kLow];
      for (int i = 0; i < q; ++i) s[i] = i;
      for (std::uint32_t r = 0; r < count; ++r) {
        for (int i = 0; i < q; ++i) {
          std::uint32_t rank = 0;
          for (int j = 0; j < q; ++j) {
            if (j != i) rank += Choose(s[j], j < i ? j + 1 : j);
          }
          element[q][static_cast<std::size_t>(r) * q + i] = static_cast<std::uint8_t>(s[i]);
          drop[q][static_cast<std::size_t>(r) * q + i] = static_cast<LowRank>(rank);
          drop_by_term[q][static_cast<std::size_t>(i) * count + r] = static_cast<LowRank>(rank);
        }
        NextSet(s, q);
      }
    }
  }
};

const LowSets& Lows() {
  static const LowSets lows;
  return lows;
}

// A range of blocks with q low elements: the high parts of ranks
// begin..end−1 among the high parts of their size.
struct Chunk {
  int q;
  std::uint32_t begin;
  std::uint32_t end;
};

// Per-q data of a plan, for the low parts of q elements, at start q of an
// array with room for every low part.
constexpr std::array<std::uint16_t, kLow + 2> kLowStart = [] {
  std::array<std::uint16_t, kLow + 2> start{};
  for (int q = 0; q <= kLow; ++q) start[q + 1] = static_cast<std::uint16_t>(start[q] + kBinomial.c[kLow][q]);
  return start;
}();

// The same for arrays with room for each element of every low part.
constexpr std::array<std::uint32_t, kLow + 2> kLowTermStart = [] {
  std::array<std::uint32_t, kLow + 2> start{};
  for (int q = 0; q <= kLow; ++q) start[q + 1] = start[q] + kBinomial.c[kLow][q] * q;
  return start;
}();

// A level with this many entries or more takes the expansion row's entries
// of its low parts from a table (Plan::row_by_term) made for it; below, the
// table would cost more than it saves.
constexpr std::uint64_t kRowTableEntries = 32768;
std::uint64_t row_table_entries = kRowTableEntries;

// How a level is evaluated: its blocks and chunks, and the tables of its
// low parts. Held on the stack: small levels, evaluated by the thousand in
// a fit, allocate nothing.
struct Plan {
  int low = 0;            // elements below it are low
  int high_universe = 0;  // high positions, the forced one left out
  int forced = 0;         // 1 when a high element is forced
  // A forced element below kLow is a low one; only the entries whose low
  // part holds it are evaluated. From kContiguousForced on it is the
  // highest low element: the low parts of q elements that hold it are those
  // of ranks C(low−1, q) up, the last C(low−1, q−1) entries of each block.
  // Below, where such blocks would be too small to pay for their set-up,
  // the low elements are those below kLow and the ranks of the low parts of
  // q elements that hold it are listed (picks, pick_count[q] of them).
  bool forced_low = false;
  std::array<LowRank, 1 << kLow> picks;
  std::array<std::uint16_t, kLow + 1> pick_count{};
  std::uint64_t entries = 0;
  // The blocks with q low elements: blocks[q] of them, in chunks of
  // per_chunk[q] blocks numbered from first_chunk[q] on.
  std::array<std::uint32_t, kLow + 1> blocks{};
  std::array<std::uint32_t, kLow + 1> per_chunk{};
  std::array<std::uint32_t, kLow + 2> first_chunk{};
  int q_first = 0;
  int q_last = -1;
  // For a replaced column's table with split < low, where b's term falls
  // among the low ones: the rank of the low part's columns (positions from
  // `split` up are one column higher), and the number of low elements whose
  // terms come before b's (from `split` up; mirrored: below it).
  bool gathered_b = false;
  std::array<std::uint32_t, 1 << kLow> low_spread;
  std::array<std::uint8_t, 1 << kLow> b_at;
  // For a large level whose entries are evaluated block by block (no
  // picks): the expansion row's entry of element i of the low part of rank
  // r among those of q elements, at kLowTermStart[q] + i·C(kLow, q) + r.
  const double* row_by_term = nullptr;

  std::uint32_t Chunks() const { return q_last < q_first ? 0 : first_chunk[q_last + 1]; }

  Chunk ChunkAt(std::uint32_t i) const {
    int q = q_first;
    while (first_chunk[q + 1] <= i) ++q;
    const std::uint32_t begin = (i - first_chunk[q]) * per_chunk[q];
    return {q, begin, std::min(blocks[q], begin + per_chunk[q])};
  }
};

Plan MakePlan(const Level& level) {
  Plan plan;
  plan.low = std::min(kLow, level.universe);
  plan.forced_low = level.forced >= 0 && level.forced < plan.low;
  const bool picked = plan.forced_low && level.forced < kContiguousForced;
  if (plan.forced_low && !picked) plan.low = level.forced + 1;
  plan.forced = level.forced >= 0 && !plan.forced_low ? 1 : 0;
  plan.high_universe = level.universe - plan.low - plan.forced;
  plan.gathered_b = level.replaced && level.split < plan.low;
  const LowSets& lows = Lows();
  plan.q_first = std::max(plan.forced_low ? 1 : 0, level.m - plan.forced - plan.high_universe);
  plan.q_last = std::min(plan.low, level.m - plan.forced);
  std::uint32_t chunks = 0;
  for (int q = plan.q_first; q <= plan.q_last; ++q) {
    plan.first_chunk[q] = chunks;
    const std::uint32_t blocks = Choose(plan.high_universe, level.m - q - plan.forced);
    std::uint32_t size = plan.forced_low ? Choose(plan.low - 1, q - 1) : Choose(plan.low, q);
    if (picked) {
      LowRank* picks = plan.picks.data() + kLowStart[q];
      std::uint16_t count = 0;
      for (std::uint32_t r = 0; r < Choose(plan.low, q); ++r) {
        for (int j = 0; j < q; ++j) {
          if (lows.element[q][static_cast<std::size_t>(r) * q + j] == level.forced) {
            picks[count++] = static_cast<LowRank>(r);
          }
        }
      }
      plan.pick_count[q] = count;
      size = count;
    }
    plan.entries += static_cast<std::uint64_t>(blocks) * size;
    plan.blocks[q] = blocks;
    plan.per_chunk[q] = std::max<std::uint32_t>(1, kChunkEntries / size);
    chunks += (blocks + plan.per_chunk[q] - 1) / plan.per_chunk[q];
    if (plan.gathered_b) {
      std::uint32_t* spread = plan.low_spread.data() + kLowStart[q];
      std::uint8_t* b_at = plan.b_at.data() + kLowStart[q];
      for (std::uint32_t r = 0; r < Choose(plan.low, q); ++r) {
        std::uint32_t rank = 0;
        int before_b = 0;
        for (int j = 0; j < q; ++j) {
          const int e = lows.element[q][static_cast<std::size_t>(r) * q + j];
          rank += Choose(e + (e >= level.split ? 1 : 0), j + 1);
          before_b += (level.mirrored ? e < level.split : e >= level.split) ? 1 : 0;
        }
        spread[r] = rank;
        b_at[r] = static_cast<std::uint8_t>(before_b);
      }
    }
  }
  if (plan.q_last >= plan.q_first) plan.first_chunk[plan.q_last + 1] = chunks;
  return plan;
}

using V2 = double __attribute__((vector_size(16)));

inline V2 Load(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(double* p, V2 v) { std::memcpy(p, &v, sizeof v); }

using SignBits = std::int64_t __attribute__((vector_size(16)));
constexpr SignBits kNegate = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};

// The entries with their sign bits flipped where `sign` has them set: the
// exact negation, so that a − x·e and a + x·(−e) are the same double.
inline V2 WithSign(V2 e, SignBits sign) { return std::bit_cast<V2>(std::bit_cast<SignBits>(e) ^ sign); }

// Whether both are neither zero, nor NumericErrorValue or above it in
// magnitude, nor infinite or not a number: sums that need no second look.
inline bool Ordinary(V2 x) {
  constexpr SignBits kMagnitude = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
  const V2 a = std::bit_cast<V2>(std::bit_cast<SignBits>(x) & kMagnitude);
  const SignBits ok = (a > V2{0.0, 0.0}) & (a < V2{NumericErrorValue, NumericErrorValue});
  return (ok[0] & ok[1]) != 0;
}

// A term whose minors over a block are a run of consecutive entries.
struct RunTerm {
  const double* minors;
  double entry;
};

// Terms fused into one pass over a block: the block is read and written
// once for all of them.
constexpr int kFusedTerms = 8;

// out[i] = out[i] + minors_0[i]·entry_0 + … over the entries of a block,
// the terms added one after the other in their order (kStart: the first
// product replaces out[i]). A term to be subtracted comes with its entry
// negated: a − x·e and a + x·(−e) are the same double, signs of zero
// included, and so are −(x·e) and x·(−e).
template <bool kStart, int kTerms>
void Pass(double* out, const RunTerm* terms, std::uint32_t size) {
  const double* m[kTerms];
  V2 e[kTerms];
  for (int t = 0; t < kTerms; ++t) {
    m[t] = terms[t].minors;
    e[t] = V2{terms[t].entry, terms[t].entry};
  }
  std::uint32_t i = 0;
  for (; i + 2 <= size; i += 2) {
    V2 o = kStart ? Load(m[0] + i) * e[0] : Load(out + i) + Load(m[0] + i) * e[0];
    for (int t = 1; t < kTerms; ++t) o = o + Load(m[t] + i) * e[t];
    Store(out + i, o);
  }
  for (; i < size; ++i) {
    double o = kStart ? m[0][i] * terms[0].entry : out[i] + m[0][i] * terms[0].entry;
    for (int t = 1; t < kTerms; ++t) o = o + m[t][i] * terms[t].entry;
    out[i] = o;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Pass four entries at a time, on processors that have AVX2. The lanes
// multiply and add as the scalar operations do (no fused multiply-add), so
// the entries are the same doubles.
using V4 = double __attribute__((vector_size(32)));

__attribute__((target("avx2"))) inline V4 LoadWide(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <bool kStart, int kTerms>
__attribute__((target("avx2"))) void WidePass(double* out, const RunTerm* terms, std::uint32_t size) {
  const double* m[kTerms];
  V4 e[kTerms];
  for (int t = 0; t < kTerms; ++t) {
    m[t] = terms[t].minors;
    const double x = terms[t].entry;
    e[t] = V4{x, x, x, x};
  }
  std::uint32_t i = 0;
  for (; i + 4 <= size; i += 4) {
    V4 o = kStart ? LoadWide(m[0] + i) * e[0] : LoadWide(out + i) + LoadWide(m[0] + i) * e[0];
    for (int t = 1; t < kTerms; ++t) o = o + LoadWide(m[t] + i) * e[t];
    std::memcpy(out + i, &o, sizeof o);
  }
  for (; i < size; ++i) {
    double o = kStart ? m[0][i] * terms[0].entry : out[i] + m[0][i] * terms[0].entry;
    for (int t = 1; t < kTerms; ++t) o = o + m[t][i] * terms[t].entry;
    out[i] = o;
  }
}

const bool kHasWidePasses = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
bool wide_passes = kHasWidePasses;
#endif

// The same over the entries picks[0..count) of a block only.
template <bool kStart, int kTerms>
void PickedPass(double* out, const RunTerm* terms, const LowRank* picks, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t r = picks[i];
    double o = kStart ? terms[0].minors[r] * terms[0].entry : out[r] + terms[0].minors[r] * terms[0].entry;
    for (int t = 1; t < kTerms; ++t) o = o + terms[t].minors[r] * terms[t].entry;
    out[r] = o;
  }
}

// Pass over the entries of a block the plan evaluates: the terms' minors
// and out from `first` on, or the entries `picks` lists.
template <bool kStart, int kTerms>
void BlockPass(double* out, const RunTerm* terms, std::uint32_t first, std::uint32_t size,
               const LowRank* picks) {
  if (picks != nullptr) {
    PickedPass<kStart, kTerms>(out, terms, picks, size);
    return;
  }
  RunTerm shifted[kTerms];
  for (int t = 0; t < kTerms; ++t) shifted[t] = {terms[t].minors + first, terms[t].entry};
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (wide_passes) {
    WidePass<kStart, kTerms>(out + first, shifted, size);
    return;
  }
#endif
  Pass<kStart, kTerms>(out + first, shifted, size);
}

// BlockPass for 1..kFusedTerms terms.
template <bool kStart>
void FusedPass(double* out, const RunTerm* terms, int count, std::uint32_t first, std::uint32_t size,
               const LowRank* picks) {
  using Entry = void (*)(double*, const RunTerm*, std::uint32_t, std::uint32_t, const LowRank*);
  static constexpr auto kPasses = []<std::size_t... kCount>(std::index_sequence<kCount...>) {
    return std::array<Entry, sizeof...(kCount)>{&BlockPass<kStart, static_cast<int>(kCount) + 1>...};
  }(std::make_index_sequence<kFusedTerms>());
  kPasses[static_cast<std::size_t>(count - 1)](out, terms, first, size, picks);
}

// The sum at position p of an expansion: later terms are subtracted at odd
// positions and added at even ones.
inline double Step(double sum, double term, int p) { return p % 2 == 1 ? sum - term : sum + term; }

// Evaluates the block of the high part c[q..m−1] (increasing): entries
// base..base+C(low, q)−1 of the level, or with a forced low element those
// of them that hold it. True when one of them is NumericErrorValue.
//
// The expansion meets the elements from the highest down (kMirrored: from
// the lowest up), so the terms of the high elements, whole runs, come first
// and those of the low elements, entry by entry, after them (kMirrored: the
// other way round).
template <bool kReplaced, bool kMirrored>
bool FillBlock(const Level& level, const Plan& plan, int q, const int* c) {
  const int m = level.m;
  std::uint32_t base = 0;       // Σ_{j>=q} C(cj, j+1): the rank less the low part's
  std::uint32_t drop_high = 0;  // Σ_{j>=q} C(cj, j): the same after dropping a low element
  std::uint32_t spread = 0;     // the same over A's columns, for b's term
  for (int j = q; j < m; ++j) {
    base += Choose(c[j], j + 1);
    drop_high += Choose(c[j], j);
    if constexpr (kReplaced) spread += Choose(c[j] + (c[j] >= level.split ? 1 : 0), j + 1);
  }
  // Dropping cj leaves the low part and the rank
  // Σ_{q<=u<j} C(cu, u+1) + Σ_{u>j} C(cu, u) of the high part.
  std::uint32_t high_rank[kMaxSet];
  {
    std::uint32_t tail = 0;    // Σ_{u>=j} C(cu, u+1)
    std::uint32_t suffix = 0;  // Σ_{u>j} C(cu, u)
    for (int j = m - 1; j >= q; --j) {
      tail += Choose(c[j], j + 1);
      high_rank[j] = (base - tail) + suffix;
      suffix += Choose(c[j], j);
    }
  }
  const double* b_minors = level.plain + spread;
  // The terms of the high elements, and b's where it falls among them, in
  // the order of the expansion. b comes after the elements from `split` up
  // (kMirrored: below `split`). When it falls among the high elements or
  // just next to them, every low element lies below `split`, so the low
  // part's columns are its own and b's minors over the block are a run too.
  RunTerm terms[kMaxSet + 1];
  int count = 0;
  bool b_placed = !kReplaced || level.split < plan.low;
  for (int u = 0; u < m - q; ++u) {
    const int j = kMirrored ? q + u : m - 1 - u;
    if (!b_placed && (kMirrored ? c[j] >= level.split : c[j] < level.split)) {
      terms[count++] = {b_minors, level.b_entry};
      b_placed = true;
    }
    terms[count++] = {level.below + high_rank[j], level.row[c[j]]};
  }
  if (!b_placed && !kMirrored) terms[count++] = {b_minors, level.b_entry};
  const bool b_end = !b_placed && kMirrored;  // b's run after all others
  if (b_end) terms[count++] = {b_minors, level.b_entry};
  const bool b_low = kReplaced && level.split < plan.low;  // b among the low elements' terms

  const LowRank* picks = plan.pick_count[q] > 0 ? plan.picks.data() + kLowStart[q] : nullptr;
  const std::uint32_t first = plan.forced_low && picks == nullptr ? Choose(plan.low - 1, q) : 0;
  const std::uint32_t size = picks != nullptr          ? std::uint32_t{plan.pick_count[q]}
                             : plan.forced_low ? Choose(plan.low - 1, q - 1)
                                               : Choose(plan.low, q);
  const auto entry_at = [&](std::uint32_t i) { return picks != nullptr ? std::uint32_t{picks[i]} : first + i; };
  double* out = level.out + base;
  const LowSets& lows = Lows();
  const LowRank* drop = lows.drop[q].data();
  const double* low_minors = level.below + drop_high;
  const std::uint32_t* low_spread = b_low ? plan.low_spread.data() + kLowStart[q] : nullptr;
  // How many low elements' terms come before b's.
  const std::uint8_t* b_at = b_low ? plan.b_at.data() + kLowStart[q] : nullptr;
  const std::uint8_t* element = lows.element[q].data();
  const double* row = level.row;
  // The t-th low term of the expansion is that of low element low_index(t).
  const auto low_index = [&](int t) { return kMirrored ? t : q - 1 - t; };
  const int low_terms = q + (b_low ? 1 : 0);
  const int low_first = kMirrored ? 0 : count;      // position of the first low term
  const int run_first = kMirrored ? low_terms : 0;  // position of the first run

  // One entry term by term, as the expansion does it.
  const auto checked = [&](std::uint32_t r) {
    ExpansionSum sum;
    const auto runs = [&] {
      for (int t = 0; t < count; ++t) sum.Feed(terms[t].minors[r], terms[t].entry);
    };
    if (!kMirrored) runs();
    const int b_place = b_low ? b_at[r] : -1;
    for (int t = 0; t < q; ++t) {
      if (t == b_place) sum.Feed(b_minors[low_spread[r]], level.b_entry);
      const int i = low_index(t);
      sum.Feed(low_minors[drop[r * q + i]], row[element[r * q + i]]);
    }
    if (b_place == q) sum.Feed(b_minors[low_spread[r]], level.b_entry);
    if (kMirrored) runs();
    return sum.Result();
  };

  bool faulted = false;
  if (level.below_faulted || (kReplaced && level.plain_faulted)) {
    for (std::uint32_t i = 0; i < size; ++i) {
      const std::uint32_t r = entry_at(i);
      out[r] = checked(r);
      faulted |= IsNumericError(out[r]);
    }
    return faulted;
  }

  bool started = false;  // whether out holds a sum yet
  const auto run_phase = [&] {
    // The terms with a non-zero entry, subtracted ones with the entry
    // negated, passed over the block a few at a time.
    RunTerm live[kMaxSet + 1];
    int live_count = 0;
    for (int t = 0; t < count; ++t) {
      const double e = terms[t].entry;
      if (e == 0.0) continue;
      // +0 ∓ the first product is ∓ the product, up to the sign of a zero.
      live[live_count++] = {terms[t].minors, (run_first + t) % 2 == 1 ? -e : e};
    }
    for (int t = 0; t < live_count; t += kFusedTerms) {
      const int fused = std::min(kFusedTerms, live_count - t);
      if (started) {
        FusedPass<false>(out, live + t, fused, first, size, picks);
      } else {
        FusedPass<true>(out, live + t, fused, first, size, picks);
        started = true;
      }
    }
  };
  const auto low_phase = [&] {
    if (low_terms == 0) return;
    // One entry's low terms alone.
    const auto entry_by_entry = [&](std::uint32_t r) {
      double sum = started ? out[r] : 0.0;
      int p = low_first;
      const int b_place = b_low ? b_at[r] : -1;
      const std::uint8_t* er = element + r * q;
      const LowRank* dr = drop + r * q;
      for (int t = 0; t < q; ++t) {
        if (t == b_place) sum = Step(sum, b_minors[low_spread[r]] * level.b_entry, p++);
        const int i = low_index(t);
        sum = Step(sum, low_minors[dr[i]] * row[er[i]], p++);
      }
      if (b_place == q) sum = Step(sum, b_minors[low_spread[r]] * level.b_entry, p++);
      out[r] = sum;
    };
    std::uint32_t i = 0;
    // Four entries at a time: their sums are independent chains, which
    // keeps the processor busy where one chain would wait for each sum.
    // With the row's entries tabled for the level, the four are
    // consecutive, and so are their entries and the ranks they drop to.
    if (plan.row_by_term != nullptr && !b_low) {
      const std::uint32_t stride = Choose(kLow, q);
      const double* rows = plan.row_by_term + kLowTermStart[q];
      const LowRank* drops = lows.drop_by_term[q].data();
      for (; i + 4 <= size; i += 4) {
        const std::uint32_t r0 = first + i;
        V2 s01 = started ? Load(out + r0) : V2{0.0, 0.0};
        V2 s23 = started ? Load(out + r0 + 2) : V2{0.0, 0.0};
        SignBits sign = low_first % 2 == 1 ? kNegate : SignBits{0, 0};
        for (int t = 0; t < q; ++t) {
          const std::size_t at = static_cast<std::size_t>(low_index(t)) * stride + r0;
          const LowRank* d = drops + at;
          s01 = s01 + V2{low_minors[d[0]], low_minors[d[1]]} * WithSign(Load(rows + at), sign);
          s23 = s23 + V2{low_minors[d[2]], low_minors[d[3]]} * WithSign(Load(rows + at + 2), sign);
          sign ^= kNegate;
        }
        Store(out + r0, s01);
        Store(out + r0 + 2, s23);
      }
    }
    // Otherwise the four must meet b's term at the same place.
    for (; i + 4 <= size; i += 4) {
      std::uint32_t r[4];
      for (int u = 0; u < 4; ++u) r[u] = entry_at(i + static_cast<std::uint32_t>(u));
      const int b_place = b_low ? b_at[r[0]] : -1;
      if (b_low && (b_at[r[1]] != b_place || b_at[r[2]] != b_place || b_at[r[3]] != b_place)) {
        for (std::uint32_t u : r) entry_by_entry(u);
        continue;
      }
      V2 s01 = started ? V2{out[r[0]], out[r[1]]} : V2{0.0, 0.0};
      V2 s23 = started ? V2{out[r[2]], out[r[3]]} : V2{0.0, 0.0};
      const std::uint8_t* e0 = element + r[0] * q;
      const std::uint8_t* e1 = element + r[1] * q;
      const std::uint8_t* e2 = element + r[2] * q;
      const std::uint8_t* e3 = element + r[3] * q;
      const LowRank* d0 = drop + r[0] * q;
      const LowRank* d1 = drop + r[1] * q;
      const LowRank* d2 = drop + r[2] * q;
      const LowRank* d3 = drop + r[3] * q;
      // The sign of the next term, carried by its entry as in the passes:
      // terms at odd positions are subtracted.
      SignBits sign = low_first % 2 == 1 ? kNegate : SignBits{0, 0};
      const auto step = [&](V2 m01, V2 e01, V2 m23, V2 e23) {
        s01 = s01 + m01 * WithSign(e01, sign);
        s23 = s23 + m23 * WithSign(e23, sign);
        sign ^= kNegate;
      };
      const auto b_step = [&] {
        const V2 e = {level.b_entry, level.b_entry};
        step(V2{b_minors[low_spread[r[0]]], b_minors[low_spread[r[1]]]}, e,
             V2{b_minors[low_spread[r[2]]], b_minors[low_spread[r[3]]]}, e);
      };
      for (int t = 0; t < q; ++t) {
        if (t == b_place) b_step();
        const int j = low_index(t);
        step(V2{low_minors[d0[j]], low_minors[d1[j]]}, V2{row[e0[j]], row[e1[j]]},
             V2{low_minors[d2[j]], low_minors[d3[j]]}, V2{row[e2[j]], row[e3[j]]});
      }
      if (b_place == q) b_step();
      out[r[0]] = s01[0];
      out[r[1]] = s01[1];
      out[r[2]] = s23[0];
      out[r[3]] = s23[1];
    }
    for (; i < size; ++i) entry_by_entry(entry_at(i));
    started = true;
  };
  if constexpr (kMirrored) {
    low_phase();
    run_phase();
  } else {
    run_phase();
    low_phase();
  }
  if (!started) {
    // Every term was left out for its zero entry: the sum is a zero.
    for (std::uint32_t i = 0; i < size; ++i) out[entry_at(i)] = 0.0;
  }
  const auto settle = [&](std::uint32_t r) {
    double x = out[r];
    if (x == 0.0 || !std::isfinite(x)) {
      x = checked(r);
      out[r] = x;
    }
    faulted |= IsNumericError(x);
  };
  std::uint32_t i = 0;
  if (picks == nullptr) {
    // Such entries are rare: four at a time are passed over when none is.
    for (; i + 4 <= size; i += 4) {
      const double* x = out + first + i;
      if (Ordinary(Load(x)) && Ordinary(Load(x + 2))) continue;
      for (std::uint32_t u = 0; u < 4; ++u) settle(first + i + u);
    }
  }
  for (; i < size; ++i) settle(entry_at(i));
  return faulted;
}

// The blocks of one chunk.
template <bool kReplaced, bool kMirrored>
bool FillChunk(const Level& level, const Plan& plan, const Chunk& chunk) {
  const int q = chunk.q;
  const int h = level.m - q - plan.forced;
  int v[kMaxSet];
  if (h > 0) Unrank(chunk.begin, h, plan.high_universe, v);
  bool faulted = false;
  for (std::uint32_t r = chunk.begin; r < chunk.end; ++r) {
    // The high part, increasing, at c[q..m−1].
    int c[kMaxSet];
    int k = q;
    bool placed = plan.forced == 0;
    for (int u = 0; u < h; ++u) {
      int position = plan.low + v[u];
      if (plan.forced && position >= level.forced) ++position;
      if (!placed && level.forced < position) {
        c[k++] = level.forced;
        placed = true;
      }
      c[k++] = position;
    }
    if (!placed) c[k++] = level.forced;
    faulted |= FillBlock<kReplaced, kMirrored>(level, plan, q, c);
    if (h > 0 && r + 1 < chunk.end) NextSet(v, h);
  }
  return faulted;
}

}  // namespace

bool UseWidePasses(bool on) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  wide_passes = on && kHasWidePasses;
  return wide_passes;
#else
  (void)on;
  return false;
#endif
}

void TableRowsOfEveryLevel(bool on) { row_table_entries = on ? 0 : kRowTableEntries; }

bool FillSarrusLevel(int n, const double* block, bool mirrored, double* out) {
  int s[3] = {0, 1, 2};
  bool faulted = false;
  const std::uint32_t count = Choose(n, 3);
  for (std::uint32_t i = 0; i < count; ++i, NextSet(s, 3)) {
    out[i] = mirrored ? SarrusAt(block, n - 1 - s[2], n - 1 - s[1], n - 1 - s[0]) : SarrusAt(block, s[0], s[1], s[2]);
    faulted |= IsNumericError(out[i]);
  }
  return faulted;
}

bool FillReplacedSarrusLevel(int universe, int split, int forced, bool mirrored, const double* packed,
                             double* out) {
  int v[2] = {0, 1};
  int s[2];
  const std::uint32_t count = forced >= 0 ? static_cast<std::uint32_t>(universe - 1) : Choose(universe, 2);
  // The positions of element e and of the replaced column.
  const auto position = [&](int e) { return mirrored ? universe - 1 - e : e; };
  const int replaced = mirrored ? universe - split : split;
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
    const int low = std::min(position(s[0]), position(s[1]));
    const int high = std::max(position(s[0]), position(s[1]));
    int slot[3];
    int j = 0;
    if (low < replaced) slot[j++] = low;
    if (high < replaced) slot[j++] = high;
    slot[j++] = kReplacedSlot;
    if (low >= replaced) slot[j++] = low;
    if (high >= replaced) slot[j++] = high;
    const double value = SarrusAt(packed, slot[0], slot[1], slot[2]);
    out[Choose(s[0], 1) + Choose(s[1], 2)] = value;
    faulted |= IsNumericError(value);
  }
  return faulted;
}

bool RunLevel(const Level& level, int workers, SharedStop& stop) {
  Plan plan = MakePlan(level);
  std::unique_ptr<double[]> row_by_term;
  bool picked = false;
  for (int q = plan.q_first; q <= plan.q_last; ++q) picked |= plan.pick_count[q] > 0;
  if (plan.entries >= row_table_entries && !picked) {
    row_by_term = std::make_unique_for_overwrite<double[]>(kLowTermStart[kLow + 1]);
    const LowSets& lows = Lows();
    for (int q = std::max(plan.q_first, 1); q <= plan.q_last; ++q) {
      const std::uint32_t count = Choose(kLow, q);
      const std::uint32_t used = Choose(plan.low, q);
      for (std::uint32_t r = 0; r < used; ++r) {
        for (int i = 0; i < q; ++i) {
          row_by_term[kLowTermStart[q] + static_cast<std::size_t>(i) * count + r] =
              level.row[lows.element[q][static_cast<std::size_t>(r) * q + i]];
        }
      }
    }
    plan.row_by_term = row_by_term.get();
  }
  const auto fill = [&](std::uint32_t i) {
    const Chunk chunk = plan.ChunkAt(i);
    if (level.mirrored) {
      return level.replaced ? FillChunk<true, true>(level, plan, chunk)
                            : FillChunk<false, true>(level, plan, chunk);
    }
    return level.replaced ? FillChunk<true, false>(level, plan, chunk)
                          : FillChunk<false, false>(level, plan, chunk);
  };
  if (plan.Chunks() == 1) return !stop.Poll(true) && fill(0);  // a small level: nothing to share
  return RunChunks(plan.Chunks(), plan.entries, workers, stop,
                   [&](std::size_t i) { return fill(static_cast<std::uint32_t>(i)); });
}

// Large tables ask for large pages where the system offers them: fewer page
// faults when they are first written, fewer address-translation misses when
// they are read.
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

}  // namespace chengheng::minors
