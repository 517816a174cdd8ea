// Speed of the data side: loading a full 1000 x 24 text file and reading a
// full grid into the workspace.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "numeric/number_text.h"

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

}  // namespace

BENCHMARK_MAIN();
