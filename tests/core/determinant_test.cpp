#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "linalg/cramer.h"
#include "linalg/determinant.h"
#include "linalg/minor_levels.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

using Rows = std::vector<std::vector<double>>;

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The matrix with rows 1..n taken from `rows` (row 0 and column 0 unused).
Matrix FromRows(const Rows& rows) {
  const int n = static_cast<int>(rows.size());
  Matrix a = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) a(r, c) = rows[r - 1][c - 1];
  }
  return a;
}

// The diagonal matrix with entries 1..n.
Matrix Diagonal(int n) {
  Matrix a = Matrix::Square(n);
  for (int i = 1; i <= n; ++i) a(i, i) = i;
  return a;
}

// Random entries of a few kinds, drawn straight from the engine's output so
// that the matrices are the same with every standard library. The scales of
// the near-overflow and near-underflow kinds are set so that, at orders
// 7..11, about half of the determinants land on either side of the limit.
enum class Kind {
  kDenseInteger,    // -9..9, rarely 0
  kSparseFraction,  // 40 % zeros, the others k/7 with |k| <= 1000
  kNearOverflow,    // dense, |det| around 1E+308: some overflow, some not
  kHugeSparse,      // 40 % zeros, 4 % near 1E+160, the others below 15:
                    // overflowing minors that a zero entry may skip, or a
                    // small one may multiply
  kNearUnderflow,   // 30 % zeros, |det| around 1E-318: products underflow
                    // to zeros of either sign and to subnormals
};

class RandomMatrices {
 public:
  explicit RandomMatrices(std::uint64_t seed) : rng_(seed) {}

  int Below(int k) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(k)); }

  Matrix Make(Kind kind, int n) {
    const double offset = Below(13) - 6;  // per matrix, in powers of ten of the determinant
    Matrix a = Matrix::Square(n);
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) {
        switch (kind) {
          case Kind::kDenseInteger:
            a(r, c) = Below(19) - 9;
            break;
          case Kind::kSparseFraction:
            a(r, c) = Below(5) < 2 ? 0.0 : Fraction();
            break;
          case Kind::kNearOverflow:
            a(r, c) = Fraction() * std::pow(10.0, (324.0 - 6.75 * n + offset) / n + Below(9) - 4);
            break;
          case Kind::kHugeSparse: {
            const int u = Below(100);
            a(r, c) = u < 40 ? 0.0 : u < 44 ? Fraction() * 1e160 : Fraction() / 100;
            break;
          }
          case Kind::kNearUnderflow:
            a(r, c) = Below(10) < 3 ? 0.0 : Fraction() * std::pow(10.0, -(313.0 + 2 * n + offset) / n - Below(5));
            break;
        }
      }
    }
    return a;
  }

  Vector MakeVector(int n) {
    Vector b(static_cast<std::size_t>(n) + 1, 0.0);
    for (int r = 1; r <= n; ++r) b[static_cast<std::size_t>(r)] = Below(2) == 0 ? 0.0 : Fraction();
    return b;
  }

 private:
  double Fraction() { return (Below(2001) - 1000) / 7.0; }

  std::mt19937_64 rng_;
};

constexpr Kind kAllKinds[] = {Kind::kDenseInteger, Kind::kSparseFraction, Kind::kNearOverflow,
                              Kind::kHugeSparse, Kind::kNearUnderflow};

double FixedOrderRoutine(int n, const Matrix& a) {
  switch (n) {
    case 2: return Determinant2(a);
    case 3: return Determinant3(a);
    case 4: return Determinant4(a);
    case 5: return Determinant5(a);
    default: return Determinant6(a);
  }
}

TEST(Determinant, WorkedExamples) {
  Matrix order8_overflow = Diagonal(8);
  order8_overflow(1, 1) = 1e200;
  order8_overflow(2, 2) = 1e200;
  struct Case {
    std::string name;
    int n;
    Matrix a;
    double expected;
  };
  const std::vector<Case> cases = {
      {"3x3 example", 3, FromRows({{1, 1, 1}, {1, 2, 3}, {1, 10, 100}}), 81.0},
      // Products formed left to right: (row 1 · row 2) underflows to 0
      // before row 3 scales it back up, so every product is 0.
      {"Sarrus products left to right", 3,
       FromRows({{1e-200, 2e-200, 3e-200}, {4e-200, 5e-200, 7e-200}, {1e200, 3e200, 2e200}}), 0.0},
      // Sums in order: P = (1E+16 − 1E+16) + 1 = 1, N = (1 − 1E+16) + 1E+16 = 0.
      {"Sarrus sums in order", 3, FromRows({{1e16, -1e16, 1}, {1, 1, 1}, {1, 1, 1}}), 1.0},
      {"diagonal 1..7", 7, Diagonal(7), 5040.0},
      {"zero last row skips every term", 5,
       FromRows({{1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 4, 5, 1, 2}, {4, 5, 1, 2, 3}, {0, 0, 0, 0, 0}}), 0.0},
      // The (n,n) term sets D: a zero minor times -1 leaves D = -0.
      {"(n,n) term sets the sign of zero", 4,
       FromRows({{1, 2, 3, 0}, {2, 4, 6, 0}, {1, 1, 1, 0}, {0, 0, 0, -1}}), -0.0},
      // With the (n,n) term skipped, D starts at +0 and +0 - (-0) = +0.
      {"later terms start from +0", 4,
       FromRows({{1, 2, 3, 0}, {2, 4, 5, 0}, {1, 1, 1, 0}, {0, 0, -1, 0}}), 0.0},
      {"2x2 of 1E+200 overflows", 2, FromRows({{1e200, 1e200}, {1e200, 1e200}}), NumericErrorValue},
      {"overflowing minor of order 3 reaches the top", 8, order8_overflow, NumericErrorValue},
      // The overflowed minor is the finite NumericErrorValue: halving it
      // must not pass for a result.
      {"overflowed minor times 0.5", 4,
       FromRows({{1e200, 0, 0, 0}, {0, 1e200, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.5}}), NumericErrorValue},
      {"order 1", 1, FromRows({{-3.5}}), -3.5},
      {"order 0", 0, FromRows({{7}}), 0.0},
      {"negative order", -2, FromRows({{7}}), 0.0},
      {"order 26 is refused", 26, Diagonal(26), NumericErrorValue},
      {"matrix smaller than the order", 4, Diagonal(3), NumericErrorValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bits(Determinant(c.n, c.a)), Bits(c.expected)) << Determinant(c.n, c.a);
    EXPECT_EQ(Bits(DeterminantByExpansion(c.n, c.a)), Bits(c.expected)) << DeterminantByExpansion(c.n, c.a);
    if (c.n >= 2 && c.n <= 6) {
      EXPECT_EQ(Bits(FixedOrderRoutine(c.n, c.a)), Bits(c.expected));
    }
  }
}

// The table of minors must give the double the plain recursion gives, for
// every kind of matrix: signs of zero, skipped terms whose minors overflow,
// NumericErrorValue passed up. Orders 2..6 also go through the fixed-order
// routines; orders up to 10 use the table held inline, 11 the allocated one.
TEST(Determinant, EqualsThePlainExpansionBitForBit) {
  RandomMatrices random(20240611);
  int faults = 0;
  int finite_near_limit = 0;
  int zeros = 0;
  int negative_zeros = 0;
  for (int n = 2; n <= 11; ++n) {
    // A dense order-11 matrix takes the recursion a tenth of a second
    // (seconds under the sanitizers): few matrices at the top orders.
    const int per_kind = n <= 8 ? 8 : n == 9 ? 3 : n == 10 ? 2 : 1;
    for (Kind kind : kAllKinds) {
      for (int i = 0; i < per_kind; ++i) {
        const Matrix a = random.Make(kind, n);
        const double expected = DeterminantByExpansion(n, a);
        const double d = Determinant(n, a);
        ASSERT_EQ(Bits(d), Bits(expected)) << "order " << n << " kind " << static_cast<int>(kind) << " matrix "
                                           << i << ": " << d << " vs " << expected;
        if (n <= 6) {
          ASSERT_EQ(Bits(FixedOrderRoutine(n, a)), Bits(expected)) << "order " << n;
        }
        if (n >= 7) {
          faults += IsNumericError(d);
          finite_near_limit += (kind == Kind::kNearOverflow || kind == Kind::kHugeSparse) && !IsNumericError(d);
          zeros += d == 0.0;
        }
        negative_zeros += d == 0.0 && std::signbit(d);
      }
    }
  }
  // The kinds above are meant to reach each of these cases at the higher
  // orders; make sure they still do.
  EXPECT_GE(faults, 10);
  EXPECT_GE(finite_near_limit, 10);
  EXPECT_GE(zeros, 2);
  EXPECT_GE(negative_zeros, 1);
}

// A's copy with column k replaced by b.
Matrix Replaced(const Matrix& a, const Vector& b, int k) {
  Matrix copy = a;
  for (int r = 1; r < a.Rows(); ++r) copy(r, k) = b[static_cast<std::size_t>(r)];
  return copy;
}

// The table of minors itself, whatever the plain expansion would cost, with
// one worker and with two: D, every numerator (in an order that both reuses
// and overwrites the minors of the column before) and the two-level
// determinant against the plain recursion.
TEST(MinorTable, EqualsThePlainExpansionWithOneWorkerAndTwo) {
  RandomMatrices random(314);
  for (int n = 4; n <= 11; ++n) {
    // The recursion takes a tenth of a second at order 11: numerators up to
    // order 9 only.
    const bool numerators = n <= 9;
    for (Kind kind : kAllKinds) {
      const Matrix a = random.Make(kind, n);
      const Vector b = random.MakeVector(n);
      const double expected = DeterminantByExpansion(n, a);
      std::vector<double> expected_k(static_cast<std::size_t>(n) + 1);
      if (numerators) {
        for (int k = 1; k <= n; ++k) {
          expected_k[static_cast<std::size_t>(k)] = DeterminantByExpansion(n, Replaced(a, b, k));
        }
      }
      for (int workers : {1, 2}) {
        SCOPED_TRACE("order " + std::to_string(n) + " kind " + std::to_string(static_cast<int>(kind)) + " workers " +
                     std::to_string(workers));
        ASSERT_EQ(Bits(*DeterminantUnlessStopped(n, a, {}, workers)), Bits(expected));
        MinorTable table(n, a, {}, workers);
        ASSERT_EQ(Bits(table.Determinant()), Bits(expected));
        if (!numerators) continue;
        for (int k : {1, 2, 3, n, n - 1, 2, n - 2, 1}) {
          ASSERT_EQ(Bits(table.ReplacedColumnDeterminant(k, b)), Bits(expected_k[static_cast<std::size_t>(k)]))
              << "column " << k;
        }
      }
    }
  }
}

// Large levels are shared among the workers in ranges: every split gives
// the same doubles.
// The same holds for the width of the passes over runs of entries (two or,
// with AVX2, four at a time), zeros of either sign and overflows included.
TEST(MinorTable, ResultsDoNotDependOnTheNumberOfWorkers) {
  constexpr int n = 20;
  RandomMatrices random(2718);
  for (Kind kind : {Kind::kDenseInteger, Kind::kNearOverflow, Kind::kSparseFraction, Kind::kNearUnderflow}) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)));
    const Matrix a = random.Make(kind, n);
    const Vector b = random.MakeVector(n);
    std::vector<std::uint64_t> first;
    for (bool wide : {true, false}) {
      minors::UseWidePasses(wide);
      for (int workers : {1, 2, 3}) {
        MinorTable table(n, a, {}, workers);
        std::vector<std::uint64_t> bits = {Bits(table.Determinant()),
                                           Bits(*DeterminantUnlessStopped(n, a, {}, workers))};
        for (int k : {1, 2, 7, 16, 17}) bits.push_back(Bits(table.ReplacedColumnDeterminant(k, b)));
        if (first.empty()) {
          first = bits;
        } else {
          EXPECT_EQ(bits, first) << "workers " << workers << (wide ? ", wide" : ", narrow");
        }
      }
    }
    minors::UseWidePasses(true);
  }
}

// Banded matrices (zeros off a band, values of every kind on it) reach few
// distinct minors along very many paths: from order 10 the plain expansion
// keeps each minor's value once reached. D and the numerators (a full
// column b in the band matrix) must be the table's doubles, which the tests
// above hold to the plain recursion.
TEST(MinorTable, BandedMatricesByTheReachedMinors) {
  RandomMatrices random(1618);
  for (int n : {10, 16}) {
    for (int band : {1, 2, 3}) {
      for (Kind kind : kAllKinds) {
        SCOPED_TRACE("order " + std::to_string(n) + " band " + std::to_string(band) + " kind " +
                     std::to_string(static_cast<int>(kind)));
        Matrix a = random.Make(kind, n);
        for (int r = 1; r <= n; ++r) {
          for (int c = 1; c <= n; ++c) {
            if (std::abs(r - c) > band) a(r, c) = 0.0;
          }
        }
        const Vector b = random.MakeVector(n);
        MinorTable table(n, a, {}, 1);
        const std::optional<double> d = table.DeterminantIfFewMinors(kMostPlainMinors);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(Bits(*d), Bits(table.Determinant()));
        for (int k : {1, n / 2, n}) {
          const std::optional<double> dk = table.ReplacedColumnDeterminantIfFewMinors(k, b, kMostPlainMinors);
          ASSERT_TRUE(dk.has_value()) << "column " << k;
          EXPECT_EQ(Bits(*dk), Bits(table.ReplacedColumnDeterminant(k, b))) << "column " << k;
        }
      }
    }
  }
}

// Tables of the expansion row's entries for every level while in scope.
struct RowTables {
  explicit RowTables(bool every_level) { minors::TableRowsOfEveryLevel(every_level); }
  ~RowTables() { minors::TableRowsOfEveryLevel(false); }
  RowTables(const RowTables&) = delete;
  RowTables& operator=(const RowTables&) = delete;
};

// Above order 10 a level is evaluated in blocks, the terms of a set's high
// columns as whole runs, a zero entry's run left out and every entry that
// comes out zero evaluated again term by term. Held to the plain expansion
// with each reached minor kept (its own code, and the recursion's doubles
// by the tests above) at orders whose levels are one block (12) or several
// (14, 16): every kind of matrix, entries -1..1 whose minors are often exactly 0 of
// either sign, D and every numerator in turn (the second table reusing the
// half its neighbour shares, for a kept column below and above the blocks'
// low columns; at order 16 the first half numbered from the other end, A's
// table with it), then out of turn, with one worker and with two, and with
// the row's entries tabled for every level (by default only for the large
// ones, which these orders do not reach).
TEST(MinorTable, EqualsTheReachedMinorsAboveOrder10) {
  RandomMatrices random(4242);
  for (int n : {12, 14, 16}) {
    std::vector<std::pair<std::string, Matrix>> matrices;
    for (Kind kind : kAllKinds) matrices.emplace_back("kind " + std::to_string(static_cast<int>(kind)), random.Make(kind, n));
    Matrix small = Matrix::Square(n);
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) small(r, c) = random.Below(3) - 1;
    }
    matrices.emplace_back("entries -1..1", small);
    for (const auto& [name, a] : matrices) {
      Vector b = random.MakeVector(n);
      if (name == "entries -1..1") {
        for (int r = 1; r <= n; ++r) b[static_cast<std::size_t>(r)] = random.Below(3) - 1;
      }
      MinorTable reference(n, a, {}, 1);
      const double expected = *reference.DeterminantIfFewMinors(std::numeric_limits<long>::max());
      std::vector<std::uint64_t> expected_k(static_cast<std::size_t>(n) + 1);
      for (int k = 1; k <= n; ++k) {
        expected_k[static_cast<std::size_t>(k)] =
            Bits(*reference.ReplacedColumnDeterminantIfFewMinors(k, b, std::numeric_limits<long>::max()));
      }
      for (auto [workers, tabled] : {std::pair{1, false}, {2, false}, {1, true}, {2, true}}) {
        SCOPED_TRACE("order " + std::to_string(n) + " " + name + " workers " + std::to_string(workers) +
                     (tabled ? ", every level's row tabled" : ""));
        const RowTables rows(tabled);
        MinorTable table(n, a, {}, workers);
        ASSERT_EQ(Bits(table.Determinant()), Bits(expected));
        std::vector<int> columns;
        for (int k = 1; k <= n; ++k) columns.push_back(k);
        for (int k : {n, 3, n - 1, 1, 7}) columns.push_back(k);
        for (int k : columns) {
          ASSERT_EQ(Bits(table.ReplacedColumnDeterminant(k, b)), expected_k[static_cast<std::size_t>(k)]) << "column " << k;
        }
      }
    }
  }
}

TEST(IsEvidentlySingular, QuickTests) {
  struct Case {
    std::string name;
    int n;
    Matrix a;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"proportional rows", 3, FromRows({{2, 4, 6}, {1, 2, 3}, {1, 0, 1}}), true},
      {"zero A(2,1) ends the search for partners of row 1", 3, FromRows({{1, 2, 3}, {0, 1, 1}, {2, 4, 6}}), false},
      {"proportional columns", 3, FromRows({{1, 2, 3}, {2, 4, 5}, {3, 6, 1}}), true},
      {"zero A(1,2) ends the search for partners of column 1", 3, FromRows({{1, 0, 2}, {2, 5, 4}, {3, 7, 6}}),
       false},
      {"zero row", 4, FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {9, 1, 2, 3}}), true},
      {"zero column", 3, FromRows({{1, 0, 3}, {4, 0, 6}, {7, 0, 9}}), true},
      {"regular", 3, FromRows({{1, 1, 1}, {1, 2, 3}, {1, 10, 100}}), false},
      // Columns 1 and 2 are proportional, but the row test's first quotient
      // overflows, and a fault ends the whole test.
      {"overflowing quotient gives false", 2, FromRows({{1e300, 2e300}, {1e-10, 2e-10}}), false},
      {"order 0", 0, Matrix(), true},
      {"order 1, zero", 1, FromRows({{0}}), true},
      {"order 1, non-zero", 1, FromRows({{5}}), false},
      {"matrix smaller than the order", 4, FromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsEvidentlySingular(c.n, c.a), c.expected) << c.name;
  }
}

TEST(CramerSolve, OutcomeOfEachStep) {
  struct Case {
    std::string name;
    Matrix a;
    Vector b;
    CramerOutcome outcome;
    double determinant;
    int failed_column;
    Vector x;
  };
  const std::vector<Case> cases = {
      {"3x3 example", FromRows({{1, 1, 1}, {1, 2, 3}, {1, 10, 100}}), {0, 5, 9, 122}, CramerOutcome::kSolved, 81.0,
       0, {0, 2, 2, 1}},
      {"zero row", FromRows({{1, 2}, {0, 0}}), {0, 1, 1}, CramerOutcome::kEvidentlySingular, 0.0, 0, {}},
      {"singular but not evidently", FromRows({{1, 2, 3}, {0, 1, 1}, {2, 4, 6}}), {0, 1, 2, 3},
       CramerOutcome::kZeroDeterminant, 0.0, 0, {}},
      {"determinant overflows", FromRows({{1e200, 1e200}, {1e200, 2e200}}), {0, 1, 1},
       CramerOutcome::kDeterminantFault, NumericErrorValue, 0, {}},
      {"second numerator overflows", FromRows({{1e200, 0}, {0, 1}}), {0, 3, 1e200}, CramerOutcome::kNumeratorFault,
       1e200, 2, {}},
      {"quotient overflows", FromRows({{1e-300, 0}, {0, 1}}), {0, 1e10, 0}, CramerOutcome::kNumeratorFault, 1e-300,
       1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.a.Rows() - 1;
    std::vector<std::pair<int, double>> unknowns;
    std::vector<int> progress;
    CramerCallbacks callbacks;
    callbacks.unknown_solved = [&](int k, double xk) { unknowns.emplace_back(k, xk); };
    callbacks.progress = [&](int done, int total) {
      EXPECT_EQ(total, n + 1);
      progress.push_back(done);
    };
    const CramerSolution s = CramerSolve(n, c.a, c.b, callbacks);
    EXPECT_EQ(s.outcome, c.outcome);
    EXPECT_EQ(Bits(s.determinant), Bits(c.determinant));
    EXPECT_EQ(s.failed_column, c.failed_column);
    EXPECT_EQ(s.x, c.x);
    // Unknowns are announced in order up to the failing column.
    const int announced = c.outcome == CramerOutcome::kSolved           ? n
                          : c.outcome == CramerOutcome::kNumeratorFault ? c.failed_column - 1
                                                                        : 0;
    ASSERT_EQ(static_cast<int>(unknowns.size()), announced);
    for (int k = 1; k <= announced; ++k) EXPECT_EQ(unknowns[static_cast<std::size_t>(k - 1)].first, k);
    if (c.outcome == CramerOutcome::kSolved) {
      for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(unknowns[static_cast<std::size_t>(k - 1)].second, c.x[static_cast<std::size_t>(k)]);
      }
      EXPECT_EQ(progress, (std::vector<int>{0, 1, 2, 3, 4}));
    }
  }
  const Matrix& a = cases[0].a;
  const Vector& b = cases[0].b;
  EXPECT_EQ(CramerNumerator(3, b, a, 1), 162.0);
  EXPECT_EQ(CramerNumerator(3, b, a, 2), 162.0);
  EXPECT_EQ(CramerNumerator(3, b, a, 3), 81.0);
}

// The solver's shared tables against the routines one at a time: the quick
// test, D, every numerator (asked for in reverse order), and CramerSolve
// against the three steps written out with the free routines. Orders 4 and
// 9 use the tables held inline, 12 and 13 the allocated ones.
TEST(CramerSolver, MatchesTheRoutinesOneAtATime) {
  struct System {
    std::string name;
    Matrix a;
    Vector b;
  };
  // Column 4 replaced by b: the term of b(4) = 0 must skip the minor of A's
  // columns 1..3, which overflows; every minor that is evaluated is finite.
  std::vector<System> systems = {
      {"zero in b skips an overflowing minor of A",
       FromRows({{1e200, 0, 0, 0}, {0, 1e200, 0, 0}, {0, 0, 1, 0}, {2, 3, 0, 1}}), {0, 1, 1, 1, 0}},
  };
  ASSERT_FALSE(IsNumericError(CramerNumerator(4, systems[0].b, systems[0].a, 4)));
  RandomMatrices random(77);
  for (int n : {4, 9, 12, 13}) {
    for (Kind kind : kAllKinds) {
      Matrix a = random.Make(kind, n);
      systems.push_back({"order " + std::to_string(n) + " kind " + std::to_string(static_cast<int>(kind)),
                         std::move(a), random.MakeVector(n)});
    }
  }

  for (const System& system : systems) {
    SCOPED_TRACE(system.name);
    const Matrix& a = system.a;
    const Vector& b = system.b;
    const int n = a.Rows() - 1;
    CramerSolver solver(n, a);
    EXPECT_EQ(solver.IsEvidentlySingular(), IsEvidentlySingular(n, a));
    for (int k = n; k >= 1; --k) {
      ASSERT_EQ(Bits(solver.Numerator(k, b)), Bits(CramerNumerator(n, b, a, k))) << "column " << k;
    }
    // Another b for the neighbouring column, then for the same column: the
    // minors kept from the call before do not apply.
    Vector other = b;
    other[1] += 1.0;
    EXPECT_EQ(Bits(solver.Numerator(2, other)), Bits(CramerNumerator(n, other, a, 2)));
    EXPECT_EQ(Bits(solver.Numerator(2, b)), Bits(CramerNumerator(n, b, a, 2)));
    const double d = Determinant(n, a);
    EXPECT_EQ(Bits(solver.Determinant()), Bits(d));

    const CramerSolution s = CramerSolve(n, a, b);
    if (IsEvidentlySingular(n, a)) {
      EXPECT_EQ(s.outcome, CramerOutcome::kEvidentlySingular);
      continue;
    }
    EXPECT_EQ(Bits(s.determinant), Bits(d));
    if (d == 0.0 || IsNumericError(d)) {
      EXPECT_NE(s.outcome, CramerOutcome::kSolved);
      continue;
    }
    for (int k = 1; k <= n; ++k) {
      const double dk = CramerNumerator(n, b, a, k);
      if (IsNumericError(dk) || !std::isfinite(dk / d)) {
        EXPECT_EQ(s.outcome, CramerOutcome::kNumeratorFault);
        EXPECT_EQ(s.failed_column, k);
        break;
      }
      ASSERT_EQ(s.outcome, CramerOutcome::kSolved);
      EXPECT_EQ(Bits(s.x[static_cast<std::size_t>(k)]), Bits(dk / d));
    }
  }
}

// Entries -1, 0, 1 keep every minor an integer far below 2^53, so the
// expansion is exact: a system with an integer solution gives it exactly,
// and a row that is the sum of two others gives D = 0 exactly although the
// quick test does not see it.
TEST(CramerSolve, IntegerSystemsOfOrder16AreExact) {
  constexpr int n = 16;
  RandomMatrices random(5);
  Matrix a = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) a(r, c) = random.Below(3) - 1;
  }
  Vector x0(n + 1, 0.0);
  Vector b(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) x0[static_cast<std::size_t>(k)] = random.Below(11) - 5;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n; ++c) b[static_cast<std::size_t>(r)] += a(r, c) * x0[static_cast<std::size_t>(c)];
  }
  const CramerSolution solved = CramerSolve(n, a, b);
  ASSERT_EQ(solved.outcome, CramerOutcome::kSolved);
  EXPECT_EQ(solved.x, x0);

  for (int c = 1; c <= n; ++c) a(n, c) = a(3, c) + a(7, c);
  ASSERT_FALSE(IsEvidentlySingular(n, a));
  EXPECT_EQ(Determinant(n, a), 0.0);
  EXPECT_EQ(CramerSolve(n, a, b).outcome, CramerOutcome::kZeroDeterminant);
}

// A stop ends a dense solve where it stands, with kStopped and no
// solution, and the request is not asked again once it has said yes:
// asked from the start, while A's table fills, and while the third
// numerator is evaluated.
TEST(CramerSolve, AStopEndsTheSolve) {
  constexpr int n = 20;
  RandomMatrices random(11);
  const Matrix a = random.Make(Kind::kDenseInteger, n);
  const Vector b = random.MakeVector(n);
  const double d = Determinant(n, a);
  struct Case {
    std::string name;
    int yes_from_poll;  // 0: once the progress has reached 3
    bool determinant_set;
  };
  const std::vector<Case> cases = {
      {"from the start", 1, false},
      {"while A's table fills", 5, false},
      {"while the third numerator is evaluated", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int polls = 0;
    int polls_after_yes = 0;
    int done = 0;
    bool said_yes = false;
    CramerCallbacks callbacks;
    callbacks.progress = [&](int reached, int) { done = reached; };
    callbacks.stop = [&] {
      ++polls;
      polls_after_yes += said_yes;
      said_yes = c.yes_from_poll > 0 ? polls >= c.yes_from_poll : done >= 3;
      return said_yes;
    };
    const CramerSolution s = CramerSolve(n, a, b, callbacks);
    EXPECT_EQ(s.outcome, CramerOutcome::kStopped);
    EXPECT_TRUE(s.x.empty());
    EXPECT_EQ(polls_after_yes, 0);
    EXPECT_EQ(Bits(s.determinant), Bits(c.determinant_set ? d : 0.0));
    if (c.yes_from_poll > 0) {
      EXPECT_EQ(polls, c.yes_from_poll);
    }
  }

  // A single determinant, and a solver once stopped.
  int polls = 0;
  const StopRequest third_poll = [&] { return ++polls >= 3; };
  EXPECT_FALSE(DeterminantUnlessStopped(22, random.Make(Kind::kDenseInteger, 22), third_poll).has_value());
  EXPECT_EQ(polls, 3);
  polls = 0;
  CramerSolver solver(n, a, third_poll);
  EXPECT_TRUE(IsNumericError(solver.Determinant()));
  EXPECT_TRUE(solver.Stopped());
  EXPECT_TRUE(IsNumericError(solver.Numerator(1, b)));
  EXPECT_EQ(polls, 3);
}

}  // namespace
}  // namespace chengheng
