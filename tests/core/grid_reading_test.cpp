#include "data/grid_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace chengheng {
namespace {

CellTable Grid() { return CellTable(kGridRows, 74); }

TEST(ReadGrid, TheDemonstrationTable) {
  CellTable grid = Grid();
  FillDemonstrationTable(grid);
  Workspace ws;
  ReadGrid(grid, true, ws);
  EXPECT_EQ(ws.RowCount, 10);
  EXPECT_EQ(ws.ValidColumnCount, 9);
  EXPECT_EQ(ws.MaxColumnCount, 10);
  EXPECT_EQ(ws.ColumnNames[0], "*序号");
  EXPECT_EQ(ws.ColumnNames[1], "第一列");
  EXPECT_EQ(ws.ColumnNames[10], "第十列");
  EXPECT_EQ(ws.ColumnNames[11], "X11");
  EXPECT_EQ(ws.RowLabels[10], "D10");
  EXPECT_EQ(ws.RowLabels[11], "D12");  // labels are read beyond the data rows
  EXPECT_EQ(ws.ValueMatrix(2, 2), 52.993);
  EXPECT_EQ(ws.ValueMatrix(5, 10), 55);
  EXPECT_EQ(ws.RowValueCount[5], 10);
  EXPECT_EQ(ws.LabelWidth, 5);
  EXPECT_EQ(ws.ColumnWidths[2], 7);  // 105.783

  WriteGrid(ws, true, grid);
  EXPECT_EQ(grid.Text(1, 1), "*序号");
  EXPECT_EQ(grid.Text(11, 1), "D10");
  EXPECT_EQ(grid.Text(12, 1), "");
  EXPECT_EQ(grid.Text(6, 11), "55");
  EXPECT_EQ(grid.Text(2, 2), "0.2");
  WriteGrid(ws, false, grid);
  EXPECT_EQ(grid.Text(1, 1), "第一列");
  EXPECT_EQ(grid.Text(2, 1), "0.2");
}

TEST(ReadGrid, HeaderAndLabelRules) {
  const struct {
    const char* rows;
    bool label_rule;
    int row_count, valid;
    const char* name1;
    const char* label1;
    double first;
  } cases[] = {
      {"1\t-5\n3\t4", true, 2, 2, "X01", "D001", 1},             // -5 does not make a header
      {"1\t3kg\n3\t4", true, 2, 2, "X01", "D001", 1},
      {"1\tx1\n3\t4", true, 1, 2, "1", "D001", 3},               // x1 does
      {"1\t2\n3\t4", true, 2, 2, "X01", "D001", 1},                // numbers in A are values
      {"1\t2\n3\t4", false, 2, 1, "X01", "1", 2},                  // cleared: A is always labels
      {"a\t1\t2\t\t4\nb\t5\t6\t7", true, 2, 2, "X01", "a", 1},     // a row ends at a gap
      {"a\t1\nb\t\nc\t3", true, 1, 1, "X01", "a", 1},              // the table ends at an empty row
      {"a\t12kg\t5\nb\tabc", true, 2, 1, "X01", "a", 12},        // text reads by its prefix
  };
  for (const auto& c : cases) {
    CellTable grid = Grid();
    grid.PutText(1, 1, c.rows);
    Workspace ws;
    ReadGrid(grid, c.label_rule, ws);
    EXPECT_EQ(ws.RowCount, c.row_count) << c.rows;
    EXPECT_EQ(ws.ValidColumnCount, c.valid) << c.rows;
    EXPECT_EQ(ws.ColumnNames[1], c.name1) << c.rows;
    EXPECT_EQ(ws.RowLabels[1], c.label1) << c.rows;
    EXPECT_EQ(ws.ValueMatrix(1, 1), c.first) << c.rows;
  }
}

TEST(ReadGrid, LimitsAndEmptyGrid) {
  CellTable grid = Grid();
  std::string text;
  for (int r = 1; r <= 1100; ++r) {
    for (int c = 1; c <= 30; ++c) text += std::to_string(r * 100 + c) + (c < 30 ? "\t" : "\n");
  }
  grid.PutText(1, 1, text);
  Workspace ws;
  ReadGrid(grid, true, ws);
  EXPECT_EQ(ws.RowCount, 1000);
  EXPECT_EQ(ws.MaxColumnCount, 24);
  EXPECT_EQ(ws.ValueMatrix(1000, 24), 100024);
  EXPECT_EQ(ws.ColumnNames[0], "*ID");

  Workspace empty;
  ReadGrid(Grid(), true, empty);
  EXPECT_EQ(empty.RowCount, 0);
  EXPECT_EQ(empty.ValidColumnCount, 0);
  EXPECT_EQ(empty.ColumnNames[0], "*ID");
}

TEST(GridHistory, SnapshotsAndTheRestoreWalk) {
  CellTable grid = Grid();
  EXPECT_EQ(GridSnapshot(grid), "");
  grid.PutText(1, 1, "a\t1\n\t2\n\nc");
  const std::string snap = GridSnapshot(grid);
  EXPECT_EQ(snap.substr(0, 6), "a\t1\t\t\t");
  // The snapshot runs to the last row that holds anything, the blank row 3
  // included.
  EXPECT_EQ(std::count(snap.begin(), snap.end(), '\n'), 4);
  // A table below a blank first row, and text in column Z alone, count too.
  CellTable low = Grid();
  low.Set(2, 1, "5");
  low.Set(3, 2, "8");
  low.Set(5, 26, "z");
  const std::string low_snap = GridSnapshot(low);
  EXPECT_EQ(std::count(low_snap.begin(), low_snap.end(), '\n'), 5);
  CellTable back = Grid();
  back.PutText(1, 1, low_snap);
  EXPECT_TRUE(back == low);

  GridHistory h;
  const char* tables[] = {"t1\t1", "t2\t2", "t3\t3"};
  for (const char* t : tables) {
    grid.ClearAll();
    grid.PutText(1, 1, t);
    EXPECT_TRUE(PushHistory(h, GridSnapshot(grid)));
  }
  EXPECT_FALSE(PushHistory(h, GridSnapshot(grid)));  // the same again: nothing
  EXPECT_EQ(h.count, 3);
  const char* captions[] = {"恢复前2值", "恢复前3值", "恢复前1值", "恢复前2值"};
  const char* restored[] = {"t3", "t2", "t1", "t3"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RestoreFromHistory(h, grid), captions[i]);
    EXPECT_EQ(grid.Text(1, 1), restored[i]);
  }
}

TEST(CellTable, RangesAndText) {
  CellTable t(2001, 27);
  t.Set(1, 27, "AA1");
  t.Set(2001, 1, "row 2001");
  t.Set(5, 5, "x");
  t.ClearRange("A1:Z2000");
  EXPECT_EQ(t.Text(1, 27), "AA1");
  EXPECT_EQ(t.Text(2001, 1), "row 2001");
  EXPECT_EQ(t.Text(5, 5), "");
  const CellTable::Extent e = t.PutText(1, 1, "a\t1\r\nb\t2\r\n");
  EXPECT_EQ(e.rows, 2);
  EXPECT_EQ(e.cols, 2);
  EXPECT_EQ(t.Text(2, 1), "b");
  EXPECT_EQ(t.Text(2, 2), "2");
  EXPECT_EQ(t.CopyText(1, 1, 2, 2), "a\t1\r\nb\t2\r\n");
  t.Set(3, 3, "  7 ");
  EXPECT_EQ(t.Text(3, 3), "7");
  int r = 0, c = 0;
  EXPECT_TRUE(ParseCellReference("Z2000", r, c));
  EXPECT_EQ(c, 26);
  EXPECT_EQ(r, 2000);
  EXPECT_FALSE(ParseCellReference("12", r, c));
}

// A table makes room for rows as they are written: tables that hold the
// same texts are equal however far each was written, and emptied cells
// read as empty as never-written ones.
TEST(CellTable, EqualByTextsWhateverRowsWereWritten) {
  CellTable written(2000, 74);
  const CellTable fresh(2000, 74);
  written.Set(1500, 74, "far");
  written.Set(3, 2, "near");
  EXPECT_FALSE(written == fresh);
  EXPECT_EQ(written.Raw(1500, 74), "far");
  EXPECT_EQ(written.Raw(1999, 1), "");
  EXPECT_EQ(written.Raw(2001, 1), "");
  written.Clear(1, 1, 2000, 74);
  EXPECT_TRUE(written == fresh);
  EXPECT_TRUE(fresh == written);
  CellTable copy = written;
  copy.Set(2000, 1, "");  // writes nothing: still equal
  copy.Set(2, 2, "x");
  EXPECT_FALSE(copy == fresh);
  copy.ClearAll();
  EXPECT_TRUE(copy == fresh);
  EXPECT_EQ(copy.CopyText(1999, 73, 2000, 74), "\t\r\n\t\r\n");
}

}  // namespace
}  // namespace chengheng
