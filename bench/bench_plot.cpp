// Speed of one run of the graph window: the fit, the whole drawing as data
// (with about 10001 curve samples) and its painting on the canvas.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <cmath>

#include "graph/plot_scene.h"
#include "ui/platform/plot_canvas.h"

namespace {

using namespace chengheng;

// The demonstration table's columns 2 (Y) and 1 (X), or n points of a noisy
// line.
AnalysisSelection Selection(int n) {
  static const double y[] = {41.988, 52.993, 65.787, 78.729, 81.983, 96.971, 105.783, 138.724, 146.359, 164.329};
  static const double x[] = {0.2, 1.4, 2.4, 3.3, 4.4, 4.9, 6.6, 7.7, 8.8, 9.9};
  AnalysisSelection sel;
  sel.YName = "第二列";
  sel.XName = "第一列";
  sel.AnalysisTitle = "一元相关分析";
  sel.PointCount = n;
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    sel.YData[k] = n == 10 ? y[i - 1] : 3 * i + 40 * std::sin(i * 0.7);
    sel.XData[k] = n == 10 ? x[i - 1] : i;
  }
  return sel;
}

void BM_BuildRun(benchmark::State& state) {
  const AnalysisSelection sel = Selection(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PlotRun run = FirstDataRun(sel, DataRunChoice{});
    benchmark::DoNotOptimize(run.Scene.Items.data());
  }
}
BENCHMARK(BM_BuildRun)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PaintOnCanvas(benchmark::State& state) {
  const PlotRun run = FirstDataRun(Selection(static_cast<int>(state.range(0))), DataRunChoice{});
  PlotCanvas canvas;
  for (auto _ : state) {
    canvas.DrawScene(run.Scene);
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_PaintOnCanvas)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// The whole run as the window does it: fit, drawing, painting.
void BM_WholeRun(benchmark::State& state) {
  const AnalysisSelection sel = Selection(static_cast<int>(state.range(0)));
  PlotCanvas canvas;
  for (auto _ : state) {
    const PlotRun run = FirstDataRun(sel, DataRunChoice{});
    canvas.DrawScene(run.Scene);
    benchmark::DoNotOptimize(canvas.Image().constBits());
  }
}
BENCHMARK(BM_WholeRun)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// The function graph of form 10 (two values for every sample, about 20002
// dots): the drawing as data, its rendering into a fresh picture as the CLI
// does, and both together.
void BM_FunctionGraphScene(benchmark::State& state) {
  for (auto _ : state) {
    const PlotRun run = FirstFunctionGraphRun(10, 0);
    benchmark::DoNotOptimize(run.Scene.Items.data());
  }
}
BENCHMARK(BM_FunctionGraphScene)->Unit(benchmark::kMillisecond);

void BM_FunctionGraphRender(benchmark::State& state) {
  const PlotRun run = FirstFunctionGraphRun(10, 0);
  for (auto _ : state) {
    QImage image = RenderSceneToImage(run.Scene);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_FunctionGraphRender)->Unit(benchmark::kMillisecond);

void BM_FunctionGraphToImage(benchmark::State& state) {
  for (auto _ : state) {
    const PlotRun run = FirstFunctionGraphRun(10, 0);
    QImage image = RenderSceneToImage(run.Scene);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_FunctionGraphToImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
