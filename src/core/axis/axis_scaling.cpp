/*
 * Builds axis scales (start, end, grid step and division count) for the graph, either from two end
 * values or from a data range widened by a multiplier, and then maps two such scales onto a
 * canvas. Steps are found by writing the raw step in scientific form, reading it back and raising
 * it by whole units of its last digit; Decimal96 products and quotients keep these decimal steps
 * exact where the operands allow. ComputeCanvasLayout turns the canvas size and both scales into a
 * CanvasLayout that the coordinate, tick, point and title functions read. Faults are reported
 * through NumericErrorValue, a false return, Valid or an empty result, never by throwing, so each
 * later function checks Valid or AxisUsable first.
 */
#include "axis/axis_scaling.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "numeric/decimal96.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "numeric/numeric_helpers.h"
#include "numeric/statistics.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

// Operands the decimal type takes without losing digits or leaving its range.
bool InDecimalRange(double x) {
  const double a = std::fabs(x);
  return a > 1e-16 && a < 1e16;
}

// Example: 2 divisions become 4 and 50 become 40; the label tables below cover only some counts in
// this range.
int ClampDivisions(int n) { return std::clamp(n, 4, 40); }

// A scientific text as FormatByPattern writes it, read back: the number, and
// the exponent written in its last four characters (sign and three digits).
struct ScientificStep {
  double step = 0;
  int exponent = 0;
};

ScientificStep ReadScientific(double x, const char* pattern) {
  const std::string text = FormatByPattern(x, pattern);
  ScientificStep s;
  s.step = ToNumber(text);
  // Texts shorter than four characters are read from their start. For the text 1.2E+003 the step
  // is 1200 and the exponent 3.
  const std::size_t tail = text.size() >= 4 ? text.size() - 4 : 0;
  s.exponent = static_cast<int>(ToNumber(std::string_view(text).substr(tail)));
  return s;
}

// Raises step to at least 1e-300, then twice by the unit while it is below
// rawStep, capping it at 1e300. False when an addition overflows.
bool RaiseStep(double& step, double raw_step, double unit) {
  // The negated test also replaces NaN. At most two units are added, which makes up for rounding
  // down in the written form: raw 1234 written as 1.2E+003 gives step 1200 and unit 100, then
  // 1300, which is no longer below raw, so the second pass adds nothing.
  if (!(step >= 1e-300)) step = 1e-300;
  for (int k = 0; k < 2; ++k) {
    if (step < raw_step) {
      const double s = step + unit;
      if (!std::isfinite(s)) return false;
      step = s;
    }
    if (step > 1e300) step = 1e300;
  }
  return true;
}

// x = value when value is finite; a faulting assignment is skipped.
void AssignIfFinite(double& x, double value) {
  if (std::isfinite(value)) x = value;
}

}  // namespace

double DecimalProduct(double a, double b) {
  // A zero operand gives an exact 0 even when the other is out of range or not finite. Otherwise
  // the plain double product is used whenever an operand is out of range or a conversion or the
  // multiplication yields nothing, and FiniteOrError turns an overflow into the error value.
  if (a == 0 || b == 0) return 0;
  if (InDecimalRange(a) && InDecimalRange(b)) {
    const auto da = Decimal96::FromDouble(a);
    const auto db = Decimal96::FromDouble(b);
    if (da && db) {
      if (const auto p = Decimal96::Multiply(*da, *db)) return p->ToDouble();
    }
  }
  return FiniteOrError(a * b);
}

double DecimalQuotient(double a, double b) {
  if (a == 0) return 0;
  // a is tested first, so 0 / 0 gives 0; any other division by zero gives the error value.
  if (b == 0) return NumericErrorValue;
  if (InDecimalRange(a) && InDecimalRange(b)) {
    const auto da = Decimal96::FromDouble(a);
    const auto db = Decimal96::FromDouble(b);
    if (da && db) {
      if (const auto q = Decimal96::Divide(*da, *db)) return q->ToDouble();
    }
  }
  return FiniteOrError(a / b);
}

bool ScaleAxisFromEnds(double low, double high, int divisions, AxisScale& axis) {
  const int n = ClampDivisions(divisions);
  if (low > high) std::swap(low, high);
  // A failure still fills every field, so callers get the division count and finite ends where
  // they exist; the error in GridStep makes AxisUsable reject the axis.
  auto fail = [&] {
    axis.Divisions = n;
    axis.GridStep = NumericErrorValue;
    axis.AxisStart = FiniteOrError(low);
    axis.AxisEnd = FiniteOrError(high);
    axis.AxisSpan = FiniteOrError(high - low);
    return false;
  };
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(high - low)) return fail();
  // A zero or vanishing span becomes one unit wide: ends 5 and 5 give 5 to 6.
  if (!(high - low > 1e-300)) high = low + 1;

  const double raw_step = DecimalQuotient(high - low, n);
  const char* pattern = "0.000E+000";
  int k = 3;
  // k is the number of mantissa decimals, so unit is the place of the last written digit. Example:
  // n = 10, ends 0 and 12.34: raw 1.234 is written 1.2E+000, step 1.2, unit 0.1, raised to 1.3,
  // and the end becomes 0 + 13 = 13.
  if (n == 4 || n == 10 || n == 20) {
    pattern = "0.0E+000";
    k = 1;
  } else if (n == 8 || n == 40) {
    pattern = "0.00E+000";
    k = 2;
  }
  const ScientificStep written = ReadScientific(raw_step, pattern);
  double step = written.step;
  const double unit = std::pow(10.0, written.exponent - k);
  if (!RaiseStep(step, raw_step, unit)) return fail();

  // From here on a fault only skips the assignment it occurs in.
  if (CountDecimals(low) > 3) {
    const double q = low / unit;
    if (std::isfinite(q)) AssignIfFinite(low, DecimalProduct(unit, std::floor(q)));
  }
  // The end is rebuilt from the start and n steps, so the axis can reach past the given high end;
  // GridStep is then the span divided by n.
  AssignIfFinite(high, low + DecimalProduct(step, n));

  axis.Divisions = n;
  axis.AxisStart = low;
  axis.AxisEnd = high;
  axis.AxisSpan = FiniteOrError(high - low);
  axis.GridStep = DecimalQuotient(axis.AxisSpan, n);
  return true;
}

bool ScaleAxisFromData(double minimum, double maximum, double multiplier, int divisions,
                       AxisScale& axis) {
  double m = multiplier;
  // A multiplier below 0.1, or NaN, becomes 1.1; one above 5 is held at 5.
  if (!(m >= 0.1)) m = 1.1;
  if (m > 5) m = 5;
  const int n = ClampDivisions(divisions);
  double lo = minimum;
  double hi = maximum;
  if (lo > hi) std::swap(lo, hi);

  double start = lo;
  double end = hi;
  auto fail = [&] {
    axis.Divisions = n;
    axis.GridStep = NumericErrorValue;
    axis.AxisStart = FiniteOrError(start);
    axis.AxisEnd = FiniteOrError(end);
    axis.AxisSpan = FiniteOrError(end - start);
    return false;
  };
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) return fail();
  if (!(hi - lo > 1e-300)) hi = hi + 1;

  const double sum = hi + lo;
  if (!std::isfinite(sum)) return fail();
  double mid = sum / 2;
  const double range = hi - lo;
  const double stretched = range * m;
  if (!std::isfinite(stretched)) return fail();
  // Example: data 0 to 10, multiplier 1.1, n = 10: raw 1.1 is written 1E+000, step 1, unit 1,
  // raised to 2. The middle 5 stays 5, the start is 5 - 5 x 2 = -5 and the end -5 + 10 x 2 = 15.
  const double raw_step = DecimalQuotient(stretched, n);

  const ScientificStep written = ReadScientific(raw_step, "0E+000");
  double step = written.step;
  const double unit = std::pow(10.0, written.exponent);
  if (!RaiseStep(step, raw_step, unit)) return fail();

  // From here on a fault only skips the assignment it occurs in.
  const double q = mid / unit;
  if (std::isfinite(q)) AssignIfFinite(mid, DecimalProduct(unit, std::floor(q)));
  const double s = mid - DecimalProduct(n / 2.0, step);
  // The start is rounded through an eight-place text and read back; the end is the start plus the
  // step summed n times, the same sum AxisTickLabel uses for each grid line.
  if (std::isfinite(s)) start = ToNumber(FormatRounded(s, 8));
  AssignIfFinite(end, start + RepeatedSum(step, n));

  axis.Divisions = n;
  axis.AxisStart = start;
  axis.AxisEnd = end;
  axis.AxisSpan = FiniteOrError(end - start);
  // Unlike ScaleAxisFromEnds, the grid step is the raised step itself, not the span divided again
  // by n.
  axis.GridStep = step;
  return true;
}

// A return of 0 labels no horizontal grid line at all; IsLabelledLine rejects every line for it.
int YLabelEvery(int divisions) {
  switch (divisions) {
    case 4: return 1;
    case 8: return 2;
    case 10: return 2;
    case 16: return 4;
    case 20: return 5;
    case 40: return 10;
    default: return 0;
  }
}

int XLabelEvery(int divisions) {
  switch (divisions) {
    case 4: return 1;
    case 8: return 2;
    case 10: return 5;
    case 16: return 4;
    case 20: return 5;
    case 40: return 10;
    default: return divisions >= 10 ? 20 : 2;
  }
}

bool IsLabelledLine(int i, int every) { return every > 0 && i % every == 0; }

// Each axis takes the canvas side divided by 1.4. Example: height 9000, y span 20: YScale = 9000 /
// 20 / 1.4 = 321.4, PlotBottom 7380, PlotTop 7380 - 6428.6 = 951.4. A zero span gives an infinite
// scale, caught by figure; Valid also demands both spans positive.
CanvasLayout ComputeCanvasLayout(double canvas_width, double canvas_height, const AxisScale& y_axis,
                                 const AxisScale& x_axis) {
  CanvasLayout l;
  bool ok = true;
  auto figure = [&](double v) {
    if (!std::isfinite(v)) {
      ok = false;
      return NumericErrorValue;
    }
    return v;
  };
  l.CanvasHeight = figure(canvas_height);
  l.CanvasWidth = figure(canvas_width);
  l.YScale = figure(canvas_height / y_axis.AxisSpan / 1.4);
  l.XScale = figure(canvas_width / x_axis.AxisSpan / 1.4);
  l.PlotBottom = figure(canvas_height * 0.82);
  l.PlotTop = figure(l.PlotBottom - l.YScale * y_axis.AxisSpan);
  l.PlotLeft = figure(canvas_width * 0.1);
  l.PlotRight = figure(l.XScale * x_axis.AxisSpan + l.PlotLeft);
  l.TickUnit = figure(canvas_height / 90);
  l.PointRadius = figure(canvas_height / 300);
  l.Valid = ok && y_axis.AxisSpan > 0 && x_axis.AxisSpan > 0;
  return l;
}

namespace {

std::optional<double> FiniteOrNothing(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

bool AxisUsable(const AxisScale& axis) {
  return !IsNumericError(axis.GridStep) && std::isfinite(axis.GridStep) &&
         std::isfinite(axis.AxisStart) && std::isfinite(axis.AxisEnd);
}

}  // namespace

std::optional<double> CanvasXOf(const CanvasLayout& layout, const AxisScale& x_axis, double x) {
  if (!layout.Valid) return std::nullopt;
  return FiniteOrNothing((x - x_axis.AxisStart) * layout.XScale + layout.PlotLeft);
}

std::optional<double> CanvasYOf(const CanvasLayout& layout, const AxisScale& y_axis, double y) {
  if (!layout.Valid) return std::nullopt;
  // Canvas y grows downwards, so larger values are drawn higher, from PlotBottom at AxisStart.
  return FiniteOrNothing(layout.PlotBottom - (y - y_axis.AxisStart) * layout.YScale);
}

std::optional<double> CentreCrossX(const CanvasLayout& layout, const AxisScale& x_axis) {
  if (!layout.Valid || !AxisUsable(x_axis)) return std::nullopt;
  // The centre cross lies Divisions / 2 grid steps from the plot's left edge, the middle grid
  // line.
  return FiniteOrNothing(x_axis.Divisions / 2.0 * x_axis.GridStep * layout.XScale + layout.PlotLeft);
}

std::optional<double> CentreCrossY(const CanvasLayout& layout, const AxisScale& y_axis) {
  if (!layout.Valid || !AxisUsable(y_axis)) return std::nullopt;
  return FiniteOrNothing(layout.PlotBottom - y_axis.Divisions / 2.0 * y_axis.GridStep * layout.YScale);
}

std::string AxisTickLabel(const AxisScale& axis, int i) {
  // Line i sits at the start plus the step summed i times; the value goes through GeneralText and
  // back before its eight-place text.
  const double v = FiniteOrError(axis.AxisStart + RepeatedSum(axis.GridStep, i));
  return FormatRounded(ToNumber(GeneralText(v)), 8);
}

std::vector<AxisTick> HorizontalAxisTicks(const CanvasLayout& layout, const AxisScale& x_axis) {
  std::vector<AxisTick> ticks;
  if (!layout.Valid || !AxisUsable(x_axis)) return ticks;
  const int every = XLabelEvery(x_axis.Divisions);
  const double unit = layout.TickUnit;
  // Divisions + 1 lines, 0 to Divisions; a non-finite position skips only that tick, so Index can
  // jump. Labelled ticks are 1.5 tick units long, others one.
  for (int i = 0; i <= x_axis.Divisions; ++i) {
    const double xi = i * x_axis.GridStep * layout.XScale + layout.PlotLeft;
    if (!std::isfinite(xi)) continue;
    AxisTick t;
    t.Index = i;
    t.Labelled = IsLabelledLine(i, every);
    t.X1 = xi;
    t.Y1 = layout.PlotBottom;
    t.X2 = xi;
    t.Y2 = layout.PlotBottom + (t.Labelled ? 1.5 * unit : unit);
    if (t.Labelled) {
      t.Label = AxisTickLabel(x_axis, i);
      t.LabelX = xi - 0.5 * unit;
      t.LabelY = layout.PlotBottom + 1.6 * unit;
    }
    ticks.push_back(std::move(t));
  }
  return ticks;
}

std::vector<AxisTick> VerticalAxisTicks(const CanvasLayout& layout, const AxisScale& y_axis) {
  std::vector<AxisTick> ticks;
  if (!layout.Valid || !AxisUsable(y_axis)) return ticks;
  const int every = YLabelEvery(y_axis.Divisions);
  const double unit = layout.TickUnit;
  for (int i = 0; i <= y_axis.Divisions; ++i) {
    // Vertical ticks and their labels sit at the right edge of the plot and point right.
    const double yi = layout.PlotBottom - i * y_axis.GridStep * layout.YScale;
    if (!std::isfinite(yi)) continue;
    AxisTick t;
    t.Index = i;
    t.Labelled = IsLabelledLine(i, every);
    t.X1 = layout.PlotRight;
    t.Y1 = yi;
    t.X2 = layout.PlotRight + (t.Labelled ? 1.5 * unit : unit);
    t.Y2 = yi;
    if (t.Labelled) {
      t.Label = AxisTickLabel(y_axis, i);
      t.LabelX = layout.PlotRight + 2 * unit;
      t.LabelY = yi - unit;
    }
    ticks.push_back(std::move(t));
  }
  return ticks;
}

bool IsPointShown(const AxisScale& y_axis, const AxisScale& x_axis, double y, double x) {
  if (!AxisUsable(y_axis) || !AxisUsable(x_axis)) return false;
  // A quarter of the axis is allowed outside each end: with 10 divisions of 2 from 0 to 20, y is
  // shown strictly between -5 and 25, while the x limits are inclusive.
  const double qy = y_axis.Divisions / 4.0 * y_axis.GridStep;
  const double qx = x_axis.Divisions / 4.0 * x_axis.GridStep;
  return y_axis.AxisStart - qy < y && y < y_axis.AxisEnd + qy &&  //
         x_axis.AxisStart - qx <= x && x <= x_axis.AxisEnd + qx;
}

double CurveSampleStep(const AxisScale& x_axis) {
  // The curve is sampled about 10000 times across the axis; a zero width gives 1e-14, so the step
  // is never zero.
  double dx = (x_axis.AxisEnd - x_axis.AxisStart) / 10000;
  if (dx == 0) dx = 1e-14;
  return FiniteOrError(dx);
}

PlacedText PictureTitlePlacement(const CanvasLayout& layout, std::string_view title) {
  PlacedText p;
  p.Text = TrimBlanks(title);
  // The title is moved left from 46 % of the width by 90 per display column of its text.
  p.X = layout.CanvasWidth * 0.46 - 90.0 * DisplayWidth(p.Text);
  p.Y = layout.CanvasHeight * 0.04;
  return p;
}

std::optional<PlacedText> HorizontalAxisTitle(const CanvasLayout& layout, std::string_view title) {
  std::string spaced;
  // Each character above a space is followed by a space and all blanks and control characters are
  // dropped, so "X  y" becomes "X y" before the full-width brackets are added.
  for (char32_t c : DecodeUtf8(TrimBlanks(title))) {
    if (c > U' ') {
      AppendUtf8(spaced, c);
      spaced.push_back(' ');
    }
  }
  spaced = TrimBlanks(spaced);
  if (spaced.empty()) return std::nullopt;
  PlacedText p;
  p.Text = "（ " + spaced + " ）";
  p.X = layout.CanvasWidth * 0.46 - 60.0 * DisplayWidth(p.Text);
  p.Y = layout.CanvasHeight * 0.87;
  return p;
}

std::vector<PlacedText> VerticalAxisTitle(const CanvasLayout& layout, std::string_view title) {
  std::vector<PlacedText> glyphs;
  const std::string trimmed = TrimBlanks(title);
  if (trimmed.empty()) return glyphs;
  const std::u32string text = DecodeUtf8("︵ " + trimmed + " ︶");
  const double c = static_cast<double>(text.size());
  const double x = RoundHalfEven(layout.CanvasWidth * 0.064, 0);
  // The column starts 120 per character above 42 % of the height and each glyph lies 240 below the
  // last, with i from 1 so the first is already 240 below y0; characters from '!' to 'z' move 45
  // to the right.
  const double y0 = RoundHalfEven(layout.CanvasHeight * 0.42 - 120 * c, 0);
  for (std::size_t i = 1; i <= text.size(); ++i) {
    const char32_t ch = text[i - 1];
    PlacedText g;
    AppendUtf8(g.Text, ch);
    g.X = (ch >= U'!' && ch <= U'z') ? x + 45 : x;
    g.Y = y0 + 240.0 * static_cast<double>(i);
    glyphs.push_back(std::move(g));
  }
  return glyphs;
}

}  // namespace chengheng
