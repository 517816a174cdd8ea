#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/workspace.h"
#include "numeric/matrix.h"

namespace chengheng {

// ---------------------------------------------------------------------------
// Exact decimal product and quotient

// a * b. 0 when either is 0. When both magnitudes lie strictly between 1e-16
// and 1e16 the product is taken in the 96-bit decimal type (each operand as
// its 15-digit text, so 0.1 * 3 is exactly 0.3); otherwise, or when the
// decimal operation leaves its range, the plain double product.
// NumericErrorValue when that overflows (or an operand is not finite).
double DecimalProduct(double a, double b);

// a / b by the same rules; 0 when a is 0, NumericErrorValue when b is 0.
double DecimalQuotient(double a, double b);

// ---------------------------------------------------------------------------
// Axis scaling

// The scale of one plot axis.
struct AxisScale {
  int Divisions = 4;     // grid divisions, 4..40
  double GridStep = 0;   // width of one division; NumericErrorValue on failure
  double AxisStart = 0;  // value at the low end
  double AxisSpan = 0;   // AxisEnd - AxisStart
  double AxisEnd = 0;    // value at the high end
};

// An axis through two given ends, used for ends typed by the user and for
// every axis of a function graph.
//   n is clamped to 4..40; the ends are ordered; a span not above 1e-300
//   becomes 1 (high = low + 1). rawStep = DecimalQuotient(high - low, n) is
//   written with 2 (n = 4, 10, 20), 3 (n = 8, 40) or 4 (other n) significant
//   digits ("0.0E+000", "0.00E+000", "0.000E+000") and read back as step;
//   unit = 10^(e - k), e the written exponent, k = significant digits - 1.
//   step is raised to at least 1e-300, then twice raised by the unit while
//   below rawStep, and capped at 1e300. A low end with more than 3 decimals
//   is rounded down to a multiple of the unit; high = low + step * n.
// Returns true with Divisions n, AxisStart low, AxisEnd high, AxisSpan
// high - low and GridStep = DecimalQuotient(AxisSpan, n).
// A fault before the rounding of the low end (an overflowing span, a
// non-finite end) returns false with the ordered ends, their span and
// GridStep = NumericErrorValue; non-finite figures are written as
// NumericErrorValue. A fault after that point skips the faulting assignment
// and goes on with the values in hand.
bool ScaleAxisFromEnds(double low, double high, int divisions, AxisScale& axis);

// An axis that holds the data extremes, stretched by the multiplier m, used
// for automatic ends in data mode.
//   m below 0.1 (or not a number) becomes 1.1, above 5 becomes 5; n is
//   clamped to 4..40; the extremes are ordered; a span not above 1e-300
//   raises hi by 1. mid = (hi + lo) / 2; rawStep = DecimalQuotient(range * m,
//   n) is written with one significant digit ("0E+000") and read back as
//   step, unit = 10^exponent; step is raised to at least 1e-300, twice
//   raised by the unit while below rawStep, and capped at 1e300.
//   mid is rounded down to a multiple of the unit; start = mid -
//   DecimalProduct(n / 2, step), written with 8 decimals by FormatRounded and
//   read back; end = start + RepeatedSum(step, n).
// Returns true with GridStep = step. A fault before the rounding of mid
// returns false with GridStep = NumericErrorValue and the ends as computed so
// far (the ordered extremes); a fault after that skips the faulting
// assignment. No figure is ever NaN or infinite.
bool ScaleAxisFromData(double minimum, double maximum, double multiplier, int divisions,
                       AxisScale& axis);

// Every how many grid lines the vertical axis has a long, labelled tick:
// 4 -> 1, 8 -> 2, 10 -> 2, 16 -> 4, 20 -> 5, 40 -> 10; 0 (no labels) for any
// other count.
int YLabelEvery(int divisions);

// The same for the horizontal axis: 4 -> 1, 8 -> 2, 10 -> 5, 16 -> 4,
// 20 -> 5, 40 -> 10; any other count 2 below 10 divisions and 20 from 10 on.
int XLabelEvery(int divisions);

// True when grid line i carries a label at that spacing (never for spacing 0).
bool IsLabelledLine(int i, int every);

// ---------------------------------------------------------------------------
// Canvas geometry, in twips (origin top left, vertical positions growing
// downwards)

struct CanvasLayout {
  double CanvasHeight = 0;
  double CanvasWidth = 0;
  double YScale = 0;       // CanvasHeight / YAxis.AxisSpan / 1.4, twips per Y unit
  double XScale = 0;       // CanvasWidth / XAxis.AxisSpan / 1.4
  double PlotBottom = 0;   // CanvasHeight * 0.82
  double PlotTop = 0;      // PlotBottom - YScale * YAxis.AxisSpan
  double PlotLeft = 0;     // CanvasWidth * 0.1
  double PlotRight = 0;    // XScale * XAxis.AxisSpan + PlotLeft
  double TickUnit = 0;     // CanvasHeight / 90
  double PointRadius = 0;  // CanvasHeight / 300, radius of a data point
  // False when a figure above could not be computed (a zero or failed span);
  // such figures hold NumericErrorValue and nothing should be drawn from them.
  bool Valid = false;
};

// The layout for a canvas of the given outer size (12000 x 9000 as laid out)
// and the two axes.
CanvasLayout ComputeCanvasLayout(double canvas_width, double canvas_height, const AxisScale& y_axis,
                                 const AxisScale& x_axis);

// Canvas position of a data value: (x - XAxis.AxisStart) * XScale + PlotLeft
// and PlotBottom - (y - YAxis.AxisStart) * YScale. Nothing when the result is
// not a finite number.
std::optional<double> CanvasXOf(const CanvasLayout& layout, const AxisScale& x_axis, double x);
std::optional<double> CanvasYOf(const CanvasLayout& layout, const AxisScale& y_axis, double y);

// The grey centre cross: the vertical line at (XAxis.Divisions / 2) *
// GridStep * XScale + PlotLeft, the horizontal one at PlotBottom -
// (YAxis.Divisions / 2) * GridStep * YScale. Nothing when not finite.
std::optional<double> CentreCrossX(const CanvasLayout& layout, const AxisScale& x_axis);
std::optional<double> CentreCrossY(const CanvasLayout& layout, const AxisScale& y_axis);

// The text of the label at grid line i: AxisStart + RepeatedSum(GridStep, i)
// through GeneralText, read back, and written by FormatRounded with 8
// decimals.
std::string AxisTickLabel(const AxisScale& axis, int i);

// One tick of an axis: a line from (X1, Y1) to (X2, Y2); a labelled tick is
// long and black and has its label's top-left corner at (LabelX, LabelY), an
// unlabelled one is short and grey.
struct AxisTick {
  int Index = 0;
  bool Labelled = false;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Label;
  double LabelX = 0, LabelY = 0;
};

// Ticks below the frame, i = 0..Divisions: xi = i * GridStep * XScale +
// PlotLeft; long ticks 1.5 TickUnit with the label at (xi - 0.5 TickUnit,
// PlotBottom + 1.6 TickUnit), short ticks 1 TickUnit. Empty when the layout
// is not valid or the axis failed; ticks whose position is not finite are
// left out.
std::vector<AxisTick> HorizontalAxisTicks(const CanvasLayout& layout, const AxisScale& x_axis);

// Ticks right of the frame, i = 0..Divisions: yi = PlotBottom - i * GridStep
// * YScale; long ticks 1.5 TickUnit with the label at (PlotRight + 2
// TickUnit, yi - TickUnit), short ticks 1 TickUnit.
std::vector<AxisTick> VerticalAxisTicks(const CanvasLayout& layout, const AxisScale& y_axis);

// Whether a data point is drawn: with the quarter widths qY = (YAxis.Divisions
// / 4) * YAxis.GridStep and qX likewise, YAxis.AxisStart - qY < y <
// YAxis.AxisEnd + qY and XAxis.AxisStart - qX <= x <= XAxis.AxisEnd + qX.
bool IsPointShown(const AxisScale& y_axis, const AxisScale& x_axis, double y, double x);

// The step of the curve samples: (AxisEnd - AxisStart) / 10000, 1e-14 when
// that is 0; NumericErrorValue when it cannot be computed.
double CurveSampleStep(const AxisScale& x_axis);

// A text with the top-left corner where it is printed.
struct PlacedText {
  std::string Text;
  double X = 0;
  double Y = 0;
};

// The picture title (font size 16): the title trimmed of blanks, at
// (CanvasWidth * 0.46 - 90 * w, CanvasHeight * 0.04), w its display width.
PlacedText PictureTitlePlacement(const CanvasLayout& layout, std::string_view title);

// The horizontal axis title (font size 11): of the trimmed title every
// character above a blank, each followed by one blank; the result trimmed
// and put in "（ " ... " ）", at (CanvasWidth * 0.46 - 60 * w, CanvasHeight
// * 0.87), w its display width. Nothing when no character is left.
std::optional<PlacedText> HorizontalAxisTitle(const CanvasLayout& layout, std::string_view title);

// The vertical axis title (font size 11), one character at a time: the text
// "︵ " + trimmed title + " ︶" of c characters; x = CanvasWidth * 0.064 and
// y0 = CanvasHeight * 0.42 - 120 * c, both rounded to whole twips; character
// i (1..c) at (x, y0 + 240 * i), 45 twips further right when it lies between
// "!" and "z". Empty for a blank title.
std::vector<PlacedText> VerticalAxisTitle(const CanvasLayout& layout, std::string_view title);

}  // namespace chengheng
