/*
 * Checks the axis-scaling and plot-layout functions against worked numbers. It covers decimal
 * products and quotients, axis scales built from typed ends or from data extremes, label spacing,
 * and tick label text. It also covers loading a selection into plot data and a canvas layout built
 * from two scales. The failure tests check that a failed scale carries kErr as its step with
 * finite ends, and that the drawing helpers then give nothing. CanvasTest builds one fixed canvas
 * whose positions the later tests read back.
 */
#include "axis/axis_scaling.h"
#include "data/plot_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/number_text.h"
#include "numeric/numeric_error.h"

namespace chengheng {
namespace {

// kErr is the mark the numeric code leaves where a result cannot be computed; results are compared
// with it directly.
constexpr double kErr = NumericErrorValue;

// Rows show the split: factors strictly inside 1e-16..1e16 multiply exactly, a factor on or beyond
// that bound or a decimal overflow falls back to the double product, and a double overflow gives
// kErr.
TEST(DecimalArithmetic, ExactInsideTheDecimalRangeDoubleOutside) {
  const struct {
    double a, b, product;
  } products[] = {
      {0.1, 3, 0.3},                      // double: 0.30000000000000004
      {7e-16, 1.1, 7.7e-16},              // both strictly inside 1e-16..1e16
      {1e-16, 1.1, 1e-16 * 1.1},          // on the bound: plain double
      {3e16, 1.1, 3e16 * 1.1},            // beyond it: plain double
      {9e15, 9e15, 9e15 * 9e15},          // the decimal overflows: plain double
      {0, std::nan(""), 0},
      {-2.5, 0.1, -0.25},
      {1e300, 1e10, kErr},                // the double overflows
  };
  for (const auto& c : products) EXPECT_EQ(DecimalProduct(c.a, c.b), c.product) << c.a << " * " << c.b;
  // The plain double products differ from the expected values, so those rows can only pass by the
  // decimal path.
  EXPECT_NE(7e-16 * 1.1, 7.7e-16);  // so the second row shows the decimal path
  EXPECT_NE(0.1 * 3, 0.3);

  const struct {
    double a, b, quotient;
  } quotients[] = {
      {0.3, 0.1, 3},  // double: 2.9999999999999996
      {1, 3, 1.0 / 3},
      {0, 0, 0},
      {1, 0, kErr},
      {1e300, 1e-10, kErr},
      {9.76, 8, 1.22},
  };
  // 1 / 3 has no exact decimal and equals the double quotient; 0 / 0 gives 0, while 1 / 0 and an
  // overflowing quotient give kErr.
  for (const auto& c : quotients) EXPECT_EQ(DecimalQuotient(c.a, c.b), c.quotient) << c.a << " / " << c.b;
}

// One row per call: typed low and high ends and requested count, then the expected divisions,
// start, end text and grid step.
struct EndsCase {
  double low, high;
  int n;
  int divisions;
  double start;
  const char* end;  // GeneralText of AxisEnd
  double step;
};

TEST(ScaleAxisFromEnds, WorkedExamplesAndClamps) {
  // In the first row the start is 0.123456 rounded down to 0.12, the step 1.22 lies next to (9.87
  // − 0.12) / 8 = 1.21875, and the end is 0.12 + 8 × 1.22 = 9.88.
  const EndsCase cases[] = {
      {0.123456, 9.87, 8, 8, 0.12, "9.88", 1.22},
      {-1.23456, 3, 4, 4, -1.3, "3.1", 1.1},
      {0, 100, 16, 16, 0, "100", 6.25},
      {5, 5, 8, 8, 5, "6", 0.125},  // equal ends: the range 5..6
      // the high end is the rounded low end + n steps, not the typed one
      {0.12999, 8.12999, 8, 8, 0.12, "8.12", 1},
      // a low end with 3 decimals stays, with 4 it is rounded down
      // (unit 0.01)
      {1.125, 5, 4, 4, 1.125, "5.005", 0.97},
      {1.1255, 5, 4, 4, 1.12, "5", 0.97},
      // significant digits by division count: 2 for 10, 4 for a count
      // outside the lists (7)
      {0, 1, 10, 10, 0, "1", 0.1},
      {0, 1, 7, 7, 0, "1.0003", 0.1429},
      // clamps and order
      {3, 0, 3, 4, 0, "3", 0.75},
      {0, 1, 50, 40, 0, "1", 0.025},
  };
  // The last two rows show the clamps: ends given high first are put in order, a count of 3
  // becomes 4 and 50 becomes 40, giving steps 3 / 4 = 0.75 and 1 / 40 = 0.025.
  for (const auto& c : cases) {
    AxisScale a;
    ASSERT_TRUE(ScaleAxisFromEnds(c.low, c.high, c.n, a)) << c.low << ".." << c.high;
    EXPECT_EQ(a.Divisions, c.divisions) << c.low << ".." << c.high;
    EXPECT_EQ(a.AxisStart, c.start) << c.low << ".." << c.high;
    EXPECT_EQ(GeneralText(a.AxisEnd), c.end) << c.low << ".." << c.high;
    // The span must equal the stored end less the stored start exactly in doubles, not the typed
    // span.
    EXPECT_EQ(a.AxisSpan, a.AxisEnd - a.AxisStart);
    EXPECT_EQ(a.GridStep, c.step) << c.low << ".." << c.high;
  }
}

TEST(ScaleAxisFromEnds, FailureMarksAndNoNaN) {
  AxisScale a;
  // On overflow the call returns false but still fills the scale: ends in order, divisions as
  // given, and kErr for the step and the span.
  EXPECT_FALSE(ScaleAxisFromEnds(1E+308, -1E+308, 8, a));  // the span overflows
  EXPECT_EQ(a.Divisions, 8);
  EXPECT_EQ(a.GridStep, kErr);
  EXPECT_EQ(a.AxisStart, -1E+308);
  EXPECT_EQ(a.AxisEnd, 1E+308);
  EXPECT_EQ(a.AxisSpan, kErr);

  // With a NaN end the count is still clamped from 50 to 40, and the ends and span stay finite so
  // no NaN reaches drawing.
  EXPECT_FALSE(ScaleAxisFromEnds(std::nan(""), 1, 50, a));
  EXPECT_EQ(a.Divisions, 40);
  EXPECT_EQ(a.GridStep, kErr);
  EXPECT_TRUE(std::isfinite(a.AxisStart) && std::isfinite(a.AxisSpan) && std::isfinite(a.AxisEnd));
}

struct DataCase {
  double min, max, m;
  int n;
  int divisions;
  double start;
  const char* end;  // GeneralText of AxisEnd
  double step;
};

TEST(ScaleAxisFromData, WorkedExamplesAndClamps) {
  const DataCase cases[] = {
      {1.3, 9.7, 1.1, 8, 8, -3, "13", 2},
      {12, 250, 1.1, 10, 10, -20, "280", 30},
      {250, 12, 1.1, 10, 10, -20, "280", 30},             // extremes in either order
      {12, 250, 0.05, 10, 10, -20, "280", 30},            // m below 0.1 is 1.1
      {12, 250, std::nan(""), 10, 10, -20, "280", 30},
      {12, 250, 9, 10, 10, -900, "1100", 200},            // m above 5 is 5
      {12, 250, 5, 10, 10, -900, "1100", 200},
      {1.3, 9.7, 1.1, 3, 4, -1, "11", 3},                 // n clamped to 4
      {7, 7, 1.1, 8, 8, 6.7, "8.3", 0.2},                 // equal extremes: hi + 1
      // 0.0034 - 0.0028 is 0.00059999999999999984 in doubles; the start is
      // written with FormatRounded and read back as 0.0006
      {0.001234, 0.005678, 1.1, 8, 8, 0.0006, "0.0062", 0.0007},
  };
  for (const auto& c : cases) {
    AxisScale a;
    ASSERT_TRUE(ScaleAxisFromData(c.min, c.max, c.m, c.n, a)) << c.min << ".." << c.max;
    EXPECT_EQ(a.Divisions, c.divisions) << c.min << ".." << c.max << " m" << c.m;
    EXPECT_EQ(a.AxisStart, c.start) << c.min << ".." << c.max << " m" << c.m;
    EXPECT_EQ(GeneralText(a.AxisEnd), c.end) << c.min << ".." << c.max << " m" << c.m;
    EXPECT_EQ(a.AxisSpan, a.AxisEnd - a.AxisStart);
    EXPECT_EQ(a.GridStep, c.step) << c.min << ".." << c.max << " m" << c.m;
  }
}

TEST(ScaleAxisFromData, FailureMarksAndNoNaN) {
  const struct {
    double min, max;
  } cases[] = {
      {-1E+308, 1E+308},    // the span overflows
      {-8.5E+307, 8.5E+307},  // span times the multiplier overflows
      {1E+308, 1E+308},     // hi + lo overflows
  };
  for (const auto& c : cases) {
    AxisScale a;
    EXPECT_FALSE(ScaleAxisFromData(c.min, c.max, 1.1, 8, a)) << c.min;
    EXPECT_EQ(a.GridStep, kErr) << c.min;
    // A failed data scale keeps the data extremes as its ends and a finite span, even where the
    // true span overflows.
    EXPECT_EQ(a.AxisStart, c.min);
    EXPECT_EQ(a.AxisEnd, c.max);
    EXPECT_TRUE(std::isfinite(a.AxisSpan));
  }
}

// A count missing from the vertical table gives 0, where the horizontal table gives 2 or 20;
// IsLabelledLine is true on multiples of its step and false when that step is 0.
TEST(AxisLabels, SpacingTable) {
  const struct {
    int divisions, y, x;
  } cases[] = {
      {4, 1, 1}, {8, 2, 2}, {10, 2, 5}, {16, 4, 4}, {20, 5, 5}, {40, 10, 10},
      {6, 0, 2}, {9, 0, 2}, {12, 0, 20}, {30, 0, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YLabelEvery(c.divisions), c.y) << c.divisions;
    EXPECT_EQ(XLabelEvery(c.divisions), c.x) << c.divisions;
  }
  EXPECT_TRUE(IsLabelledLine(0, 5));
  EXPECT_TRUE(IsLabelledLine(10, 5));
  EXPECT_FALSE(IsLabelledLine(4, 5));
  EXPECT_FALSE(IsLabelledLine(0, 0));
}

TEST(AxisLabels, TickLabelText) {
  // RepeatedSum(0.1, 3) is 0.30000000000000004; the label shows 0.3.
  const AxisScale tenths{10, 0.1, 0, 1, 1};
  EXPECT_EQ(AxisTickLabel(tenths, 3), "0.3");
  EXPECT_EQ(AxisTickLabel(tenths, 10), "1");
  // FormatRounded with 8 asks for 10 decimals in plain form...
  const AxisScale fine{4, 0.123456789012, 1.00000000001, 1, 2};
  // 1.00000000001 + 4 × 0.123456789012 = 1.493827156058, rounded to 10 decimals.
  EXPECT_EQ(AxisTickLabel(fine, 4), "1.4938271561");
  // ... and writes large values with a bare exponent.
  const AxisScale large{4, 0.5E+20, 1E+20, 2E+20, 3E+20};
  EXPECT_EQ(AxisTickLabel(large, 1), "1.5E20");
}

TEST(LoadPlotData, NormalAndSwappedOrder) {
  AnalysisSelection sel;
  sel.YName = "产量";
  sel.XName = "温度";
  sel.PointCount = 4;
  const double y[] = {5, 6, 7, 8};
  const double x[] = {3, 1, 4, 2};
  for (int i = 1; i <= 4; ++i) {
    sel.YData[static_cast<std::size_t>(i)] = y[i - 1];
    sel.XData[static_cast<std::size_t>(i)] = x[i - 1];
  }

  // Points are sorted by X with their Y values carried along: x 3, 1, 4, 2 with y 5, 6, 7, 8
  // become x 1..4 with y 6, 8, 5, 7; slot 0 stays unused.
  const PlotData normal = LoadPlotData(sel, false);
  EXPECT_EQ(normal.PointCount, 4);
  EXPECT_EQ(normal.XValues, (Vector{0, 1, 2, 3, 4}));
  EXPECT_EQ(normal.YValues, (Vector{0, 6, 8, 5, 7}));
  EXPECT_EQ(normal.YAxisName, "产量");
  EXPECT_EQ(normal.XAxisName, "温度");
  EXPECT_EQ(normal.YMin, 5);
  EXPECT_EQ(normal.YMax, 8);
  EXPECT_EQ(normal.XMin, 1);
  EXPECT_EQ(normal.XMax, 4);

  // Swapped: the vertical axis shows XData, sorted by the former Y values.
  const PlotData swapped = LoadPlotData(sel, true);
  EXPECT_EQ(swapped.XValues, (Vector{0, 5, 6, 7, 8}));
  EXPECT_EQ(swapped.YValues, (Vector{0, 3, 1, 4, 2}));
  EXPECT_EQ(swapped.YAxisName, "温度");
  EXPECT_EQ(swapped.XAxisName, "产量");
  EXPECT_EQ(swapped.YMin, 1);
  EXPECT_EQ(swapped.YMax, 4);
  EXPECT_EQ(swapped.XMin, 5);
  EXPECT_EQ(swapped.XMax, 8);

  // A negative count gives no points, the default names Y and X, and lists holding only slot 0.
  sel.PointCount = -3;
  const PlotData none = LoadPlotData(sel, false);
  EXPECT_EQ(none.PointCount, 0);
  EXPECT_EQ(none.YAxisName, "Y");
  EXPECT_EQ(none.XAxisName, "X");
  EXPECT_EQ(none.XValues.size(), 1u);

  // The count is cut to the list size less the unused slot 0.
  sel.PointCount = 5000;  // more than the lists hold
  EXPECT_EQ(LoadPlotData(sel, false).PointCount, static_cast<int>(sel.YData.size()) - 1);
}

// The canvas of 12000 x 9000 twips with the axes -3..13 (8 divisions) and
// 0..100 (16 divisions).
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The y axis -3..13 has 8 steps of 2 and the x axis 0..100 has 16 steps of 6.25.
    ASSERT_TRUE(ScaleAxisFromData(1.3, 9.7, 1.1, 8, y_axis));
    ASSERT_TRUE(ScaleAxisFromEnds(0, 100, 16, x_axis));
    layout = ComputeCanvasLayout(12000, 9000, y_axis, x_axis);
  }
  AxisScale y_axis, x_axis;
  CanvasLayout layout;
};

TEST_F(CanvasTest, LayoutAndMapping) {
  ASSERT_TRUE(layout.Valid);
  EXPECT_EQ(layout.CanvasWidth, 12000);
  EXPECT_EQ(layout.CanvasHeight, 9000);
  EXPECT_EQ(layout.PlotBottom, 7380);
  EXPECT_EQ(layout.PlotLeft, 1200);
  EXPECT_EQ(layout.TickUnit, 100);
  EXPECT_EQ(layout.PointRadius, 30);
  EXPECT_EQ(layout.YScale, 9000.0 / 16 / 1.4);
  // PlotTop is 7380 − 9000 / 1.4 = 951.43 and PlotRight is 1200 + 12000 / 1.4 = 9771.43, so the
  // plot takes 1 / 1.4 of the canvas each way.
  EXPECT_EQ(GeneralText(layout.PlotTop), "951.428571428571");
  EXPECT_EQ(GeneralText(layout.PlotRight), "9771.42857142857");

  // Axis starts map to PlotLeft and PlotBottom and axis ends to PlotRight and PlotTop, with canvas
  // y growing downward.
  EXPECT_EQ(CanvasXOf(layout, x_axis, 0), 1200);
  EXPECT_EQ(CanvasXOf(layout, x_axis, 100), layout.PlotRight);
  EXPECT_EQ(CanvasYOf(layout, y_axis, -3), 7380);
  EXPECT_EQ(CanvasYOf(layout, y_axis, 13), layout.PlotTop);
  // The centre cross lies halfway between the plot edges: (1200 + 9771.43) / 2 and (7380 + 951.43)
  // / 2.
  EXPECT_EQ(GeneralText(*CentreCrossX(layout, x_axis)), "5485.71428571429");
  EXPECT_EQ(GeneralText(*CentreCrossY(layout, y_axis)), "4165.71428571429");

  // A zero span gives a layout that draws nothing.
  const AxisScale flat{8, 0, 5, 0, 5};
  const CanvasLayout bad = ComputeCanvasLayout(12000, 9000, flat, x_axis);
  // The layout is marked invalid yet its numbers stay finite; mapping then gives no value and no
  // ticks.
  EXPECT_FALSE(bad.Valid);
  EXPECT_TRUE(std::isfinite(bad.YScale) && std::isfinite(bad.PlotTop));
  EXPECT_FALSE(CanvasYOf(bad, flat, 5).has_value());
  EXPECT_TRUE(VerticalAxisTicks(bad, flat).empty());
}

TEST_F(CanvasTest, TicksAndLabels) {
  const std::vector<AxisTick> v = VerticalAxisTicks(layout, y_axis);
  // There is one tick per division plus one; with YLabelEvery(8) = 2 every second tick is
  // labelled, and ticks reach right from PlotRight, 150 twips long when labelled and 100
  // otherwise.
  ASSERT_EQ(v.size(), 9u);
  std::vector<std::string> labels;
  for (const AxisTick& t : v) {
    EXPECT_EQ(t.Labelled, t.Index % 2 == 0) << t.Index;
    EXPECT_EQ(t.X1, layout.PlotRight);
    EXPECT_EQ(t.X2 - t.X1, t.Labelled ? 150 : 100);
    EXPECT_EQ(t.Y1, t.Y2);
    if (t.Labelled) {
      labels.push_back(t.Label);
      EXPECT_EQ(t.LabelX, layout.PlotRight + 200);
      EXPECT_EQ(t.LabelY, t.Y1 - 100);
    }
  }
  EXPECT_EQ(v.front().Y1, layout.PlotBottom);
  EXPECT_EQ(labels, (std::vector<std::string>{"-3", "1", "5", "9", "13"}));

  const std::vector<AxisTick> h = HorizontalAxisTicks(layout, x_axis);
  // There are 17 ticks for 16 divisions, labelled every fourth, and they hang below PlotBottom
  // with labels 50 left of the tick and 160 below the plot.
  ASSERT_EQ(h.size(), 17u);
  labels.clear();
  for (const AxisTick& t : h) {
    EXPECT_EQ(t.Labelled, t.Index % 4 == 0) << t.Index;
    EXPECT_EQ(t.Y1, layout.PlotBottom);
    EXPECT_EQ(t.Y2 - t.Y1, t.Labelled ? 150 : 100);
    if (t.Labelled) {
      labels.push_back(t.Label);
      EXPECT_EQ(t.LabelX, t.X1 - 50);
      EXPECT_EQ(t.LabelY, layout.PlotBottom + 160);
    }
  }
  EXPECT_EQ(h.front().X1, layout.PlotLeft);
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "25", "50", "75", "100"}));

  // A failed axis draws no ticks.
  AxisScale failed = y_axis;
  failed.GridStep = kErr;
  // A kErr step alone empties the tick list and removes the centre cross.
  EXPECT_TRUE(VerticalAxisTicks(layout, failed).empty());
  EXPECT_FALSE(CentreCrossY(layout, failed).has_value());
}

TEST_F(CanvasTest, PointWindowIsWidenedByAQuarter) {
  // qY = 8 / 4 * 2 = 4 on -3..13, qX = 16 / 4 * 6.25 = 25 on 0..100; the
  // vertical bounds are exclusive, the horizontal ones inclusive.
  const struct {
    double y, x;
    bool shown;
  } cases[] = {
      {-7, 50, false}, {-6.999, 50, true}, {17, 50, false}, {16.999, 50, true},
      {5, -25, true},  {5, 125, true},     {5, -25.001, false}, {5, 125.001, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPointShown(y_axis, x_axis, c.y, c.x), c.shown) << c.y << ", " << c.x;
  AxisScale failed = x_axis;
  failed.GridStep = kErr;
  // A failed horizontal scale hides every point.
  EXPECT_FALSE(IsPointShown(y_axis, failed, 5, 50));

  // The zero-span scale still gets a positive sample step, 1e-14, rather than 0.
  EXPECT_EQ(CurveSampleStep(x_axis), 0.01);
  EXPECT_EQ(CurveSampleStep(AxisScale{8, 0, 5, 0, 5}), 1e-14);
}

TEST_F(CanvasTest, Titles) {
  const PlacedText title = PictureTitlePlacement(layout, "  数值相关性分析 ");
  EXPECT_EQ(title.Text, "数值相关性分析");
  // The title is trimmed, and X is 46% of the width less 90 twips per display column: seven wide
  // characters at 2 make 14.
  EXPECT_EQ(title.X, 12000 * 0.46 - 90 * 14);
  EXPECT_EQ(title.Y, 9000 * 0.04);

  const auto horizontal = HorizontalAxisTitle(layout, "横轴标题");
  ASSERT_TRUE(horizontal.has_value());
  EXPECT_EQ(horizontal->Text, "（ 横 轴 标 题 ）");
  // The bracketed title has six wide characters at 2 and five blanks at 1, a display width of 17.
  EXPECT_EQ(horizontal->X, 12000 * 0.46 - 60 * 17);
  EXPECT_EQ(horizontal->Y, 9000 * 0.87);
  // blanks and control characters inside are dropped, one blank after each kept one
  EXPECT_EQ(HorizontalAxisTitle(layout, " a b\tc ")->Text, "（ a b c ）");
  // A title of blanks only gives no title at all.
  EXPECT_FALSE(HorizontalAxisTitle(layout, "   ").has_value());

  // "︵ Y1 ︶": 6 characters from y0 = 3780 - 720; Y and 1 sit 45 twips right.
  const std::vector<PlacedText> vertical = VerticalAxisTitle(layout, " Y1 ");
  ASSERT_EQ(vertical.size(), 6u);
  const char* chars[] = {"︵", " ", "Y", "1", " ", "︶"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(vertical[i].Text, chars[i]);
    EXPECT_EQ(vertical[i].X, (i == 2 || i == 3) ? 813 : 768) << i;
    // Each character stands 240 twips below the one before, starting 240 below 3060.
    EXPECT_EQ(vertical[i].Y, 3060 + 240.0 * static_cast<double>(i + 1)) << i;
  }
  // Four characters plus two brackets and two blanks give 8 entries.
  EXPECT_EQ(VerticalAxisTitle(layout, "竖轴标题").size(), 8u);
  EXPECT_TRUE(VerticalAxisTitle(layout, "  ").empty());
}

}  // namespace
}  // namespace chengheng
