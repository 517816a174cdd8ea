#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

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

// det A(1..n, 1..n) for n = 1..25 (n = 1 gives A(1,1)). 0 for n < 1;
// NumericErrorValue for n > 25 (the matrix is not read), when the matrix does
// not reach n, or on a fault. Returns bit for bit what
// DeterminantByExpansion returns, but evaluates each distinct minor only once
// (see MinorTable), so every order completes: order 12 in well under a
// millisecond, order 25 in seconds.
double Determinant(int n, const Matrix& a);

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
// one value per column set, indexed by a bit mask (bit j−1 for column j),
// and fills it in increasing mask order: a set is always evaluated after
// all of its subsets. Sets of 3 columns are evaluated by Sarrus, larger
// sets by the expansion above, reading the minors of their subsets from the
// table. A set whose value is never needed (its term skipped for a zero) is
// evaluated too, but not used, so the values read are those the recursion
// computes, NumericErrorValue included.
//
// Cost: 2^n table entries, about n·2^(n−1) multiply-adds; memory 8·2^n
// bytes (256 MiB at order 25), held inside the object up to order 10.
class MinorTable {
 public:
  // Copies A(1..n, 1..n); the minors are evaluated at the first call below.
  // For n <= 3 there is nothing to tabulate. With n outside 1..25 or a
  // matrix that does not reach n, every result is NumericErrorValue.
  MinorTable(int n, const Matrix& a);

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

 private:
  static constexpr int kInlineOrder = 10;  // largest order held inline
  static constexpr int kStride = kMaxDeterminantOrder;

  // Entry of row r (1..n) and column bit c (column c+1).
  double& At(int r, int c) { return block_[static_cast<std::size_t>(r) * kStride + static_cast<std::size_t>(c)]; }

  double* Table() { return heap_ ? heap_.get() : inline_.data(); }
  void Evaluate();

  int n_;  // 0 when the arguments were out of range
  bool evaluated_ = false;
  double determinant_ = 0.0;
  // Rows 1..n (row 0 unused) of A(·, 1..n), column j at position j−1.
  std::array<double, (kMaxDeterminantOrder + 1) * kStride> block_;
  std::array<double, std::size_t{1} << kInlineOrder> inline_;
  std::unique_ptr<double[]> heap_;
  // Minors containing the replaced column, from the last call.
  std::array<double, std::size_t{1} << (kInlineOrder - 1)> scratch_inline_;
  std::unique_ptr<double[]> scratch_;  // in place of scratch_inline_ above kInlineOrder
  int last_column_ = 0;  // column replaced by the last call, 0 when none
  std::array<double, kMaxDeterminantOrder + 1> last_b_;  // its b(1..n)
};

}  // namespace chengheng
