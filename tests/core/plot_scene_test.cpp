#include "graph/plot_scene.h"
#include "reports/fit_details_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/text_file.h"
#include "data/text_format.h"
#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "graph/graph_window_texts.h"
#include "graph/scene_text.h"

namespace chengheng {
namespace {

std::vector<const SceneItem*> ItemsOf(const PlotScene& s, ScenePart part) {
  std::vector<const SceneItem*> out;
  for (const SceneItem& item : s.Items) {
    if (item.Part == part) out.push_back(&item);
  }
  return out;
}

std::size_t CountOf(const PlotScene& s, ScenePart part, SceneItemKind kind) {
  std::size_t n = 0;
  for (const SceneItem* item : ItemsOf(s, part)) n += item->Kind == kind ? 1 : 0;
  return n;
}

// Every figure of every item is a finite number, and the items come in the
// order of the drawing steps.
void ExpectDrawable(const PlotScene& s) {
  ASSERT_FALSE(s.Items.empty());
  EXPECT_EQ(s.Items.front().Kind, SceneItemKind::Background);
  for (std::size_t i = 0; i < s.Items.size(); ++i) {
    const SceneItem& it = s.Items[i];
    EXPECT_TRUE(std::isfinite(it.X1) && std::isfinite(it.Y1) && std::isfinite(it.X2) && std::isfinite(it.Y2) &&
                std::isfinite(it.Radius))
        << "item " << i;
    if (i > 0) {
      EXPECT_LE(s.Items[i - 1].Part, it.Part) << "item " << i;
    }
  }
}

TEST(SetUpAxes, AutomaticFromTheDataManualFromTheBoxes) {
  // Data mode, both automatic: 1.3..9.7 with 1.1 and 8 divisions, 12..250 with 10.
  AxisControls c;
  c.XDivisionsText = "10格";
  c.YLowText = "500";  // ignored while automatic
  AxesSetUp r = SetUpAxes(c, true, 1.3, 9.7, 12, 250);
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.YAxis.Divisions, 8);
  EXPECT_EQ(r.YAxis.GridStep, 2);
  EXPECT_EQ(r.XAxis.Divisions, 10);
  EXPECT_EQ(r.XAxis.GridStep, 30);
  EXPECT_EQ((std::vector<std::string>{r.YLowText, r.YHighText, r.XLowText, r.XHighText}),
            (std::vector<std::string>{"-3", "13", "-20", "280"}));

  // A manual axis takes its boxes, in either order; the other stays automatic.
  c.ManualY = true;
  c.YLowText = " 9.87";
  c.YHighText = "0.123456";
  r = SetUpAxes(c, true, 1.3, 9.7, 12, 250);
  EXPECT_EQ(r.YAxis.AxisStart, 0.12);
  EXPECT_EQ(r.YAxis.GridStep, 1.22);
  EXPECT_EQ(r.YLowText, "0.12");
  EXPECT_EQ(r.XLowText, "-20");

  // Without data every axis comes from its boxes; unreadable text reads 0.
  AxisControls f;
  f.YLowText = "abc";
  f.XLowText = " -10";
  f.XHighText = " 10";
  r = SetUpAxes(f, false, 1.3, 9.7, 12, 250);
  EXPECT_EQ(r.YAxis.AxisStart, 0);
  EXPECT_EQ(r.YAxis.AxisEnd, 1);
  EXPECT_EQ(r.XAxis.AxisStart, -10);
  EXPECT_EQ(r.XAxis.GridStep, 2.5);

  // The multiplier and division texts are read by their leading number.
  AxisControls m;
  m.MultiplierText = "0.05倍";  // below 0.1: taken as 1.1
  m.YDivisionsText = "40格";
  m.XDivisionsText = "3格";  // clamped to 4
  r = SetUpAxes(m, true, 1.3, 9.7, 1.3, 9.7);
  AxisScale expected;
  ScaleAxisFromData(1.3, 9.7, 1.1, 40, expected);
  EXPECT_EQ(r.YAxis.AxisStart, expected.AxisStart);
  EXPECT_EQ(r.YAxis.Divisions, 40);
  EXPECT_EQ(r.XAxis.Divisions, 4);
}

TEST(SetUpAxes, OverflowingEndsReportTheFault) {
  AxisControls c;
  c.ManualX = true;
  c.XLowText = "-1E308";
  c.XHighText = "1E308";
  const AxesSetUp r = SetUpAxes(c, true, 1.3, 9.7, 1.3, 9.7);
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(IsNumericError(r.XAxis.GridStep));
  EXPECT_FALSE(IsNumericError(r.YAxis.GridStep));
  EXPECT_EQ(r.XLowText, "-1E+308");
}

TEST(ShowAxisValues, EndsRoundedStepsInTheStatusLine) {
  AxisScale y, x;
  ASSERT_TRUE(ScaleAxisFromData(41.988, 164.329, 1.1, 8, y));
  ASSERT_TRUE(ScaleAxisFromEnds(0.123456, 9.87, 8, x));
  const AxisValueTexts t = ShowAxisValues(10, y, x);
  EXPECT_TRUE(t.Ok);
  EXPECT_EQ(t.PointCountText, "10");
  EXPECT_EQ(t.YLowText, "20");
  EXPECT_EQ(t.YHighText, "180");
  EXPECT_EQ(t.XLowText, "0.12");
  EXPECT_EQ(t.XHighText, "9.88");
  EXPECT_EQ(t.YLowToolTip, "20");
  EXPECT_EQ(t.XLowToolTip, "0.12");
  EXPECT_EQ(t.GridText, "竖格高：20 ；  横格宽：1.22");

  // A failed axis still shows its figures; only a figure that cannot be
  // written is a fault.
  x.GridStep = NumericErrorValue;
  EXPECT_EQ(ShowAxisValues(0, y, x).GridText, "竖格高：20 ；  横格宽：1.79769313486231E+308");
  EXPECT_TRUE(ShowAxisValues(0, y, x).Ok);
  x.AxisEnd = INFINITY;
  EXPECT_FALSE(ShowAxisValues(0, y, x).Ok);
}

TEST(FunctionChoice, ShownLettersAndStartParameters) {
  const struct {
    int form, mode;
    const char* letters;
    FitParameters start;
  } cases[] = {
      {0, 0, "A", {0, 0, 0, 0}},     {0, 1, "A", {0, 0, 0, 0}},     {1, 0, "AB", {0, 1, 0, 0}},
      {2, 0, "AC", {0, 0, 1, 0}},    {2, 1, "ABC", {0, 1, 1, 0}},   {4, 0, "ACD", {0, 0, 1, 1}},
      {15, 1, "ABCD", {0, 1, 1, 1}}, {28, 0, "AC", {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownParameterLetters(c.form, c.mode), c.letters) << c.form << "/" << c.mode;
    const FitParameters p = DefaultParameters(c.form, c.mode);
    EXPECT_EQ((std::vector<double>{p.A, p.B, p.C, p.D}),
              (std::vector<double>{c.start.A, c.start.B, c.start.C, c.start.D}))
        << c.form << "/" << c.mode;
  }

  EXPECT_EQ(SuggestedEndTexts(11, 20), (std::pair<std::string, std::string>{" 10", " 22"}));
  EXPECT_EQ(SuggestedEndTexts(-10, -5.5), (std::pair<std::string, std::string>{" -11", " -5"}));
}

// The first run on the demonstration table: Y = column 2, X = column 1.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string text = ReadTextFile(std::string(TEST_DATA_DIR) + "/demo.txt");
    ASSERT_EQ(ReadDataText(text, true, ",", ws), "");
    FillAnalysisSelection(ws, 2, 1, "一元相关分析", sel);
    run = FirstDataRun(sel, DataRunChoice{});
    data = LoadPlotData(sel, false);
  }

  // The input of the run, for variations.
  PlotSceneInput Input() const {
    PlotSceneInput in;
    in.YAxis = run.Axes.YAxis;
    in.XAxis = run.Axes.XAxis;
    in.IsDataMode = true;
    in.PointCount = data.PointCount;
    in.YValues = data.YValues;
    in.XValues = data.XValues;
    in.Title = "一元相关分析";
    in.YAxisTitle = data.YAxisName;
    in.XAxisTitle = data.XAxisName;
    in.CorrelationLine = "R";
    in.Params = run.Params;
    return in;
  }

  Workspace ws;
  AnalysisSelection sel;
  PlotData data;
  PlotRun run;
};

TEST_F(DemoRun, AxesFitAndTexts) {
  EXPECT_TRUE(run.Axes.Ok);
  EXPECT_TRUE(run.Values.Ok);
  EXPECT_TRUE(run.FitOk);
  EXPECT_EQ(run.Values.YLowText, "20");
  EXPECT_EQ(run.Values.YHighText, "180");
  EXPECT_EQ(run.Values.XLowText, "-3");
  EXPECT_EQ(run.Values.XHighText, "13");
  EXPECT_EQ(run.Values.GridText, "竖格高：20 ；  横格宽：2");
  EXPECT_EQ(run.StatusLine, "拟合标准差 S = 6.2831950128 ； 15％拟合概率 T = 100.00％");
  ExpectDrawable(run.Scene);

  const auto r_line = ItemsOf(run.Scene, ScenePart::CorrelationLine);
  ASSERT_EQ(r_line.size(), 1u);
  EXPECT_EQ(r_line[0]->Text, GraphCorrelationLine(run.Quality.R, ws.DisplayPattern));
  EXPECT_EQ(r_line[0]->Text.substr(0, 29), "相关系数 R = 0.9896132121");
  EXPECT_EQ(r_line[0]->X1, 1200);
  EXPECT_EQ(r_line[0]->Y1, 9000 * 0.925);
  EXPECT_EQ(r_line[0]->FontSize, 11);

  const auto title = ItemsOf(run.Scene, ScenePart::Title);
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0]->Text, "一元相关分析");
  EXPECT_EQ(title[0]->FontSize, 16);
  std::vector<std::string> axis_titles;
  for (const SceneItem* it : ItemsOf(run.Scene, ScenePart::AxisTitles)) axis_titles.push_back(it->Text);
  EXPECT_EQ(axis_titles, (std::vector<std::string>{"（ 第 一 列 ）", "︵", " ", "第", "二", "列", " ", "︶"}));
}

TEST_F(DemoRun, FrameAndTicksOutsideIt) {
  const PlotScene& s = run.Scene;
  const CanvasLayout& l = s.Layout;
  EXPECT_EQ(s.Items.front().Colour, kCanvasBackColour);

  const auto frame = ItemsOf(s, ScenePart::Frame);
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_EQ(frame[0]->X1, l.PlotLeft);
  EXPECT_EQ(frame[0]->Y1, l.PlotBottom);
  EXPECT_EQ(frame[1]->Y1, l.PlotTop);
  EXPECT_EQ(frame[2]->X1, l.PlotRight);
  for (std::size_t i = 0; i < 4; ++i) {
    const SceneItem* next = frame[(i + 1) % 4];
    EXPECT_EQ(frame[i]->X2, next->X1) << i;
    EXPECT_EQ(frame[i]->Y2, next->Y1) << i;
    EXPECT_EQ(frame[i]->Colour, kCanvasBlack);
  }

  const struct {
    ScenePart part;
    std::vector<std::string> labels;
  } axes[] = {
      {ScenePart::HorizontalTicks, {"-3", "1", "5", "9", "13"}},
      {ScenePart::VerticalTicks, {"20", "60", "100", "140", "180"}},
  };
  for (const auto& a : axes) {
    std::vector<std::string> labels;
    std::size_t long_ticks = 0, short_ticks = 0;
    for (const SceneItem* it : ItemsOf(s, a.part)) {
      if (it->Kind == SceneItemKind::Text) {
        labels.push_back(it->Text);
        EXPECT_EQ(it->FontSize, 11);
        continue;
      }
      const double length = std::hypot(it->X2 - it->X1, it->Y2 - it->Y1);
      if (it->Colour == kCanvasBlack) {
        ++long_ticks;
        EXPECT_EQ(length, 150);
      } else {
        ++short_ticks;
        EXPECT_EQ(it->Colour, kCanvasGrey);
        EXPECT_EQ(length, 100);
      }
      if (a.part == ScenePart::HorizontalTicks) {
        EXPECT_EQ(it->Y1, l.PlotBottom);  // below the frame
        EXPECT_GT(it->Y2, it->Y1);
      } else {
        EXPECT_EQ(it->X1, l.PlotRight);  // right of the frame
        EXPECT_GT(it->X2, it->X1);
      }
    }
    EXPECT_EQ(long_ticks, 5u);
    EXPECT_EQ(short_ticks, 4u);
    EXPECT_EQ(labels, a.labels);
  }
}

TEST_F(DemoRun, PointsAndCurve) {
  const PlotScene& s = run.Scene;
  const CanvasLayout& l = s.Layout;
  const auto points = ItemsOf(s, ScenePart::Points);
  ASSERT_EQ(points.size(), 10u);
  for (int i = 1; i <= 10; ++i) {
    const SceneItem* p = points[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(p->Kind, SceneItemKind::Circle);
    EXPECT_EQ(p->Radius, 30);
    EXPECT_EQ(p->Colour, kCanvasBlack);
    EXPECT_EQ(p->X1, *CanvasXOf(l, run.Axes.XAxis, data.XValues[static_cast<std::size_t>(i)]));
    EXPECT_EQ(p->Y1, *CanvasYOf(l, run.Axes.YAxis, data.YValues[static_cast<std::size_t>(i)]));
  }

  // The fitted line runs through most of the frame: one dot for each sample
  // whose value lies on the vertical axis, left to right, never outside.
  const auto curve = ItemsOf(s, ScenePart::Curve);
  EXPECT_GT(curve.size(), 6000u);
  EXPECT_LE(curve.size(), 10001u);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    const SceneItem* c = curve[i];
    ASSERT_EQ(c->Colour, kCanvasBlue);
    ASSERT_EQ(c->Radius, 6);
    ASSERT_TRUE(c->X1 >= l.PlotLeft && c->X1 <= l.PlotRight + 1e-9) << i;
    ASSERT_TRUE(c->Y1 >= l.PlotTop - 1e-9 && c->Y1 <= l.PlotBottom) << i;
    if (i > 0) {
      ASSERT_GT(c->X1, curve[i - 1]->X1) << i;
    }
  }
}

// Sampled curves come last, each in its colour, as segments between
// neighbouring samples inside the frame: a sample without a value breaks
// the curve, a curve off the vertical axis draws nothing, and the rest of
// the scene is drawn as without them. Marks sized for a taller canvas keep
// the size they have there.
TEST_F(DemoRun, SampledCurvesAndMarkSizes) {
  EXPECT_TRUE(ItemsOf(run.Scene, ScenePart::Curves).empty());
  PlotSceneInput in = Input();
  constexpr int kSamples = 101;
  const AxisScale& xa = in.XAxis;
  const double gap_low = xa.AxisStart + 0.4 * (xa.AxisEnd - xa.AxisStart);
  const double gap_high = xa.AxisStart + 0.6 * (xa.AxisEnd - xa.AxisStart);
  const SceneCurve line = SampleCurve(xa, kSamples, kCanvasBlue, [&](double x, double& y) {
    y = 100 + x;
    return x < gap_low || x > gap_high;
  });
  ASSERT_EQ(line.Points.size(), static_cast<std::size_t>(kSamples));
  EXPECT_EQ(line.Points.front().first, xa.AxisStart);
  EXPECT_EQ(line.Points.back().first, xa.AxisEnd);
  const int missing = static_cast<int>(std::count_if(line.Points.begin(), line.Points.end(),
                                                     [](const auto& p) { return std::isnan(p.second); }));
  ASSERT_GT(missing, 0);
  in.Curves = {line, SampleCurve(xa, kSamples, kFaintCurveColour, [](double, double& y) {
                 y = 1e9;
                 return true;
               })};
  const PlotScene s = BuildPlotScene(in);
  const PlotScene without = BuildPlotScene(Input());
  const auto curves = ItemsOf(s, ScenePart::Curves);
  // One missing sample ends one segment and begins the next.
  EXPECT_EQ(curves.size(), static_cast<std::size_t>(kSamples - 1 - (missing + 1)));
  ASSERT_EQ(s.Items.size(), without.Items.size() + curves.size());
  const CanvasLayout& l = s.Layout;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const SceneItem* c = curves[i];
    ASSERT_EQ(c, &s.Items[without.Items.size() + i]);
    ASSERT_EQ(c->Kind, SceneItemKind::Line);
    ASSERT_EQ(c->Colour, kCanvasBlue);
    ASSERT_TRUE(c->X1 >= l.PlotLeft && c->X2 <= l.PlotRight + 1e-9 && c->X1 < c->X2) << i;
    ASSERT_TRUE(c->Y1 >= l.PlotTop && c->Y1 <= l.PlotBottom && c->Y2 >= l.PlotTop && c->Y2 <= l.PlotBottom) << i;
  }
  ExpectDrawable(s);
  EXPECT_TRUE(SceneFromText(SceneToText(s)));

  in.CanvasHeight = kCanvasHeightTwips / 2;
  in.MarkCanvasHeight = kCanvasHeightTwips;
  const PlotScene small = BuildPlotScene(in);
  EXPECT_EQ(small.Layout.PlotBottom, s.Layout.PlotBottom / 2);
  EXPECT_EQ(small.Layout.TickUnit, s.Layout.TickUnit);
  for (const SceneItem* p : ItemsOf(small, ScenePart::Points)) EXPECT_EQ(p->Radius, 30);
}

// Bands on request only: under the points, inside the frame, the prediction
// band outside the confidence band, which holds the fitted line.
TEST_F(DemoRun, BandsOnRequest) {
  EXPECT_TRUE(ItemsOf(run.Scene, ScenePart::Bands).empty());
  DataRunChoice choice;
  choice.BandLevel = 0.95;
  const PlotRun with = FirstDataRun(sel, choice);
  const auto bands = ItemsOf(with.Scene, ScenePart::Bands);
  ASSERT_GT(bands.size(), 1000u);
  const CanvasLayout& l = with.Scene.Layout;
  for (const SceneItem* b : bands) {
    ASSERT_TRUE(b->Colour == kConfidenceBandColour || b->Colour == kPredictionBandColour);
    ASSERT_TRUE(b->X1 >= l.PlotLeft && b->X2 <= l.PlotRight && b->Y1 >= l.PlotTop && b->Y1 <= l.PlotBottom);
  }
  // Everything else is drawn as without bands, and the bands come before the points.
  const auto first_band = std::find_if(with.Scene.Items.begin(), with.Scene.Items.end(),
                                       [](const SceneItem& i) { return i.Part == ScenePart::Bands; });
  const auto first_point = std::find_if(with.Scene.Items.begin(), with.Scene.Items.end(),
                                        [](const SceneItem& i) { return i.Part == ScenePart::Points; });
  EXPECT_LT(first_band, first_point);
  EXPECT_EQ(with.Scene.Items.size() - bands.size(), run.Scene.Items.size());

  // At the mean of X the straight line's bands are narrowest and hold the fit.
  const FitDetails d = OneVariableDetails(1, 1, data.PointCount, data.YValues, data.XValues, true, 0.95, false, "X").details;
  double mean = 0;
  for (int i = 1; i <= data.PointCount; ++i) mean += data.XValues[static_cast<std::size_t>(i)] / data.PointCount;
  const PointIntervals at = IntervalsAt(d, std::vector<double>{0, mean});
  ASSERT_TRUE(at.ok);
  EXPECT_LT(at.prediction_lower, at.confidence_lower);
  EXPECT_LT(at.confidence_lower, at.fitted);
  EXPECT_LT(at.fitted, at.confidence_upper);
  EXPECT_LT(at.confidence_upper, at.prediction_upper);
}

TEST_F(DemoRun, SwitchesOfTheWindow) {
  PlotSceneInput in = Input();
  in.CentreCross = true;
  in.AxisTitles = false;
  in.Curve = false;
  in.BackColour = kCanvasWhite;
  PlotScene s = BuildPlotScene(in);
  ExpectDrawable(s);
  EXPECT_EQ(s.Items.front().Colour, kCanvasWhite);
  const auto cross = ItemsOf(s, ScenePart::CentreCross);
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0]->X1, *CentreCrossX(s.Layout, in.XAxis));
  EXPECT_EQ(cross[0]->Y1, s.Layout.PlotBottom);
  EXPECT_EQ(cross[0]->Y2, s.Layout.PlotTop);
  EXPECT_EQ(cross[1]->Y1, *CentreCrossY(s.Layout, in.YAxis));
  EXPECT_EQ(cross[1]->X2, s.Layout.PlotRight);
  for (const SceneItem* c : cross) EXPECT_EQ(c->Colour, kCanvasGrey);
  EXPECT_TRUE(ItemsOf(s, ScenePart::AxisTitles).empty());
  EXPECT_TRUE(ItemsOf(s, ScenePart::Curve).empty());

  // Without data mode neither points nor the R line are drawn.
  in = Input();
  in.IsDataMode = false;
  s = BuildPlotScene(in);
  EXPECT_TRUE(ItemsOf(s, ScenePart::Points).empty());
  EXPECT_TRUE(ItemsOf(s, ScenePart::CorrelationLine).empty());
  EXPECT_FALSE(ItemsOf(s, ScenePart::Curve).empty());

  // Points beyond the axes by more than a quarter of them are skipped, those
  // inside that margin are drawn outside the frame. Here the Y axis is 20..180
  // with 8 divisions of 20, so the margin is 40; the X axis -3..13 has 4.
  std::vector<double> y = {0, -19.999, -20, 219.999, 220, 100};
  std::vector<double> x = {0, 5, 5, 5, 5, 13 + 4};
  in = Input();
  in.YValues = y;
  in.XValues = x;
  in.PointCount = 5;
  s = BuildPlotScene(in);
  const auto points = ItemsOf(s, ScenePart::Points);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_GT(points[0]->Y1, s.Layout.PlotBottom);
  EXPECT_LT(points[1]->Y1, s.Layout.PlotTop);
  EXPECT_GT(points[2]->X1, s.Layout.PlotRight);
}

TEST(FirstDataRun, SwappedOrderAndAFailedFit) {
  AnalysisSelection sel;
  sel.YName = "产量";
  sel.XName = "温度";
  sel.AnalysisTitle = "  ";
  sel.PointCount = 4;
  for (int i = 1; i <= 4; ++i) {
    sel.YData[static_cast<std::size_t>(i)] = 10.0 * i;
    sel.XData[static_cast<std::size_t>(i)] = 5;
  }
  DataRunChoice choice;
  PlotRun run = FirstDataRun(sel, choice);
  // All X equal: the straight line cannot be fitted; the points still show.
  EXPECT_FALSE(run.FitOk);
  EXPECT_EQ(run.Quality.R, -2);
  ExpectDrawable(run.Scene);
  EXPECT_EQ(ItemsOf(run.Scene, ScenePart::Points).size(), 4u);
  EXPECT_EQ(ItemsOf(run.Scene, ScenePart::Title)[0]->Text, "相关性分析");
  EXPECT_EQ(ItemsOf(run.Scene, ScenePart::CorrelationLine)[0]->Text,
            "相关系数 R = -2.000000   （ ------相关系数异常 ）");

  choice.Swapped = true;
  run = FirstDataRun(sel, choice);
  EXPECT_EQ(ItemsOf(run.Scene, ScenePart::AxisTitles)[0]->Text, "（ 产 量 ）");
  EXPECT_EQ(ItemsOf(run.Scene, ScenePart::AxisTitles)[3]->Text, "温");
  EXPECT_EQ(run.Axes.YAxis.AxisStart, 4.7);  // the vertical axis now holds the 5s: 5..6

  sel.PointCount = 0;  // no points: the window opens as the function graph
  run = FirstDataRun(sel, DataRunChoice{});
  EXPECT_EQ(ItemsOf(run.Scene, ScenePart::Title)[0]->Text, "平方函数");
}

// Fixed parameters are rated, not fitted: R, S and T of the given line, the
// boxes left as they are. A stop asked before the fit leaves no scene.
TEST(RunGraph, FixedParametersAndAStop) {
  AnalysisSelection sel;
  sel.PointCount = 3;
  for (int i = 1; i <= 3; ++i) {
    sel.YData[static_cast<std::size_t>(i)] = 2.0 * i + 1;
    sel.XData[static_cast<std::size_t>(i)] = i;
  }
  const PlotData data = LoadPlotData(sel, false);
  GraphRunSettings s;
  s.IsDataMode = true;
  s.FixedParameters = true;
  s.Params = {1, 2, 0, 0};
  PlotRun run = RunGraph(data, s);
  EXPECT_TRUE(run.FitOk);
  EXPECT_EQ(run.Quality.S, 0);
  EXPECT_TRUE(run.ParameterTexts.empty());
  EXPECT_EQ(run.Params.B, 2);
  EXPECT_FALSE(ItemsOf(run.Scene, ScenePart::Curve).empty());

  s.FixedParameters = false;
  run = RunGraph(data, s);
  ASSERT_EQ(run.ParameterTexts.size(), 4u);
  EXPECT_FALSE(run.Stopped);

  run = RunGraph(data, s, RunControl{{}, [] { return true; }});
  EXPECT_TRUE(run.Stopped);
  EXPECT_TRUE(run.Scene.Items.empty());
}

TEST(FirstFunctionGraphRun, DemonstrationRangesAndCurveSamples) {
  const struct {
    int form;
    int mode;
    const char* title;
    double y0, y1, x0, x1;
    std::size_t min_dots, max_dots;  // about 10001 samples, each with every value
  } cases[] = {
      {2, 0, "平方函数", 0, 100, -10, 10, 10000, 10001},
      {10, 0, "开平方函数", -10, 10, 0, 100, 20000, 20002},  // the + and - branch
      {5, 0, "倒数函数", -10, 10, -10, 10, 9000, 10000},      // a gap round X = 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const PlotRun run = FirstFunctionGraphRun(c.form, c.mode);
    ExpectDrawable(run.Scene);
    EXPECT_TRUE(run.Axes.Ok);
    EXPECT_EQ(run.StatusLine, GraphFunctionModeStatus());
    EXPECT_EQ(run.Axes.YAxis.AxisStart, c.y0);
    EXPECT_EQ(run.Axes.YAxis.AxisEnd, c.y1);
    EXPECT_EQ(run.Axes.XAxis.AxisStart, c.x0);
    EXPECT_EQ(run.Axes.XAxis.AxisEnd, c.x1);
    EXPECT_EQ(run.Axes.YAxis.Divisions, 8);
    EXPECT_EQ(ItemsOf(run.Scene, ScenePart::Title)[0]->Text, c.title);
    EXPECT_TRUE(ItemsOf(run.Scene, ScenePart::Points).empty());
    EXPECT_TRUE(ItemsOf(run.Scene, ScenePart::CorrelationLine).empty());
    EXPECT_EQ(ItemsOf(run.Scene, ScenePart::AxisTitles)[0]->Text, "（ X ）");
    const std::size_t dots = CountOf(run.Scene, ScenePart::Curve, SceneItemKind::Circle);
    EXPECT_GE(dots, c.min_dots);
    EXPECT_LE(dots, c.max_dots);
  }

  // Parameters set by hand: the parabola 50 + 0 * X^2 is one horizontal row
  // of dots at the middle of the vertical axis.
  const PlotRun flat = FirstFunctionGraphRun(2, 0, FitParameters{50, 0, 0, 0});
  const auto curve = ItemsOf(flat.Scene, ScenePart::Curve);
  ASSERT_FALSE(curve.empty());
  for (const SceneItem* c : curve) ASSERT_EQ(c->Y1, *CanvasYOf(flat.Scene.Layout, flat.Axes.YAxis, 50));
}

TEST(BuildPlotScene, FailedOrDegenerateAxesDrawWhatIsSafe) {
  AxisScale good;
  ASSERT_TRUE(ScaleAxisFromEnds(0, 100, 8, good));
  AxisScale failed;
  ASSERT_FALSE(ScaleAxisFromEnds(-1e308, 1e308, 8, failed));
  AxisScale huge;  // 1E20 + 1 is 1E20: the span vanishes in rounding
  ScaleAxisFromEnds(1e20, 1e20, 8, huge);

  const std::vector<double> v = {0, 1, 50, 1e308};
  const struct {
    const char* name;
    AxisScale y, x;
  } cases[] = {{"failed Y", failed, good}, {"failed X", good, failed}, {"huge X", good, huge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlotSceneInput in;
    in.YAxis = c.y;
    in.XAxis = c.x;
    in.IsDataMode = true;
    in.PointCount = 3;
    in.YValues = v;
    in.XValues = v;
    in.Title = "标题";
    in.CentreCross = true;
    in.CorrelationLine = "R";
    in.FunctionIndex = 1;
    const PlotScene s = BuildPlotScene(in);
    ExpectDrawable(s);
    EXPECT_TRUE(ItemsOf(s, ScenePart::Points).empty());
    EXPECT_TRUE(ItemsOf(s, ScenePart::Curve).empty());
    EXPECT_EQ(ItemsOf(s, ScenePart::Title).size(), 1u);
    EXPECT_EQ(ItemsOf(s, ScenePart::CorrelationLine).size(), 1u);
  }
  // Samples that cannot advance along an axis far from 0 end the curve
  // rather than the program.
  PlotSceneInput far;
  far.YAxis = good;
  far.XAxis = AxisScale{8, 2, 1e17, 16, 1e17 + 16};
  far.FunctionIndex = 0;
  far.Params.A = 50;
  EXPECT_LE(ItemsOf(BuildPlotScene(far), ScenePart::Curve).size(), 1u);

  // The ticks of the axis that did scale are still drawn.
  PlotSceneInput in;
  in.YAxis = good;
  in.XAxis = failed;
  const PlotScene s = BuildPlotScene(in);
  EXPECT_EQ(CountOf(s, ScenePart::VerticalTicks, SceneItemKind::Line), 9u);
  EXPECT_EQ(CountOf(s, ScenePart::HorizontalTicks, SceneItemKind::Line), 0u);
}

}  // namespace
}  // namespace chengheng

namespace chengheng {
namespace {

// The scene handed to the picture helper comes back the same, double for
// double and byte for byte; a damaged text is refused, never half read.
TEST(SceneText, RoundTripAndDamage) {
  PlotScene scene = FirstFunctionGraphRun(10, 1).Scene;
  scene.Items.back().Text = "第一列\n 1.5 \xff";  // line breaks and any byte pass
  scene.Items.back().X1 = -0.1;
  const std::string text = SceneToText(scene);
  const auto back = SceneFromText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->CanvasWidth, scene.CanvasWidth);
  ASSERT_EQ(back->Items.size(), scene.Items.size());
  for (std::size_t i = 0; i < scene.Items.size(); ++i) {
    const SceneItem& a = scene.Items[i];
    const SceneItem& b = back->Items[i];
    ASSERT_TRUE(a.Kind == b.Kind && a.Part == b.Part && a.Colour == b.Colour && a.Text == b.Text) << i;
    for (const auto& [x, y] : {std::pair{a.X1, b.X1}, {a.Y1, b.Y1}, {a.X2, b.X2}, {a.Y2, b.Y2},
                              {a.Radius, b.Radius}, {a.FontSize, b.FontSize}}) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y)) << i;
    }
  }
  for (const std::string& bad : {std::string(), text.substr(0, text.size() - 1), text + "x",
                                 "chengheng-scene 2" + text.substr(17), text.substr(0, 40)}) {
    EXPECT_FALSE(SceneFromText(bad)) << bad.size();
  }
}

}  // namespace
}  // namespace chengheng
