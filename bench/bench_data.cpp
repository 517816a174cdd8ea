// Speed of the data side: loading a full 1000 x 24 text file, reading a full
// grid into the workspace, and reading (and writing back) 60 MB files of
// hostile shapes, which must take time linear in their size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "numeric/number_text.h"
#include "../tests/core/hostile_shapes.h"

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
