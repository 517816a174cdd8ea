#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "numeric/matrix.h"

namespace chengheng {

// Determinants of the top-left n x n block of a Matrix (rows and columns
// 1..n), evaluated by cofactor expansion with a fixed order of operations:
//
// - order 2: A(1,1)·A(2,2) − A(1,2)·A(2,1);
// - order 3: rule of Sarrus, P − N with
//     P = (A11·A22)·A33 + (A12·A23)·A31 + (A13·A21)·A32,
//     N = (A13·A22)·A31 + (A12·A21)·A33 + (A11·A23)·A32,
//   each product formed left to right, each sum in the order written;
// - order 4 and above: expansion along the last row n, columns j = n..1. A
//   term with A(n, j) = 0 is skipped (its minor is not evaluated); the sign
//   starts at + for j = n and alternates with every j, skipped or not. The
//   (n, n) term sets D = minor·A(n, n); every later term does D = D + term or
//   D = D − term. With the (n, n) term skipped, D starts at +0. The minor of
//   column j is rows 1..n−1 with column j removed, evaluated the same way.
//
// Every one of these operations is part of the contract: the results are the
// same doubles, signs of zero included, on every machine.
//
// Faults: a product or sum that is not finite, or a minor that is itself
// NumericErrorValue, makes the whole result NumericErrorValue. No infinity
// or NaN is ever returned. The matrix is only read.

// Largest order the routines evaluate.
inline constexpr int kMaxDeterminantOrder = 25;

// det A(1..2, 1..2), 3, 4, 5, 6. NumericErrorValue on a fault or when the
// matrix does not reach the order.
double Determinant2(const Matrix& a);
double Determinant3(const Matrix& a);
double Determinant4(const Matrix& a);
double Determinant5(const Matrix& a);
double Determinant6(const Matrix& a);

// A request to end a long evaluation early: polled on the calling thread
// only, every few thousand minors (so a stop takes effect within about a
// millisecond); true asks the evaluation to stop. An empty request never
// stops.
using StopRequest = std::function<bool()>;

// det A(1..n, 1..n) for n = 1..25 (n = 1 gives A(1,1)). 0 for n < 1;
// NumericErrorValue for n > 25 (the matrix is not read), when the matrix does
// not reach n, or on a fault. Returns bit for bit what
// DeterminantByExpansion returns, by the cheaper of two ways: the plain
// expansion when it reaches few minors (zeros in the last rows skip whole
// branches: a diagonal matrix of order 25 is immediate, a banded one takes
// milliseconds), otherwise the table
// of minors evaluated level by level (see MinorTable), each distinct minor
// once, keeping only two levels at a time and sharing each large level among
// the processor cores: order 25 in about 85 MB (README gives the speed).
double Determinant(int n, const Matrix& a);

// Determinant(n, a) that polls `stop` while it evaluates the table; nullopt
// when the stop ended it. `workers` is the number of threads a large level
// is shared among (0: one per processor core); the result does not depend on
// it.
std::optional<double> DeterminantUnlessStopped(int n, const Matrix& a, const StopRequest& stop, int workers = 0);

// The number of minors the table of an order-n matrix holds (sets of 3 to n
// columns; 0 below order 4, where nothing is tabulated, and above order 25):
// the cost of one determinant by the table, in minors.
long TabulatedMinorCount(int n);

// A determinant of order n is evaluated by the plain expansion instead of
// a table costing `table_minors` when the expansion reaches at most this
// many minors (see DeterminantIfFewMinors). Below order 10 the count is of
// the expansion's paths, worth about a table entry each: a quarter of the
// table. From order 10 on it is of the distinct column sets reached, each
// then evaluated once through a hash map at several times a table entry's
// cost: a thirty-second of the table. Either way at most kMostPlainMinors,
// because the count of a dense matrix is wasted work and must give up
// early; a banded system of order 24 reaches a few thousand sets.
inline constexpr long kMostPlainMinors = 65536;
long PlainExpansionBudget(int n, long table_minors);

// The same determinant by the plain recursion: every minor of every term is
// copied out and expanded afresh, about n!/6 Sarrus evaluations for a dense
// matrix. Kept as the reference the fast evaluation is checked against; only
// practical up to about order 11.
double DeterminantByExpansion(int n, const Matrix& a);

// The numerator of Cramer's rule: det A(1..n, 1..n) with column k replaced
// by b(1..n), row r receiving b(r), evaluated as Determinant on a copy; a
// and b are only read. NumericErrorValue on a fault, when k is outside 1..n
// (so for every k when n < 1), n > 25, the matrix does not reach n or b has
// no index n.
double CramerNumerator(int n, const Vector& b, const Matrix& a, int k);

// A quick test that proves some singular matrices singular without
// evaluating them. True, in this order, when: n <= 0; n = 1 and A(1,1) = 0;
// some row of A(1..n, 1..n) is all zero; some column is all zero; two rows
// k < l are proportional; two columns l < m are proportional.
// Rows k and l are proportional when A(k,1)/A(l,1) equals A(k,m)/A(l,m)
// exactly for m = 2..n, with A(l,m) != 0 throughout. The partners l of row k
// are tried in increasing order, and a zero A(l,1) ends the search for row k
// (later rows are not tried). Columns likewise, with row 1 in place of
// column 1. A division that overflows, or a matrix that does not reach n,
// gives false. A singular matrix showing none of these patterns passes.
bool IsEvidentlySingular(int n, const Matrix& a);

// The minors that the expansion of an order-n matrix reaches, each evaluated
// once.
//
// Expanding A along row n, then each minor along its own last row, and so
// on, only ever reaches minors made of the top rows 1..m and some set S of m
// columns (in increasing order); by the rules above the value of such a
// minor depends on S alone, not on the path that reached it. The table keeps
// one value per column set and fills it level by level: the sets of m
// columns (level m) are evaluated from those of m − 1, sets of 3 columns by
// Sarrus. A set whose value is never needed (its term skipped for a zero) is
// evaluated too, but not used, so the values read are those the recursion
// computes, NumericErrorValue included.
//
// Within a level the sets are kept in colexicographic order: set
// {c1 < c2 < … < cm} (columns from 0) sits at index C(c1,1) + C(c2,2) + … +
// C(cm,m), and the whole level lies in one block. The sets that share their
// columns from the eleventh on (their high part) are consecutive, ordered
// by their lowest columns; for each of them, dropping a high column leaves
// sets that are consecutive in the level below in the same order. A level
// is therefore evaluated by such runs: the terms of the high columns as
// streams of products and sums over a run, the terms of the low columns
// from a small fixed table of places. Each entry still gets its own terms
// in the expansion's order. The one liberty taken is with a term whose
// entry is zero: it is left out with its whole run, or added as a product
// with zero, where the expansion skips it. That can change the sign of a
// zero result and nothing else, so every entry that comes out zero is
// evaluated again term by term. Zeros in the matrix therefore cost nothing
// extra. The entries of a level are independent: a large level
// (tens of thousands of entries) is shared among `workers` threads, kept
// for the life of the process, that take chunks of a few thousand entries
// in turn. Each entry is evaluated by the same operations whatever thread
// evaluates it, so the results do not depend on the number of workers.
//
// Cost: 2^n table entries, about n·2^(n−1) multiply-adds, memory 8·2^n
// bytes (128 MiB at order 24), held inside the object up to order 10.
//
// Stopping: the request given to the constructor is polled on the calling
// thread every few thousand entries; once it returns true the evaluation
// ends, that call and every later one return NumericErrorValue, and
// Stopped() is true.
class MinorTable {
 public:
  // Copies A(1..n, 1..n); the minors are evaluated at the first call below.
  // For n <= 3 there is nothing to tabulate. With n outside 1..25 or a
  // matrix that does not reach n, every result is NumericErrorValue.
  // `workers`: threads a large level is shared among, 0 for one per
  // processor core.
  MinorTable(int n, const Matrix& a, StopRequest stop = {}, int workers = 0);

  MinorTable(const MinorTable&) = delete;
  MinorTable& operator=(const MinorTable&) = delete;

  // det A(1..n, 1..n); the same double as Determinant(n, a).
  double Determinant();

  // det of A(1..n, 1..n) with column k replaced by b(1..n) (row r receives
  // b(r)); the same double as Determinant on such a copy. Minors that do not
  // contain column k are taken from the table; the 2^(n−1) that do are
  // evaluated in a second table (8·2^(n−1) bytes) kept for the next call. A
  // call for column k ± 1 of the last call with the same b evaluates only
  // half of them (the other half are the same minors), so columns 1..n in
  // turn cost about n/4 determinants. NumericErrorValue on a fault, when k
  // is outside 1..n or when b has no index n.
  double ReplacedColumnDeterminant(int k, const Vector& b);

  // The same two determinants by the plain expansion, evaluated only when
  // the plain expansion reaches at most `most_minors` minors; nullopt when
  // it reaches more. Below order 10 each sub-block it expands, down to those
  // of order 3, counts once for every path that leads to it; from order 10
  // on each distinct column set of four or more columns counts once, and
  // the evaluation keeps each such minor's value the first time it meets
  // it (the same doubles: a minor's value depends on its column set alone).
  // The count ends as soon as it exceeds the bound, at once for a block
  // whose last rows hold no zero. Orders up to 3 and the failures give what
  // the routines above give.
  std::optional<double> DeterminantIfFewMinors(long most_minors) const;
  std::optional<double> ReplacedColumnDeterminantIfFewMinors(int k, const Vector& b, long most_minors) const;

  // True once the stop request ended an evaluation.
  bool Stopped() const { return stopped_; }

 private:
  static constexpr int kInlineOrder = 10;  // largest order held inline
  static constexpr int kStride = kMaxDeterminantOrder;

  // Entry of row r (1..n) and column bit c (column c+1).
  double& At(int r, int c) { return block_[static_cast<std::size_t>(r) * kStride + static_cast<std::size_t>(c)]; }

  double* Table() { return heap_ ? heap_.get() : inline_.data(); }
  void Evaluate();
  // Evaluates levels 3..top of the table, mirrored or not (see
  // ReplacedColumnDeterminant); false when the stop request ended it.
  bool FillLevels(bool mirrored, int top);

  int n_;  // 0 when the arguments were out of range
  int workers_;
  StopRequest stop_;
  bool stopped_ = false;
  bool evaluated_ = false;
  double determinant_ = 0.0;
  // Rows 1..n (row 0 unused) of A(·, 1..n), column j at position j−1.
  std::array<double, (kMaxDeterminantOrder + 1) * kStride> block_;
  // Level m of the table (sets of m columns, m = 3..n) starts at
  // level_start_[m]; level m of the second table (sets of m columns other
  // than the replaced one, m = 2..n−1) at replaced_start_[m].
  std::array<std::size_t, kMaxDeterminantOrder + 2> level_start_{};
  std::array<std::size_t, kMaxDeterminantOrder + 2> replaced_start_{};
  // Whether a level holds NumericErrorValue anywhere (levels without one
  // are read without checking each minor). For the second table the mark
  // only grows while its levels are updated in part.
  std::array<bool, kMaxDeterminantOrder + 2> level_faulted_{};
  std::array<bool, kMaxDeterminantOrder + 2> replaced_faulted_{};
  std::array<double, std::size_t{1} << kInlineOrder> inline_;
  std::unique_ptr<double[]> heap_;
  // Minors containing the replaced column, from the last call.
  std::array<double, std::size_t{1} << (kInlineOrder - 1)> scratch_inline_;
  std::unique_ptr<double[]> scratch_;  // in place of scratch_inline_ above kInlineOrder
  int last_column_ = 0;  // column replaced by the last call, 0 when none
  bool last_mirrored_ = false;   // whether its table was mirrored
  bool table_mirrored_ = false;  // whether A's table is (see ReplacedColumnDeterminant)
  std::array<double, kMaxDeterminantOrder + 1> last_b_;  // its b(1..n)
};

}  // namespace chengheng
