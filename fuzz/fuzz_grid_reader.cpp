// Fuzz target: the grid reader on a grid filled from arbitrary bytes (as a
// paste fills it: lines downwards, TAB-separated fields rightwards), then the
// tidy rewrite of the grid and a second read of it, as pressing the read
// button twice does. Nothing may crash or let a value that is not finite,
// or counts beyond the limits, into the workspace. (The tidy grid need not
// read back to the same table: a column name that starts like a number
// makes row 1 a data row when the names stand in column A.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/workspace.h"
#include "workspace_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the reading options, the rest is the pasted text.
  const bool label_rule = (data[0] & 1) != 0;
  const bool with_labels = (data[0] & 2) != 0;
  const std::string text = chengheng::DecodeTextBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  static chengheng::CellTable grid(chengheng::kGridRows, chengheng::kGridColumns);
  static chengheng::Workspace first;
  static chengheng::Workspace second;
  grid.ClearAll();
  grid.PutText(1, 1, text);
  chengheng::ReadGrid(grid, label_rule, first);
  CheckWorkspace(first);

  chengheng::WriteGrid(first, with_labels, grid);
  chengheng::ReadGrid(grid, label_rule, second);
  CheckWorkspace(second);
  chengheng::WriteGrid(second, with_labels, grid);
  if (chengheng::GridSnapshot(grid).empty() && second.RowCount > 0) std::abort();
  return 0;
}
