#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "axis/axis_scaling.h"
#include "data/plot_data.h"
#include "data/workspace.h"
#include "fitting/fit_quality.h"
#include "fitting/one_variable.h"
#include "numeric/run_control.h"

namespace chengheng {

// ---------------------------------------------------------------------------
// Canvas colours (blue-green-red byte order) and sizes

inline constexpr std::uint32_t kCanvasBackColour = 12640511;  // C0E0FF: red 255, green 224, blue 192
inline constexpr std::uint32_t kCanvasWhite = 0xFFFFFF;
inline constexpr std::uint32_t kCanvasBlack = 0x000000;
inline constexpr std::uint32_t kCanvasGrey = 8421504;  // 808080
inline constexpr std::uint32_t kCanvasBlue = 0xFF0000;
// The bands around a fitted curve: light blue for the confidence band of
// the mean, light green for the prediction band (blue-green-red order).
inline constexpr std::uint32_t kConfidenceBandColour = 0xFFB48C;  // 8CB4FF
inline constexpr std::uint32_t kPredictionBandColour = 0x8CD28C;  // 8CD28C
// A curve drawn faintly beside the fitted one: light grey.
inline constexpr std::uint32_t kFaintCurveColour = 0xB4B4B4;  // B4B4B4
inline constexpr double kCanvasWidthTwips = 12000;
inline constexpr double kCanvasHeightTwips = 9000;
inline constexpr double kTitleFontSize = 16;
inline constexpr double kLabelFontSize = 11;
inline constexpr double kCurveDotRadius = 6;

inline constexpr const char* kAxisScalingFaultText = "在计算坐标轴的起点值及分格时，有些数值超出计算范围了！";
inline constexpr const char* kAxisValuesFaultText = "显示各项参数时，有些数值超出计算范围了！";
inline constexpr const char* kAxisFaultTitle = "出错了。。。！";
inline constexpr const char* kGraphFitFaultText = "计算数据的相关性时出错了，数据溢出！！！";
inline constexpr const char* kGraphFitFaultTitle = "出错了！！";

// ---------------------------------------------------------------------------
// Axis set-up from the axis controls

// What the axis controls hold when a run starts.
struct AxisControls {
  bool ManualY = false;                  // CheckYo: ends from the boxes
  bool ManualX = false;                  // CheckXo
  std::string MultiplierText = "1.1倍";  // ComboBS
  std::string YDivisionsText = "8 格";   // ComboYG
  std::string XDivisionsText = "8 格";   // ComboXG
  std::string YLowText;                  // TextYo
  std::string YHighText;                 // TextY9
  std::string XLowText;                  // TextXo
  std::string XHighText;                 // TextX9
};

struct AxesSetUp {
  AxisScale YAxis;
  AxisScale XAxis;
  // GeneralText of the ends, written back into TextYo, TextY9, TextXo, TextX9.
  std::string YLowText, YHighText, XLowText, XHighText;
  // False when either GridStep is NumericErrorValue: the window shows
  // kAxisScalingFaultText titled kAxisFaultTitle.
  bool Ok = false;
};

// Scales both axes for a run. The multiplier and the division counts are the
// numbers their texts start with ("1.1倍" is 1.1, "10格" is 10, the counts
// rounded half to even); the end boxes are read with ToNumber and each pair
// ordered. An axis is scaled from the data extremes (ScaleAxisFromData) when
// it is automatic in data mode, and from its two end boxes
// (ScaleAxisFromEnds) otherwise.
AxesSetUp SetUpAxes(const AxisControls& controls, bool is_data_mode, double y_min, double y_max,
                    double x_min, double x_max);

// The texts the window shows after setting up the axes.
struct AxisValueTexts {
  std::string PointCountText;                     // LabelQn
  std::string YLowText, YHighText;                // TextYo, TextY9: FormatRounded(.., 10)
  std::string XLowText, XHighText;                // TextXo, TextX9
  std::string YLowToolTip, XLowToolTip;           // GeneralText of the low ends
  std::string GridText;                           // TextShow: "竖格高：… ；  横格宽：…"
  // False when a figure could not be written ("00 Error"): the window shows
  // kAxisValuesFaultText titled kAxisFaultTitle.
  bool Ok = false;
};
AxisValueTexts ShowAxisValues(int point_count, const AxisScale& y_axis, const AxisScale& x_axis);

// The end boxes the window fills when a function is chosen in data mode, for
// an automatic axis: " " + GeneralText of minimum / 1.1 (minimum * 1.1 when
// negative) and of maximum * 1.1 (maximum / 1.1 when negative).
std::pair<std::string, std::string> SuggestedEndTexts(double minimum, double maximum);

// The parameter letters shown for catalogue form i: "A" for form 0, "AB" for
// form 1, otherwise "A", then "B" when the linear-term mode is 1, then the
// form's own letters ("C" or "CD").
// The four end boxes of the function-graph view for form i: " " + its demo
// ranges in the general conversion (vertical low, high, horizontal low, high).
std::array<std::string, 4> DemoEndTexts(int function_index);
std::string ShownParameterLetters(int function_index, int linear_term_mode);

// The parameters a function choice starts from: A = 0, every other shown
// parameter 1, the hidden ones 0.
FitParameters DefaultParameters(int function_index, int linear_term_mode);

// ---------------------------------------------------------------------------
// The drawing of a run, as data

enum class SceneItemKind { Background, Line, Circle, Text };

// The drawing step an item belongs to.
enum class ScenePart {
  Background,
  Frame,
  CentreCross,
  Title,
  AxisTitles,
  HorizontalTicks,
  VerticalTicks,
  Points,
  CorrelationLine,
  Curve,
  Bands,
  Curves,
};

// One drawing operation, in twips on the canvas (origin top left, vertical
// positions growing downwards).
//   Background: fill the whole canvas with Colour.
//   Line: from (X1, Y1) to (X2, Y2), one pixel wide.
//   Circle: unfilled, centre (X1, Y1), Radius.
//   Text: top-left corner at (X1, Y1), 宋体 of FontSize points.
struct SceneItem {
  SceneItemKind Kind = SceneItemKind::Line;
  ScenePart Part = ScenePart::Frame;
  double X1 = 0, Y1 = 0;
  double X2 = 0, Y2 = 0;
  double Radius = 0;
  double FontSize = 0;
  std::uint32_t Colour = kCanvasBlack;
  std::string Text;
};

struct PlotScene {
  double CanvasWidth = kCanvasWidthTwips;
  double CanvasHeight = kCanvasHeightTwips;
  CanvasLayout Layout;
  std::vector<SceneItem> Items;  // in drawing order; the first is the background
};

// The bands of a fit at one x: the confidence interval of the mean response
// and the prediction interval of one new observation.
struct BandSample {
  double X = 0;
  double ConfidenceLower = 0, ConfidenceUpper = 0;
  double PredictionLower = 0, PredictionUpper = 0;
};

// A curve given by its samples (x, y) in increasing x, drawn as straight
// lines between consecutive samples; a sample whose y is not finite breaks
// the curve there.
struct SceneCurve {
  std::vector<std::pair<double, double>> Points;
  std::uint32_t Colour = kCanvasBlue;
};

// The curve of f at `samples` x evenly over the horizontal axis (at least
// two); where f gives no value (returns false) the curve has a gap.
SceneCurve SampleCurve(const AxisScale& x_axis, int samples, std::uint32_t colour,
                       const std::function<bool(double x, double& y)>& f);

// Everything a run draws from. The point lists are indexed 1..PointCount and
// must outlive the call.
struct PlotSceneInput {
  double CanvasWidth = kCanvasWidthTwips;
  double CanvasHeight = kCanvasHeightTwips;
  std::uint32_t BackColour = kCanvasBackColour;
  AxisScale YAxis;
  AxisScale XAxis;
  bool IsDataMode = false;
  int PointCount = 0;
  std::span<const double> YValues;
  std::span<const double> XValues;
  // Above 0: the ticks, the offsets of their labels and the points are sized
  // as on a canvas this high (so that on a smaller canvas the labels, whose
  // font size is fixed, keep clear of one another); otherwise CanvasHeight.
  double MarkCanvasHeight = 0;
  bool CentreCross = false;  // CheckLianXian
  bool AxisTitles = true;    // CheckZhouMing
  std::string Title;         // TextBT
  std::string YAxisTitle;    // TextSuBT
  std::string XAxisTitle;    // TextHengBT
  std::string CorrelationLine;  // printed below the plot in data mode
  bool Curve = true;            // CheckHanShu
  int FunctionIndex = 1;
  int LinearTermMode = 1;
  FitParameters Params;
  // When not empty, drawn as lines under the points and the curve (in
  // increasing X, segments with an end outside the vertical axis left out).
  std::vector<BandSample> Bands;
  // Curves drawn last, over everything else, each in its colour (a segment
  // with an end outside either axis left out).
  std::vector<SceneCurve> Curves;
};

// The drawing of a run, in order: background; the frame (four black lines
// from (PlotLeft, PlotBottom) round through the top corners); the grey
// centre cross when asked; the picture title (16 points); the axis titles (11
// points) when asked; the ticks below and right of the frame with their
// labels (11 points); the data points in data mode, circles of radius
// CanvasHeight / 300 (MarkCanvasHeight / 300 when given) inside the window
// widened by a quarter of each axis;
// the correlation line at (CanvasWidth * 0.1, CanvasHeight * 0.925) in data
// mode; and, when asked, the curve: from XAxis.AxisStart in steps of
// CurveSampleStep while x <= XAxis.AxisEnd (about 10001 samples), every
// value of the form inside the vertical axis as a blue circle of radius 6;
// last, the given curves in order.
// When an axis failed (GridStep NumericErrorValue) or the layout cannot be
// computed, the ticks, points and curves are left out; no item ever carries a
// coordinate that is not finite.
PlotScene BuildPlotScene(const PlotSceneInput& input);

// ---------------------------------------------------------------------------
// A run of the graph window

// What the graph window's controls hold when a run starts.
struct GraphRunSettings {
  AxisControls Axes;
  bool IsDataMode = false;
  // CheckCS: in data mode, rate Params instead of fitting. In function mode
  // Params are always the ones drawn.
  bool FixedParameters = false;
  FitParameters Params;  // TextCS(0..3) read with ToNumber
  int FunctionIndex = 1;
  int LinearTermMode = 1;
  bool CentreCross = false;  // CheckLianXian
  bool AxisTitles = true;    // CheckZhouMing
  bool Curve = true;         // CheckHanShu
  std::string Title;         // TextBT
  std::string YAxisTitle;    // TextSuBT
  std::string XAxisTitle;    // TextHengBT
  std::uint32_t BackColour = kCanvasBackColour;
  double ErrorBaseline = 0.15;
  std::string ErrorBaselineText = "15％";
  std::string DisplayPattern = "0.000000#########";
  // Above 0: a fitted curve (data mode, forms 1..28 but the square-root
  // forms) gets its confidence and prediction bands at this level over the
  // range of X of the points.
  double BandLevel = 0;
};

// A run of the graph window, ready to show.
struct PlotRun {
  AxesSetUp Axes;
  AxisValueTexts Values;
  PlotScene Scene;
  bool FitOk = true;  // false: kGraphFitFaultText titled kGraphFitFaultTitle
  FitParameters Params;
  FitQuality Quality{-2, 0, 0};
  // Data mode with fitted parameters: the four parameter boxes'
  // ParameterBoxText; empty otherwise (the boxes keep what they hold).
  std::vector<std::string> ParameterTexts;
  bool Mended = false;     // the fit was recomputed exactly (solve_check.h)
  std::string StatusLine;  // TextShow after the run
  std::string StatusToolTip;  // the recomputation notice when Mended, else empty
  bool Stopped = false;       // the caller's stop ended the run; nothing else is set
};

// One run, as the window's 执行数据分析 / 显示函数图形 makes it and as
// chengheng-cli plot draws it: the axes from the axis controls (SetUpAxes),
// their texts (ShowAxisValues), then in data mode the fit of the chosen form
// (or the rating of fixed parameters) with its status and correlation lines,
// in function mode the curve of the given parameters, and the scene. `data`
// is read only in data mode. The control's stop is polled before the fit
// and before the scene; progress is not reported (a run takes milliseconds).
PlotRun RunGraph(const PlotData& data, const GraphRunSettings& settings, const RunControl& control = {});

struct DataRunChoice {
  int FunctionIndex = 1;
  int LinearTermMode = 1;
  bool Swapped = false;
  double BandLevel = 0;  // above 0: the bands at this level (GraphRunSettings::BandLevel)
  double ErrorBaseline = 0.15;
  std::string ErrorBaselineText = "15％";
  std::string DisplayPattern = "0.000000#########";
};

// What the window shows after opening on a selection with points and running
// the chosen form: multiplier "1.1倍", 8 divisions on both axes, automatic
// ends, axis titles from the column names, no centre cross, the curve, the
// analysis title (or "相关性分析") as picture title, fitted parameters, the
// correlation line and the status line.
PlotRun FirstDataRun(const AnalysisSelection& selection, const DataRunChoice& choice);

// What the function-graph view shows for form i: both axes manual over the
// form's demonstration ranges with 8 divisions, the form's name as title,
// axis titles "Y" and "X", the curve with the given parameters (by default
// those of DefaultParameters).
PlotRun FirstFunctionGraphRun(int function_index, int linear_term_mode,
                              const std::optional<FitParameters>& params = std::nullopt);

}  // namespace chengheng
