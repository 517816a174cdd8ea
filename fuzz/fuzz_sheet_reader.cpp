// Fuzz target: the sheet loader (CSV and TSV splitting, the xlsx, ods and
// xls readers behind it) on arbitrary bytes, then the grid's read of the
// sheet with its notes. Nothing may crash or hang; a loaded sheet stays in
// its block, a failed one leaves nothing; the notes name places inside the
// grid and the read with notes reads the same table as the read without.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/grid_reading.h"
#include "data/read_notes.h"
#include "data/workbook.h"
#include "data/workspace.h"
#include "workspace_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the format, the sheet and the label rule; the
  // rest is the file. (Workbooks are told apart by their bytes, so the
  // format matters only for CSV and TSV.)
  static constexpr chengheng::TableFormat kFormats[] = {chengheng::TableFormat::kCsv, chengheng::TableFormat::kTsv,
                                                        chengheng::TableFormat::kXlsx, chengheng::TableFormat::kXls};
  const chengheng::TableFormat format = kFormats[data[0] & 3];
  const std::string sheet = (data[0] & 4) != 0 ? "2" : "";
  const bool label_rule = (data[0] & 8) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  static chengheng::SheetTable table;
  static chengheng::Workspace plain;
  static chengheng::Workspace noted;
  std::string error;
  if (!chengheng::LoadSheet(bytes, format, sheet, table, error)) {
    if (error.empty() || table.rows != 0 || !table.sheet_names.empty()) std::abort();
    return 0;
  }
  if (table.rows < 1 || table.columns < 1 || table.sheet < 0 ||
      static_cast<std::size_t>(table.sheet) >= table.sheet_names.size()) {
    std::abort();
  }
  chengheng::SheetClippingMessage(table);
  chengheng::ReadNotes notes;
  chengheng::ReadGrid(table.cells, label_rule, plain);
  chengheng::ReadGrid(table.cells, label_rule, noted, &notes);
  CheckWorkspace(plain);
  CheckSameTable(plain, noted);
  for (const chengheng::ReadNote& n : notes.notes) {
    if (n.row < 1 || n.row > table.cells.Rows() || n.column < 0 || n.column > table.cells.Cols()) std::abort();
  }
  chengheng::ReadNoteLines(notes);
  return 0;
}
