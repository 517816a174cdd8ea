#pragma once

// The plain expansion of a block over column sets, for blocks whose zeros
// make it reach few minors. Internal to the determinant routines.

#include <optional>

namespace chengheng::minors {

// The determinant of an order-n block (n >= 1) by the plain expansion when
// it reaches at most most_minors minors: paths below kReachedOrder,
// distinct column sets from it on; nullopt when it reaches more.
std::optional<double> BlockDeterminantIfFewMinors(int n, const double* block, long most_minors);

// Blocks from this order on take the plain expansion with each reached
// minor kept; smaller ones count and follow its paths, which costs less
// than keeping the minors.
inline constexpr int kReachedOrder = 10;

}  // namespace chengheng::minors
