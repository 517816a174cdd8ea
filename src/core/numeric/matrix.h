#pragma once

#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

namespace chengheng {

// A table of doubles addressed A(i, j) with both indices from 0. The numeric
// routines use rows and columns from 1; index 0 is kept so that the numbers
// in the code match the row and column numbers users see.
class Matrix {
 public:
  Matrix() = default;
  // Extents: rows 0..rows-1, columns 0..cols-1, all 0.
  Matrix(int rows, int cols)
      : rows_(rows), cols_(cols),
        cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0) {}

  // A matrix for an order-n problem: indices 0..n in both directions.
  static Matrix Square(int n) { return Matrix(n + 1, n + 1); }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // True when rows 1..n and columns 1..n exist.
  bool Reaches(int n) const { return n < rows_ && n < cols_; }

  double& operator()(int i, int j) {
    assert(i >= 0 && i < rows_ && j >= 0 && j < cols_);
    return cells_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(j)];
  }
  double operator()(int i, int j) const {
    assert(i >= 0 && i < rows_ && j >= 0 && j < cols_);
    return cells_[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(j)];
  }

  // Row i as a contiguous run of Cols() doubles.
  const double* RowData(int i) const { return cells_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_); }

  void Fill(double v) {
    if (v == 0.0 && !std::signbit(v)) {
      // +0.0 is all zero bits: one memset, much faster than an element loop
      // for the 1001 x 25 value matrix that every read resets.
      if (!cells_.empty()) std::memset(cells_.data(), 0, cells_.size() * sizeof(double));
    } else {
      cells_.assign(cells_.size(), v);
    }
  }

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<double> cells_;
};

// A list of doubles with indices from 0, used from 1.
using Vector = std::vector<double>;

}  // namespace chengheng
