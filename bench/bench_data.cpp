// Speed of the data side: loading a full 1000 x 24 text file, reading a full
// grid into the workspace, loading a full sheet from a CSV file and from an
// .xlsx workbook, and reading (and writing back) 60 MB files of hostile
// shapes, which must take time linear in their size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "data/workbook.h"
#include "numeric/number_text.h"
#include "../tests/core/hostile_shapes.h"
#include "../tests/core/zip_fixture.h"

namespace {

using namespace chengheng;

Workspace FullWorkspace() {
  Workspace ws;
  ws.RowCount = 1000;
  ws.ValidColumnCount = ws.MaxColumnCount = 24;
  for (int r = 1; r <= 1000; ++r) {
    ws.RowValueCount[static_cast<std::size_t>(r)] = 24;
    for (int c = 1; c <= 24; ++c) ws.ValueMatrix(r, c) = r * 1.37 + c / 7.0;
  }
  ComputeWidths(ws);
  return ws;
}

void BM_LoadFile1000x24(benchmark::State& state) {
  Workspace ws = FullWorkspace();
  const std::string path = "/tmp/chengheng_bench_1000x24.txt";
  std::string error;
  WriteTextFile(path, WriteDataText(ws, true, ",") + "\r\n", error);
  for (auto _ : state) {
    Workspace loaded;
    const std::string text = ReadTextFile(path);
    ReadDataText(text, true, ",", loaded);
    benchmark::DoNotOptimize(loaded.RowCount);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadFile1000x24)->Unit(benchmark::kMillisecond);

void BM_ReadGrid1000x24(benchmark::State& state) {
  Workspace ws = FullWorkspace();
  CellTable grid(kGridRows, 74);
  WriteGrid(ws, true, grid);
  for (auto _ : state) {
    Workspace read;
    ReadGrid(grid, true, read);
    WriteGrid(read, true, grid);
    benchmark::DoNotOptimize(read.RowCount);
  }
}
BENCHMARK(BM_ReadGrid1000x24)->Unit(benchmark::kMillisecond);

// A full sheet of the values users have: zeros, integers, decimals of a few
// digits and a few of 17 significant digits, with a name row and labels.
std::string SheetValue(int r, int c) {
  switch ((r * 7 + c) % 5) {
    case 0: return "0";
    case 1: return std::to_string(r * 10 + c);
    case 2: return ShortestNumberText(r * 1.37 + c / 8.0);
    case 3: return ShortestNumberText((r + 0.5) / (c + 3.0));
    default: return std::to_string(r) + "." + std::to_string(c * 7 % 10) + "5";
  }
}

// The same sheet as a CSV file (state.range(0) == 0) and as an .xlsx
// workbook written as the usual writers write it (shared strings for the
// names and labels, each cell with its reference): the workbook may cost at
// most twice the CSV file.
void BM_LoadSheet1000x24(benchmark::State& state) {
  const auto column = [](int c) { return std::string(1, static_cast<char>('A' + c % 26)); };
  std::string csv = "站点";
  std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>";
  std::string strings = "<si><t>站点</t></si>";
  for (int c = 1; c <= 24; ++c) {
    csv += ",列" + std::to_string(c);
    rows += "<c r=\"" + column(c) + "1\" t=\"s\"><v>" + std::to_string(c) + "</v></c>";
    strings += "<si><t>列" + std::to_string(c) + "</t></si>";
  }
  csv += "\r\n";
  rows += "</row>";
  for (int r = 1; r <= 1000; ++r) {
    const std::string label = "D" + std::to_string(r);
    csv += label;
    rows += "<row r=\"" + std::to_string(r + 1) + "\"><c r=\"A" + std::to_string(r + 1) + "\" t=\"s\"><v>" +
            std::to_string(24 + r) + "</v></c>";
    strings += "<si><t>" + label + "</t></si>";
    for (int c = 1; c <= 24; ++c) {
      const std::string v = SheetValue(r, c);
      csv += "," + v;
      rows += "<c r=\"" + column(c) + std::to_string(r + 1) + "\"><v>" + v + "</v></c>";
    }
    csv += "\r\n";
    rows += "</row>";
  }
  const bool workbook = state.range(0) == 1;
  const std::string bytes = workbook ? testing::MakeZip(testing::XlsxParts(rows, strings)) : csv;
  state.SetLabel(workbook ? "xlsx" : "csv");
  for (auto _ : state) {
    SheetTable table;
    std::string error;
    if (!LoadSheet(bytes, workbook ? TableFormat::kXlsx : TableFormat::kCsv, "", table, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    Workspace ws;
    ReadGrid(table.cells, true, ws);
    benchmark::DoNotOptimize(ws.RowCount);
  }
}
BENCHMARK(BM_LoadSheet1000x24)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadHostileFile60MB(benchmark::State& state) {
  const char* what = "";
  const std::string path = "/tmp/chengheng_bench_hostile.txt";
  {
    const std::string bytes = HostileShape(static_cast<int>(state.range(0)), 60u << 20, what);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.SetLabel(what);
  Workspace ws;
  for (auto _ : state) {
    std::string text, error;
    ReadTextFileChecked(path, text, error);
    ResetWorkspace(ws);
    ReadDataText(text, false, ",", ws);
    benchmark::DoNotOptimize(WriteDataText(ws, true, ",").size());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadHostileFile60MB)->DenseRange(0, kHostileShapeCount - 1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
