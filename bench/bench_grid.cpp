// Speed of the spreadsheet grid under the offscreen platform: a user's paste
// of a 1000 x 24 block, and the read command's reading and tidy rewrite of a
// full 1000 x 24 table.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <QTest>
#include <memory>

#include "data/grid_reading.h"
#include "data/workspace.h"
#include "ui/platform/spreadsheet_grid.h"

namespace {

using chengheng::CellTable;
using chengheng::SpreadsheetGrid;

// Builds one tab-separated block of 1000 rows by 24 values, each row ending in a newline; with
// names it adds a header row and zero-padded row labels such as D0007, so the block is 25 columns
// wide.
QString BlockText(bool with_names) {
  QString text;
  if (with_names) {
    text += QStringLiteral("序号");
    for (int c = 1; c <= 24; ++c) text += QStringLiteral("\t第%1列").arg(c);
    text += u'\n';
  }
  for (int r = 1; r <= 1000; ++r) {
    if (with_names) text += QStringLiteral("D%1\t").arg(r, 4, 10, QChar(u'0'));
    for (int c = 1; c <= 24; ++c) text += QString::number(r * 0.37 + c * 1.01, 'g', 10) + (c < 24 ? u'\t' : u'\n');
  }
  return text;
}

// The grid is shown and waited for until exposed, so the view has real geometry and the repaints
// below do real work.
std::unique_ptr<SpreadsheetGrid> ShownGrid() {
  auto grid = std::make_unique<SpreadsheetGrid>(2000, 74);
  grid->resize(1000, 600);
  grid->show();
  (void)QTest::qWaitForWindowExposed(grid.get());
  return grid;
}

// The clipboard is filled once; each iteration clears the grid and puts the current cell at the
// top left with the timer paused, so only the Ctrl+V (and the optional repaint) is measured.
void PasteBlock(benchmark::State& state, bool repaint) {
  auto grid = ShownGrid();
  QTableView* view = grid->findChild<QTableView*>();
  QGuiApplication::clipboard()->setText(BlockText(false));
  for (auto _ : state) {
    state.PauseTiming();
    grid->ClearRange(QStringLiteral("A1:Z2000"));
    view->setCurrentIndex(view->model()->index(0, 0));
    state.ResumeTiming();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    if (repaint) view->viewport()->repaint();
  }
  // An empty last cell of the block means the paste never landed, which would make the timings
  // meaningless.
  if (grid->CellText(1000, 24).isEmpty()) state.SkipWithError("paste did not fill the block");
}

void BM_Paste1000x24(benchmark::State& state) { PasteBlock(state, false); }
BENCHMARK(BM_Paste1000x24)->Unit(benchmark::kMillisecond);

void BM_Paste1000x24AndRepaint(benchmark::State& state) { PasteBlock(state, true); }
BENCHMARK(BM_Paste1000x24AndRepaint)->Unit(benchmark::kMillisecond);

// What the read command does to the grid: read the table into the workspace,
// then rewrite the grid in tidy form in one batch.
void BM_ReadAndRewrite1000x24(benchmark::State& state) {
  auto grid = ShownGrid();
  QTableView* view = grid->findChild<QTableView*>();
  const QString text = BlockText(true);
  chengheng::Workspace ws;
  for (auto _ : state) {
    state.PauseTiming();
    grid->ClearRange(QStringLiteral("A1:Z2000"));
    // Refilling the grid each time gives the read a fresh untidy table, since the rewrite below
    // changes it.
    grid->PutText(text);
    state.ResumeTiming();
    chengheng::ReadGrid(grid->Table(), true, ws);
    grid->Edit([&ws](CellTable& table) { chengheng::WriteGrid(ws, true, table); });
    view->viewport()->repaint();
  }
  // The workspace holds the last iteration's read; anything but 1000 rows and 24 columns marks the
  // run as failed.
  if (ws.RowCount != 1000 || ws.ValidColumnCount != 24) state.SkipWithError("the table was not read whole");
}
BENCHMARK(BM_ReadAndRewrite1000x24)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is the default only when the variable is unset, and it must be set
  // before the QApplication is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
