#include "fitting/fit_quality.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "numeric/matrix.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

TEST(ComputeRS, Examples) {
  const struct {
    Vector y, fit;
    bool ok;
    const char* r;
    const char* s;
  } cases[] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, true, "1", "0"},
      {{0, 2, 2, 2}, {0, 2, 2, 2}, true, "1", "0"},        // all Y equal, SSE 0
      {{0, 2, 2, 2}, {0, 3, 3, 3}, true, "0", "1.7320508076"},  // SSE 3 >= 1
      {{0, 2, 2, 2}, {0, 2.1, 2.1, 2.1}, true, "0.9848857802", "0.1732050808"},
      {{0, 1, 2, 3}, {0, 3, 2, 1}, true, "0", "2.8284271247"},  // worse than the mean
      {{0, 1, 3}, {0, 2, 2}, true, "0", "1.4142135624"},        // d = 0 raised to 1
      {{0, 1, 2}, {0, NumericErrorValue, 2}, false, "-2", "0"},  // SSE overflows
      {{0}, {0}, false, "-2", "0"},                              // no points
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.y.size()) - 1;
    const RSResult rs = ComputeRS(n, c.y, c.fit, 1);
    EXPECT_EQ(rs.ok, c.ok) << n;
    EXPECT_EQ(GeneralText(rs.R), c.r) << n;
    EXPECT_EQ(GeneralText(rs.S), c.s) << n;
  }
}

TEST(ComputeT, BandsAndLimits) {
  const Vector y{0, 105, 94.9, 0, 1};
  const Vector fit{0, 100, 100, 0, 0};
  // 105 is on the edge of 95..105; 94.9 is outside; Y = 0 on a zero fit with
  // zero spread... here the spread of the fits is 100, so the band is +-2.5.
  EXPECT_EQ(ComputeT(4, y, fit, 0.05), 0.75);
  EXPECT_EQ(ComputeT(4, y, fit, -0.05), 0.75);
  EXPECT_EQ(ComputeT(2, y, fit, 250), 1);  // k capped at 100
  EXPECT_EQ(ComputeT(0, y, fit, 0.05), 0);
  const Vector zeros{0, 0, 0};
  const Vector y2{0, 0, 0.001};
  EXPECT_EQ(ComputeT(2, y2, zeros, 0.15), 0.5);  // an all-zero fit has an empty band
  const Vector huge_fit{0, 1E+308};
  const Vector huge_y{0, 1};
  EXPECT_EQ(ComputeT(1, huge_y, huge_fit, 2), 0);  // the band overflows
  const Vector third_y{0, 1, 2, 3};
  const Vector third_fit{0, 1, 9, 9};
  EXPECT_EQ(ComputeT(3, third_y, third_fit, 0.01), RoundHalfEven(1.0 / 3, 10));
}

TEST(HorizontalLine, Figures) {
  const Vector y{0, 1, 2, 3};
  const HorizontalLineFigures h = ComputeHorizontalLine(3, y, 0.5);
  EXPECT_TRUE(h.ok);
  EXPECT_EQ(h.A, 2);
  EXPECT_EQ(h.quality.R, 0.7);
  EXPECT_EQ(h.quality.S, 1);
  EXPECT_EQ(h.quality.T, 1);
  const Vector same{0, 4, 4};
  const HorizontalLineFigures e = ComputeHorizontalLine(2, same, 0.15);
  EXPECT_EQ(e.quality.R, 1);
  EXPECT_EQ(e.quality.S, 0);
  const Vector zero_mean{0, -1, 1};
  EXPECT_EQ(ComputeHorizontalLine(2, zero_mean, 0.5).quality.T, 0);   // band +-0.5 around 0
  EXPECT_EQ(ComputeHorizontalLine(2, zero_mean, 1).quality.T, 1);     // band +-1
  const Vector big{0, 1E+308, -1E+308};
  EXPECT_FALSE(ComputeHorizontalLine(2, big, 0.5).ok);
}

TEST(RateFit, SameFiguresAsComputeRSAndComputeT) {
  const double err = NumericErrorValue;
  const struct {
    Vector y, fit;
    int m;
    double k;
  } cases[] = {
      {{0, 1, 2, 3, 5}, {0, 1.1, 1.9, 3.2, 4.4}, 1, 0.15},
      {{0, 1, 0.1, 3, 5}, {0, 1.1, 0, 3.2, 4.4}, 2, 0.15},      // a zero fit: band from the spread
      {{0, 1, 2, 3, 4}, {0, 1E+308, 0, -1E+308, 1}, 1, 0.15},   // ... and the spread overflows
      {{0, 1, 2, 3, 5}, {0, 1.1, 1.9, err, 4.4}, 1, 0.15},      // a failed point: the band overflows
      {{0, 1, 2, 3, 5}, {0, 1.1, 1.9, 3.2, 4.4}, 3, -0.05},     // |k|
      {{0, 1, 2, 3, 5}, {0, 1.1, 1.9, 3.2, 4.4}, 1, 250},       // k capped at 100
      {{0, 4, 4, 4, 4}, {0, 4, 4.5, 4, 3}, 1, 0.15},            // no spread in Y
      {{0, 1E+200, -1E+200, 1, 2}, {0, -1E+200, 1E+200, 1, 2}, 1, 0.15},  // the residuals overflow
      {{0, 1E+308, 1E+308, 1, 2}, {0, 1, 2, 3, 4}, 1, 0.15},    // the mean of Y fails
  };
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.y.size()) - 1;
    const RSResult rs = ComputeRS(n, c.y, c.fit, c.m);
    const FitQuality q = RateFit(n, c.y, c.fit, c.m, c.k, ComputeObservedSpread(n, c.y));
    EXPECT_EQ(bits(q.R), bits(rs.R)) << c.fit[2] << " " << c.k;
    EXPECT_EQ(bits(q.S), bits(rs.S)) << c.fit[2] << " " << c.k;
    EXPECT_EQ(bits(q.T), bits(ComputeT(n, c.y, c.fit, c.k))) << c.fit[2] << " " << c.k;
  }
}

}  // namespace
}  // namespace chengheng
