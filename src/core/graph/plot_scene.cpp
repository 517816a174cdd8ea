/*
 * Turns axis settings, data points, a fitted or given function and optional confidence and
 * prediction bands into a PlotScene, a flat list of drawing items in canvas coordinates. In
 * RunGraph, SetUpAxes scales both axes and ShowAxisValues formats them. The fit, or the rating of
 * fixed parameters, then gives the status texts and parameters. BuildPlotScene appends frame,
 * titles, ticks, bands, points and curves through SceneWriter, which drops items with non-finite
 * coordinates. FirstDataRun and FirstFunctionGraphRun prepare the settings of an initial data or
 * function view, and RunGraph checks for a stop request after the axes and again before building
 * the scene.
 */
#include "graph/plot_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fitting/function_catalogue.h"
#include "fitting/one_variable.h"
#include "inference/fit_details.h"
#include "reports/fit_details_report.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "numeric/to_number.h"
#include "graph/graph_window_texts.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

// The samples of one curve never exceed this, whatever the rounding of the
// running sum does near the end of the axis.
constexpr int kCurveSampleLimit = 20000;

// Rounds the typed division count to a whole number with RoundHalfEven and clamps it to
// -32768..32767; text that gives no finite number falls back to 4 divisions.
int DivisionsOf(const std::string& text) {
  const double v = RoundHalfEven(ToNumber(text), 0);
  if (!std::isfinite(v)) return 4;
  return static_cast<int>(std::clamp(v, -32768.0, 32767.0));
}

// An axis can be drawn only when its grid step is not the error value and its step and both ends
// are finite.
bool AxisDrawable(const AxisScale& axis) {
  return !IsNumericError(axis.GridStep) && std::isfinite(axis.GridStep) &&
         std::isfinite(axis.AxisStart) && std::isfinite(axis.AxisEnd);
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

class SceneWriter {
 public:
  explicit SceneWriter(PlotScene& scene) : scene_(scene) {}

  // A line with any non-finite end adds no item.
  void Line(ScenePart part, double x1, double y1, double x2, double y2, std::uint32_t colour) {
    if (!Finite(x1, y1) || !Finite(x2, y2)) return;
    SceneItem& item = Add(SceneItemKind::Line, part, x1, y1, colour);
    item.X2 = x2;
    item.Y2 = y2;
  }

  void Circle(ScenePart part, double x, double y, double radius, std::uint32_t colour) {
    if (!Finite(x, y) || !std::isfinite(radius)) return;
    Add(SceneItemKind::Circle, part, x, y, colour).Radius = radius;
  }

  // An empty text adds no item, and every text item is black.
  void Text(ScenePart part, double x, double y, double size, std::string text) {
    if (!Finite(x, y) || text.empty()) return;
    SceneItem& item = Add(SceneItemKind::Text, part, x, y, kCanvasBlack);
    item.FontSize = size;
    item.Text = std::move(text);
  }

 private:
  // A new item of the scene at (x, y); the caller fills in the rest.
  SceneItem& Add(SceneItemKind kind, ScenePart part, double x, double y, std::uint32_t colour) {
    SceneItem& item = scene_.Items.emplace_back();
    item.Kind = kind;
    item.Part = part;
    item.X1 = x;
    item.Y1 = y;
    item.Colour = colour;
    return item;
  }

  PlotScene& scene_;
};

void AddTicks(SceneWriter& out, ScenePart part, const std::vector<AxisTick>& ticks) {
  for (const AxisTick& t : ticks) {
    // Labelled ticks are black and carry a label; the others are grey lines only.
    out.Line(part, t.X1, t.Y1, t.X2, t.Y2, t.Labelled ? kCanvasBlack : kCanvasGrey);
    if (t.Labelled) out.Text(part, t.LabelX, t.LabelY, kLabelFontSize, t.Label);
  }
}

// The line from (x1, y1) to (x2, y2) in axis values, x1 <= x2, when both
// ends lie inside the vertical axis and the pair inside the horizontal one.
void AddSegment(SceneWriter& out, ScenePart part, const PlotSceneInput& in, const CanvasLayout& layout, double x1,
                double y1, double x2, double y2, std::uint32_t colour) {
  const AxisScale& ya = in.YAxis;
  const AxisScale& xa = in.XAxis;
  // Any comparison with NaN fails, so a segment touching a NaN sample is skipped and the curve
  // shows a gap there.
  if (!(ya.AxisStart <= y1 && y1 <= ya.AxisEnd && ya.AxisStart <= y2 && y2 <= ya.AxisEnd)) return;
  // Only x1 is tested against the start and only x2 against the end, which covers both ends only
  // when x1 <= x2.
  if (!(xa.AxisStart <= x1 && x2 <= xa.AxisEnd)) return;
  const auto cx1 = CanvasXOf(layout, xa, x1);
  const auto cy1 = CanvasYOf(layout, ya, y1);
  const auto cx2 = CanvasXOf(layout, xa, x2);
  const auto cy2 = CanvasYOf(layout, ya, y2);
  // The line is added only when all four canvas positions exist.
  if (cx1 && cy1 && cx2 && cy2) out.Line(part, *cx1, *cy1, *cx2, *cy2, colour);
}

void AddBands(SceneWriter& out, const PlotSceneInput& in, const CanvasLayout& layout) {
  const auto segment = [&](double x1, double y1, double x2, double y2, std::uint32_t colour) {
    AddSegment(out, ScenePart::Bands, in, layout, x1, y1, x2, y2, colour);
  };
  // Consecutive samples are joined by four segments each: the two prediction limits and the two
  // confidence limits.
  for (std::size_t i = 1; i < in.Bands.size(); ++i) {
    const BandSample& a = in.Bands[i - 1];
    const BandSample& b = in.Bands[i];
    segment(a.X, a.PredictionLower, b.X, b.PredictionLower, kPredictionBandColour);
    segment(a.X, a.PredictionUpper, b.X, b.PredictionUpper, kPredictionBandColour);
    segment(a.X, a.ConfidenceLower, b.X, b.ConfidenceLower, kConfidenceBandColour);
    segment(a.X, a.ConfidenceUpper, b.X, b.ConfidenceUpper, kConfidenceBandColour);
  }
}

void AddSampledCurves(SceneWriter& out, const PlotSceneInput& in, const CanvasLayout& layout) {
  for (const SceneCurve& curve : in.Curves) {
    for (std::size_t i = 1; i < curve.Points.size(); ++i) {
      const auto [x1, y1] = curve.Points[i - 1];
      const auto [x2, y2] = curve.Points[i];
      AddSegment(out, ScenePart::Curves, in, layout, x1, y1, x2, y2, curve.Colour);
    }
  }
}

// The bands of form i fitted to the points, at `samples` x evenly over
// [x_low, x_high]; empty when the fit has no details there.
std::vector<BandSample> ComputeBands(const PlotData& data, int form, int mode, double level, double x_low,
                                     double x_high) {
  std::vector<BandSample> bands;
  // Only forms 1..28 that are not two-valued get bands, and an empty or reversed x range gives
  // none.
  if (form < 1 || form > 28 || IsTwoValuedForm(form) || !(x_high > x_low)) return bands;
  const FitDetails details =
      OneVariableDetails(form, mode, data.PointCount, data.YValues, data.XValues, true, level, false, "X").details;
  if (details.status != DetailsStatus::kReady) return bands;
  constexpr int kSamples = 400;
  std::vector<double> xs(kSamples + 1, 0.0);
  const std::vector<double> zeros(kSamples + 1, 0.0);
  // Index 0 is unused; samples 1..400 run evenly from x_low to x_high, so j = 1 gives x_low and j
  // = 400 gives x_high.
  for (int j = 1; j <= kSamples; ++j) xs[static_cast<std::size_t>(j)] = x_low + (x_high - x_low) * (j - 1) / (kSamples - 1);
  // The sampler is built only for its design matrix at these x, so its Y values are zeros.
  OneVariableFitter sampler(mode, kSamples, zeros, xs, false, 0.15);
  int p = 0;
  // p receives the number of regressors per design row; a null design leaves the bands empty.
  const Matrix* design = sampler.Design(form, p);
  if (design == nullptr) return bands;
  std::vector<double> row(static_cast<std::size_t>(p) + 1, 0.0);
  for (int j = 1; j <= kSamples; ++j) {
    for (int k = 1; k <= p; ++k) row[static_cast<std::size_t>(k)] = (*design)(j, k);
    const PointIntervals at = IntervalsAt(details, row);
    // A sample where IntervalsAt fails is skipped, so the band is joined straight across it.
    if (!at.ok) continue;
    bands.push_back({xs[static_cast<std::size_t>(j)], at.confidence_lower, at.confidence_upper, at.prediction_lower,
                     at.prediction_upper});
  }
  return bands;
}

void AddCurve(SceneWriter& out, const PlotSceneInput& in, const CanvasLayout& layout) {
  const AxisScale& ya = in.YAxis;
  const AxisScale& xa = in.XAxis;
  // Dots are placed at x = start, start + dx, … by a running sum.
  const double dx = CurveSampleStep(xa);
  if (IsNumericError(dx) || !(dx > 0)) return;
  const FitParameters& p = in.Params;
  double x = xa.AxisStart;
  for (int sample = 0; x <= xa.AxisEnd && sample < kCurveSampleLimit; ++sample) {
    const FormValues v = EvaluateFunction(in.FunctionIndex, in.LinearTermMode, x, p.A, p.B, p.C, p.D);
    // At most nine values per x are drawn, each as a blue dot when it falls inside the vertical
    // axis.
    const int count = std::min(v.count, 9);
    for (int k = 1; k <= count; ++k) {
      const double y = v.values[static_cast<std::size_t>(k)];
      if (!(ya.AxisStart <= y && y <= ya.AxisEnd)) continue;
      const auto cx = CanvasXOf(layout, xa, x);
      const auto cy = CanvasYOf(layout, ya, y);
      if (cx && cy) out.Circle(ScenePart::Curve, *cx, *cy, kCurveDotRadius, kCanvasBlue);
    }
    const double next = x + dx;
    // Stops when dx is too small to change x; otherwise the loop would repeat the same x until the
    // sample limit.
    if (next == x) break;
    x = next;
  }
}

}  // namespace

SceneCurve SampleCurve(const AxisScale& x_axis, int samples, std::uint32_t colour,
                       const std::function<bool(double x, double& y)>& f) {
  SceneCurve curve;
  curve.Colour = colour;
  const double low = x_axis.AxisStart;
  const double high = x_axis.AxisEnd;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return curve;
  // There are at least two samples, so the first lies on the axis start and the last on its end;
  // start 0, end 10 and 3 samples give x = 0, 5, 10.
  samples = std::max(samples, 2);
  curve.Points.reserve(static_cast<std::size_t>(samples));
  for (int j = 0; j < samples; ++j) {
    // The last sample lands on the axis end exactly, which a running sum would miss.
    const double x = j == samples - 1 ? high : low + (high - low) * j / (samples - 1);
    double y = 0;
    // A sample that f rejects or leaves non-finite is stored as NaN, which AddSegment later skips.
    if (!f(x, y) || !std::isfinite(y)) y = std::numeric_limits<double>::quiet_NaN();
    curve.Points.emplace_back(x, y);
  }
  return curve;
}

AxesSetUp SetUpAxes(const AxisControls& controls, bool is_data_mode, double y_min, double y_max,
                    double x_min, double x_max) {
  const double m = ToNumber(controls.MultiplierText);
  const int ny = DivisionsOf(controls.YDivisionsText);
  const int nx = DivisionsOf(controls.XDivisionsText);
  double xo = ToNumber(controls.XLowText);
  double x9 = ToNumber(controls.XHighText);
  double yo = ToNumber(controls.YLowText);
  double y9 = ToNumber(controls.YHighText);
  // Reversed end texts are swapped, so a low of 10 and a high of 2 give the range 2..10.
  if (xo > x9) std::swap(xo, x9);
  if (yo > y9) std::swap(yo, y9);

  AxesSetUp r;
  // The data range is used only in data mode without a manual override; otherwise the typed ends
  // are scaled.
  if (!controls.ManualY && is_data_mode) {
    ScaleAxisFromData(y_min, y_max, m, ny, r.YAxis);
  } else {
    ScaleAxisFromEnds(yo, y9, ny, r.YAxis);
  }
  if (!controls.ManualX && is_data_mode) {
    ScaleAxisFromData(x_min, x_max, m, nx, r.XAxis);
  } else {
    ScaleAxisFromEnds(xo, x9, nx, r.XAxis);
  }
  r.XLowText = GeneralText(r.XAxis.AxisStart);
  r.XHighText = GeneralText(r.XAxis.AxisEnd);
  r.YLowText = GeneralText(r.YAxis.AxisStart);
  r.YHighText = GeneralText(r.YAxis.AxisEnd);
  // Ok is false when either axis got the error grid step.
  r.Ok = !IsNumericError(r.YAxis.GridStep) && !IsNumericError(r.XAxis.GridStep);
  return r;
}

AxisValueTexts ShowAxisValues(int point_count, const AxisScale& y_axis, const AxisScale& x_axis) {
  AxisValueTexts t;
  t.PointCountText = std::to_string(point_count);
  t.YLowText = FormatRounded(y_axis.AxisStart, 10);
  t.YHighText = FormatRounded(y_axis.AxisEnd, 10);
  t.XLowText = FormatRounded(x_axis.AxisStart, 10);
  t.XHighText = FormatRounded(x_axis.AxisEnd, 10);
  t.YLowToolTip = GeneralText(y_axis.AxisStart);
  t.XLowToolTip = GeneralText(x_axis.AxisStart);
  t.GridText = "竖格高：" + GeneralText(y_axis.GridStep) + " ；  横格宽：" + GeneralText(x_axis.GridStep);
  const std::string fault = "00 Error";
  // Ok is false when any of the four end texts equals the literal "00 Error".
  t.Ok = t.YLowText != fault && t.YHighText != fault && t.XLowText != fault && t.XHighText != fault;
  return t;
}

std::pair<std::string, std::string> SuggestedEndTexts(double minimum, double maximum) {
  // Both ends move outward by a factor of 1.1: a minimum of 11 gives 10 and one of -10 gives -11,
  // while a maximum of 10 gives 11 and one of -11 gives -10.
  const double low = minimum >= 0 ? minimum / 1.1 : minimum * 1.1;
  const double high = maximum >= 0 ? maximum * 1.1 : maximum / 1.1;
  return {" " + GeneralText(FiniteOrError(low)), " " + GeneralText(FiniteOrError(high))};
}

std::array<std::string, 4> DemoEndTexts(int function_index) {
  // An index outside the catalogue gives four empty texts.
  if (function_index < 0 || function_index >= kFunctionCatalogueSize) return {};
  const FunctionEntry& e = FunctionCatalogue()[static_cast<std::size_t>(function_index)];
  return {" " + GeneralText(e.DemoYFrom), " " + GeneralText(e.DemoYTo), " " + GeneralText(e.DemoXFrom),
          " " + GeneralText(e.DemoXTo)};
}

std::string ShownParameterLetters(int function_index, int linear_term_mode) {
  // Forms 0 and 1 have fixed letters. For the rest, B follows A only in linear mode 1, and the
  // catalogue's letters come after.
  if (function_index == 0) return "A";
  if (function_index == 1) return "AB";
  std::string letters = "A";
  if (linear_term_mode == 1) letters += "B";
  if (function_index > 1 && function_index < kFunctionCatalogueSize) {
    letters += FunctionCatalogue()[static_cast<std::size_t>(function_index)].ParameterLetters;
  }
  return letters;
}

FitParameters DefaultParameters(int function_index, int linear_term_mode) {
  const std::string letters = ShownParameterLetters(function_index, linear_term_mode);
  auto shown = [&](char c) { return letters.find(c) != std::string::npos ? 1.0 : 0.0; };
  // A starts at 0 and every other shown parameter at 1; the letters "AB" give {0, 1, 0, 0}.
  return FitParameters{0, shown('B'), shown('C'), shown('D')};
}

PlotScene BuildPlotScene(const PlotSceneInput& in) {
  PlotScene scene;
  // This is only a capacity estimate, with two-valued forms reserving twice the curve dots; items
  // beyond it still append.
  const int curve_dots = in.Curve ? (IsTwoValuedForm(in.FunctionIndex) ? 20004 : 10002) : 0;
  std::size_t samples = 0;
  for (const SceneCurve& c : in.Curves) samples += c.Points.size();
  scene.Items.reserve(static_cast<std::size_t>(120 + std::max(in.PointCount, 0) + curve_dots) + samples);
  scene.CanvasWidth = in.CanvasWidth;
  scene.CanvasHeight = in.CanvasHeight;
  SceneItem background;
  background.Kind = SceneItemKind::Background;
  background.Part = ScenePart::Background;
  background.Colour = in.BackColour;
  // The background is always the first item, even when the layout is invalid.
  scene.Items.push_back(background);

  CanvasLayout l = ComputeCanvasLayout(in.CanvasWidth, in.CanvasHeight, in.YAxis, in.XAxis);
  // With a mark height set, tick length and point radius come from a layout of that height rather
  // than of this canvas.
  if (in.MarkCanvasHeight > 0 && l.Valid) {
    const CanvasLayout marks = ComputeCanvasLayout(in.CanvasWidth, in.MarkCanvasHeight, in.YAxis, in.XAxis);
    l.TickUnit = marks.TickUnit;
    l.PointRadius = marks.PointRadius;
  }
  scene.Layout = l;
  SceneWriter out(scene);

  if (l.Valid) {
    out.Line(ScenePart::Frame, l.PlotLeft, l.PlotBottom, l.PlotLeft, l.PlotTop, kCanvasBlack);
    out.Line(ScenePart::Frame, l.PlotLeft, l.PlotTop, l.PlotRight, l.PlotTop, kCanvasBlack);
    out.Line(ScenePart::Frame, l.PlotRight, l.PlotTop, l.PlotRight, l.PlotBottom, kCanvasBlack);
    out.Line(ScenePart::Frame, l.PlotRight, l.PlotBottom, l.PlotLeft, l.PlotBottom, kCanvasBlack);
  }

  if (in.CentreCross) {
    if (const auto x = CentreCrossX(l, in.XAxis)) {
      out.Line(ScenePart::CentreCross, *x, l.PlotBottom, *x, l.PlotTop, kCanvasGrey);
    }
    if (const auto y = CentreCrossY(l, in.YAxis)) {
      out.Line(ScenePart::CentreCross, l.PlotLeft, *y, l.PlotRight, *y, kCanvasGrey);
    }
  }

  const PlacedText title = PictureTitlePlacement(l, in.Title);
  out.Text(ScenePart::Title, title.X, title.Y, kTitleFontSize, title.Text);

  if (in.AxisTitles) {
    if (const auto h = HorizontalAxisTitle(l, in.XAxisTitle)) {
      out.Text(ScenePart::AxisTitles, h->X, h->Y, kLabelFontSize, h->Text);
    }
    for (const PlacedText& g : VerticalAxisTitle(l, in.YAxisTitle)) {
      out.Text(ScenePart::AxisTitles, g.X, g.Y, kLabelFontSize, g.Text);
    }
  }

  AddTicks(out, ScenePart::HorizontalTicks, HorizontalAxisTicks(l, in.XAxis));
  AddTicks(out, ScenePart::VerticalTicks, VerticalAxisTicks(l, in.YAxis));

  // Bands, points and curves need a valid layout and two drawable axes; the frame, titles, ticks
  // and correlation line do not.
  const bool axes_drawable = l.Valid && AxisDrawable(in.YAxis) && AxisDrawable(in.XAxis);
  if (!in.Bands.empty() && axes_drawable) AddBands(out, in, l);
  if (in.IsDataMode && axes_drawable) {
    // Element 0 of each list is unused, so the points drawn number the smaller of PointCount and
    // the shorter list's length minus 1.
    const int held = static_cast<int>(std::min(in.YValues.size(), in.XValues.size())) - 1;
    const int n = std::min(in.PointCount, held);
    for (int i = 1; i <= n; ++i) {
      const double y = in.YValues[static_cast<std::size_t>(i)];
      const double x = in.XValues[static_cast<std::size_t>(i)];
      if (!IsPointShown(in.YAxis, in.XAxis, y, x)) continue;
      const auto cx = CanvasXOf(l, in.XAxis, x);
      const auto cy = CanvasYOf(l, in.YAxis, y);
      if (cx && cy) out.Circle(ScenePart::Points, *cx, *cy, l.PointRadius, kCanvasBlack);
    }
  }

  if (in.IsDataMode) {
    // The correlation line is placed at fixed fractions of the canvas, 10% across and 92.5% down,
    // whatever the layout.
    out.Text(ScenePart::CorrelationLine, in.CanvasWidth * 0.1, in.CanvasHeight * 0.925, kLabelFontSize,
             in.CorrelationLine);
  }

  if (in.Curve && axes_drawable) AddCurve(out, in, l);
  if (axes_drawable) AddSampledCurves(out, in, l);
  return scene;
}

PlotRun RunGraph(const PlotData& data, const GraphRunSettings& settings, const RunControl& control) {
  PlotRun run;
  const bool data_mode = settings.IsDataMode;
  // The axes and their texts are set up before the first stop check, so a stopped run still
  // carries them.
  run.Axes = SetUpAxes(settings.Axes, data_mode, data.YMin, data.YMax, data.XMin, data.XMax);
  run.Values = ShowAxisValues(data.PointCount, run.Axes.YAxis, run.Axes.XAxis);
  if (control.StopRequested()) {
    run.Stopped = true;
    return run;
  }

  PlotSceneInput in;
  in.BackColour = settings.BackColour;
  in.YAxis = run.Axes.YAxis;
  in.XAxis = run.Axes.XAxis;
  in.IsDataMode = data_mode;
  in.PointCount = data.PointCount;
  in.YValues = data.YValues;
  in.XValues = data.XValues;
  in.CentreCross = settings.CentreCross;
  in.AxisTitles = settings.AxisTitles;
  in.Title = settings.Title;
  in.YAxisTitle = settings.YAxisTitle;
  in.XAxisTitle = settings.XAxisTitle;
  in.Curve = settings.Curve;
  in.FunctionIndex = settings.FunctionIndex;
  in.LinearTermMode = settings.LinearTermMode;

  run.Params = settings.Params;
  if (data_mode) {
    // Fixed parameters are only rated: they keep settings.Params and get no parameter-box texts
    // and no bands.
    if (settings.FixedParameters) {
      run.FitOk = RateParameters(settings.FunctionIndex, settings.LinearTermMode, data.PointCount, data.YValues,
                                 data.XValues, run.Params, settings.ErrorBaseline, run.Quality);
    } else {
      const OneVariableFit fit = FitOneVariable(settings.FunctionIndex, settings.LinearTermMode, data.PointCount,
                                                data.YValues, data.XValues, true, settings.ErrorBaseline);
      run.FitOk = fit.ok;
      run.Mended = fit.mended;
      run.Params = fit.params;
      run.Quality = fit.quality;
      for (const double p : {run.Params.A, run.Params.B, run.Params.C, run.Params.D}) {
        run.ParameterTexts.push_back(ParameterBoxText(p));
      }
      // Bands are computed only for a successful fit with a positive level, over the data's x
      // range.
      if (fit.ok && settings.BandLevel > 0) {
        in.Bands = ComputeBands(data, settings.FunctionIndex, settings.LinearTermMode, settings.BandLevel, data.XMin,
                                data.XMax);
      }
    }
    run.StatusLine = GraphStatusLine(run.Quality.S, run.Quality.T, settings.ErrorBaselineText,
                                     settings.DisplayPattern, run.Mended);
    // A mended fit also gets the longer recomputation notice as its tooltip.
    if (run.Mended) run.StatusToolTip = std::string(kFitRecomputedNotice);
    in.CorrelationLine = GraphCorrelationLine(run.Quality.R, settings.DisplayPattern);
  } else {
    run.StatusLine = GraphFunctionModeStatus();
  }
  // A stop requested during the fit returns with the texts but without a scene.
  if (control.StopRequested()) {
    run.Stopped = true;
    return run;
  }
  // The curve is drawn with the fitted parameters, or with the given ones when parameters are
  // fixed or in function mode.
  in.Params = run.Params;
  run.Scene = BuildPlotScene(in);
  return run;
}

PlotRun FirstDataRun(const AnalysisSelection& selection, const DataRunChoice& choice) {
  const PlotData data = LoadPlotData(selection, choice.Swapped);
  // With no point at all, the first view falls back to the function graph of form 2 in mode 0.
  if (data.PointCount < 1) return FirstFunctionGraphRun(2, 0);

  GraphRunSettings s;
  s.IsDataMode = true;
  s.FunctionIndex = choice.FunctionIndex;
  s.LinearTermMode = choice.LinearTermMode;
  const std::string title = TrimBlanks(selection.AnalysisTitle);
  // A title that is blank after trimming is replaced by the default title.
  s.Title = title.empty() ? "相关性分析" : title;
  s.YAxisTitle = data.YAxisName;
  s.XAxisTitle = data.XAxisName;
  s.ErrorBaseline = choice.ErrorBaseline;
  s.ErrorBaselineText = choice.ErrorBaselineText;
  s.DisplayPattern = choice.DisplayPattern;
  s.BandLevel = choice.BandLevel;
  return RunGraph(data, s);
}

PlotRun FirstFunctionGraphRun(int function_index, int linear_term_mode,
                              const std::optional<FitParameters>& params) {
  GraphRunSettings s;
  s.Axes.ManualY = true;
  s.Axes.ManualX = true;
  s.Axes.MultiplierText = "1.0倍";
  // An index outside the catalogue leaves the axis end texts and the title empty.
  if (function_index >= 0 && function_index < kFunctionCatalogueSize) {
    const FunctionEntry& e = FunctionCatalogue()[static_cast<std::size_t>(function_index)];
    s.Axes.YLowText = " " + GeneralText(e.DemoYFrom);
    s.Axes.YHighText = " " + GeneralText(e.DemoYTo);
    s.Axes.XLowText = " " + GeneralText(e.DemoXFrom);
    s.Axes.XHighText = " " + GeneralText(e.DemoXTo);
    s.Title = e.FunctionName;
  }
  s.YAxisTitle = "Y";
  s.XAxisTitle = "X";
  s.FunctionIndex = function_index;
  s.LinearTermMode = linear_term_mode;
  // Without given parameters, the curve uses the defaults for the form's shown letters.
  s.Params = params ? *params : DefaultParameters(function_index, linear_term_mode);
  // An empty PlotData is passed because function mode reads no points.
  return RunGraph(PlotData{}, s);
}

}  // namespace chengheng
