#pragma once

#include <flint/flint.h>
#include <flint/fmpq.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mat.h>

#include <cstdint>
#include <span>
#include <vector>

#include "numeric/matrix.h"

namespace chengheng {

// The building blocks of the exact arithmetic: FLINT's integers, rationals
// and integer matrices owned in C++, and doubles taken apart into integers and powers of
// two. Every finite double is m·2^e with an integer m, so sums, products and
// the solutions of linear systems built from doubles are rational numbers
// that these integers hold without any rounding.

class Integer {
 public:
  Integer() { fmpz_init(v_); }
  ~Integer() { fmpz_clear(v_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  fmpz* get() { return v_; }
  const fmpz* get() const { return v_; }

 private:
  fmpz_t v_;
};

class Rational {
 public:
  Rational() { fmpq_init(v_); }
  ~Rational() { fmpq_clear(v_); }
  Rational(const Rational&) = delete;
  Rational& operator=(const Rational&) = delete;
  fmpq* get() { return v_; }
  const fmpq* get() const { return v_; }

 private:
  fmpq_t v_;
};

class IntegerMatrix {
 public:
  IntegerMatrix(long rows, long cols) { fmpz_mat_init(m_, rows, cols); }
  ~IntegerMatrix() { fmpz_mat_clear(m_); }
  IntegerMatrix(const IntegerMatrix&) = delete;
  IntegerMatrix& operator=(const IntegerMatrix&) = delete;
  fmpz_mat_struct* get() { return m_; }
  const fmpz_mat_struct* get() const { return m_; }
  fmpz* at(long i, long j) { return fmpz_mat_entry(m_, i, j); }
  const fmpz* at(long i, long j) const { return fmpz_mat_entry(m_, i, j); }

 private:
  fmpz_mat_t m_;
};

// A finite double as mantissa * 2^exponent with an odd mantissa (0 for 0).
struct Binary {
  std::int64_t mantissa = 0;
  long exponent = 0;
};
Binary Decompose(double v);

// The smallest exponent of the non-zero values (0 when all are zero), so
// that every value is an integer multiple of 2^result.
long CommonExponent(std::span<const Binary> values);

// z = b / 2^common, an integer (common <= b.exponent).
void SetScaled(fmpz* z, const Binary& b, long common);

// num / den * 2^exp2 rounded to the nearest double, ties to even, with
// gradual underflow. Sets out_of_range (and returns 0) when the rounded
// magnitude passes the largest finite double.
double RoundRational(const fmpz* num, const fmpz* den, long exp2, bool& out_of_range);

// RoundRational with its working integers kept between calls, for many
// roundings in a row.
class RationalRounder {
 public:
  double Round(const fmpz* num, const fmpz* den, long exp2, bool& out_of_range);

 private:
  Integer a_, b_, q_, r_;
};

// The same as a magnitude for comparisons with tolerances: +infinity when
// it passes the largest double.
double RationalMagnitude(const fmpz* num, const fmpz* den, long exp2);

// FLINT keeps a cache of integers for each thread. Every exact routine calls
// this first, so that a thread that did exact work frees its cache when it
// ends (a window's worker thread would leave it behind on every run).
void FreeCacheAtThreadEnd();

// The least squares of Y = c0 + c1*X1 + ... + cp*Xp over rows 1..m, exactly.
// Column j of the design (0: the constant 1, 1..p: the regressors, p + 1:
// Y) is scaled by its own power of two to integers: value(i, j) =
// z(i, j)·2^exponent(j). The normal equations Z'Z, summed exactly, are
// solved for c(l) = w(l) / den · 2^(exponent(p+1) − exponent(l)), den > 0.
// So c(l)·X_l(i) = w(l)·z(i, l)·2^exponent(p+1) / den, and the fitted value
// of row i is (Σ_l w(l)·z(i, l)) · 2^exponent(p+1) / den.
// gram = Z'Z holds the exact sums of products of the columns, Y's included.
struct IntegerLeastSquares {
  IntegerLeastSquares(int m, int p)
      : m(m), p(p), z(m, p + 2), exponent(static_cast<std::size_t>(p) + 2, 0), gram(p + 2, p + 2), w(p + 1, 1) {}
  int m;
  int p;
  IntegerMatrix z;
  std::vector<long> exponent;
  IntegerMatrix gram;
  IntegerMatrix w;
  Integer den;
  bool solved = false;  // false: the normal equations are singular
};

// Fills z and the exponents from y(1..m) and x (rows 1..m, columns 1..p),
// all finite, and solves the normal equations. False when the arguments
// do not reach m and p; otherwise true, with `solved` telling whether the
// system had a unique solution.
bool SolveIntegerLeastSquares(std::span<const double> y, const Matrix& x, IntegerLeastSquares& ls);

}  // namespace chengheng
