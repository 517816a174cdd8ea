#pragma once

#include <vector>

#include "numeric/matrix.h"

namespace chengheng::testing {

// Four-point columns (slot 0 unused) that trip the one-variable forms in
// every way, to be taken as X and Y in every pair: steps that fault in some
// term (0, below 0, huge values, tangent poles), equal values and numbers
// near the ends of the double range.
inline const std::vector<Vector>& AwkwardColumns() {
  static const std::vector<Vector> columns = {
      {0, 0, 0, 0, 0},
      {0, -5, -1, 0, 3},
      {0, 1E+300, -1E+300, 1E+300, 2},
      {0, 7, 7, 7, 7},
      {0, 1E-300, 2E-300, 3E-300, 4E-300},
      {0, 90, 180, 270, 360},
      {0, 1, 2, 3, 4},
  };
  return columns;
}

}  // namespace chengheng::testing
