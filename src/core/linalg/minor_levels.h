#pragma once

// The levels of a table of minors: level m holds the minor of the top rows
// over every set of m columns, evaluated from level m − 1 along the
// expansion row. Internal to the determinant routines.

#include <cstddef>
#include <memory>

#include "linalg/column_sets.h"
#include "linalg/level_pool.h"

namespace chengheng::minors {

// Position of the replacing column in the compressed block of a replaced
// column's table; compressed columns use 0..n−2 <= 23.
inline constexpr int kReplacedSlot = kStride - 1;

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
//
// With `forced` >= 0 (a replaced column's table only) only the sets holding
// that element are evaluated; the other entries are left as they are.
//
// A mirrored table numbers the positions from the other end: element e is
// position (column, or compressed position) universe−1−e, and the table
// holds each set at the rank of its elements. The expansion then meets the
// elements from the lowest up, and b comes after the elements below
// `split`. A replaced column's table and A's table it reads are mirrored
// alike; A's columns of a replaced table's elements are again e below
// `split` and e+1 from it on. Mirroring changes where an entry is kept,
// never its value.
struct Level {
  int m = 0;
  int universe = 0;              // number of elements
  const double* row = nullptr;   // the expansion row's entries by element
  const double* below = nullptr; // level m−1 of this table
  bool below_faulted = false;    // level m−1 holds NumericErrorValue
  double* out = nullptr;         // level m
  bool replaced = false;
  int split = 0;
  double b_entry = 0.0;           // b's entry in the expansion row
  const double* plain = nullptr;  // level m of A's table
  bool plain_faulted = false;     // it holds NumericErrorValue
  int forced = -1;
  bool mirrored = false;
};

// Level 3 of an order-n block: the Sarrus minor of every 3-subset of the
// columns 0..n−1, the table mirrored or not. True when one of them is
// NumericErrorValue.
bool FillSarrusLevel(int n, const double* block, bool mirrored, double* out);

// Level 2 of a replaced column's table: Sarrus on the two positions of s
// and b in their sequence, from a block whose column kReplacedSlot holds b
// (positions not mirrored); with `forced` >= 0 only the sets holding it.
// `split` and `forced` are given as the level's elements are. True when an
// entry written is NumericErrorValue.
bool FillReplacedSarrusLevel(int universe, int split, int forced, bool mirrored, const double* packed,
                             double* out);

// Fills a level, shared among `workers` threads; true when an entry written
// is NumericErrorValue. Each entry is the double the expansion gives,
// whatever thread evaluates it.
bool RunLevel(const Level& level, int workers, SharedStop& stop);

// Whether the passes over runs of entries take four entries at a time
// (AVX2, on processors that have it; the default) or two. Both give the
// same doubles; the choice is for comparing them and holds for the whole
// process, so it is made while no evaluation runs. Returns whether the
// wide passes are now used.
bool UseWidePasses(bool on);

// Whether every level takes the expansion row's entries of its low parts
// from a table made for it, or (the default) only the large ones, where it
// pays. Both give the same doubles; the choice is for comparing them and
// holds for the whole process, so it is made while no evaluation runs.
void TableRowsOfEveryLevel(bool on);

// Room for `count` table entries, not initialised.
std::unique_ptr<double[]> AllocateLevels(std::size_t count);

}  // namespace chengheng::minors
