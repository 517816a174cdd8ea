/*
 * Checks the notes that grid and text reading can collect: cells read loosely as a number or as 0,
 * values after a gap, rows after the stop row, and rows or columns beyond the limits. Each case
 * reads the same input twice, once without a ReadNotes and once with one, and requires the two
 * Workspaces to match, so collecting notes must never change what is read. Describe flattens each
 * note to a short string so that a case can list its expected notes in one line. ReadNoteLines
 * turns the notes into summary lines, and ShownText writes control characters out before any of
 * that text is shown.
 */
#include "data/read_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/grid_reading.h"
#include "data/text_format.h"

namespace chengheng {
namespace {

// Each note as "place text tip" (cells) or "kind place count" (the rest).
std::vector<std::string> Describe(const ReadNotes& notes) {
  // Cell notes carry their text and ReadNoteTip's reading, so the expected strings end in the "按 …
  // 读取" form. The other kinds get a word in front, and the limit and stop kinds also get their
  // count.
  std::vector<std::string> out;
  for (const ReadNote& n : notes.notes) {
    const std::string place = ReadNotePlace(notes, n);
    switch (n.kind) {
      case ReadNoteKind::kReadAsZero:
      case ReadNoteKind::kReadAsPrefix: out.push_back(place + " " + n.text + " " + ReadNoteTip(n)); break;
      case ReadNoteKind::kRowWithoutValues: out.push_back("bare " + place + " " + n.text); break;
      case ReadNoteKind::kValuesAfterGap: out.push_back("gap " + place); break;
      case ReadNoteKind::kRowsAfterStop: out.push_back("stop " + place + " " + std::to_string(n.count)); break;
      case ReadNoteKind::kRowsBeyondLimit: out.push_back("rows " + place + " " + std::to_string(n.count)); break;
      case ReadNoteKind::kColumnsBeyondLimit: out.push_back("columns " + place + " " + std::to_string(n.count)); break;
    }
  }
  return out;
}

// Compares every ValueMatrix cell up to the fixed limits, not just up to RowCount, so a value
// written outside the data also fails. ASSERT_EQ only leaves this helper at the first mismatch
// rather than reporting every cell.
void ExpectSameWorkspace(const Workspace& a, const Workspace& b) {
  EXPECT_EQ(a.RowCount, b.RowCount);
  EXPECT_EQ(a.ValidColumnCount, b.ValidColumnCount);
  EXPECT_EQ(a.MaxColumnCount, b.MaxColumnCount);
  EXPECT_EQ(a.RowLabels, b.RowLabels);
  EXPECT_EQ(a.ColumnNames, b.ColumnNames);
  EXPECT_EQ(a.RowValueCount, b.RowValueCount);
  for (int r = 1; r <= Workspace::kRowLimit; ++r) {
    for (int c = 1; c <= Workspace::kColumnLimit; ++c) ASSERT_EQ(a.ValueMatrix(r, c), b.ValueMatrix(r, c));
  }
}

// A grid from TAB-separated lines, as pasted.
CellTable Grid(const std::string& text) {
  // The text goes in at A1; its tabs and line breaks spread it over the cells, as a paste would.
  CellTable grid(kGridRows, kGridColumns);
  grid.PutText(1, 1, text);
  return grid;
}

TEST(ReadNotes, GridCellsAndRowsLeftOut) {
  const struct {
    const char* grid;
    std::vector<std::string> notes;
  } cases[] = {
      // Clean numbers, an empty cell at a row's end and a name row: nothing.
      {"名\tx\ty\na\t+5\t.5\nb\t5.\t-1.5E-3\nc\t1e2", {}},
      {"a\t12kg\t5\nb\tabc\t6.2O", {"B1 12kg 按 12 读取", "B2 abc 按 0 读取", "C2 6.2O 按 6.2 读取"}},
      // (A first row of numbers, so that these are not taken for names.)
      {"a\t1\t2\t3\t4\nb\t1,234.5\t&H1F\t1.5D2\t6 2",
       {"B2 1,234.5 按 1 读取", "C2 &H1F 按 31 读取", "D2 1.5D2 按 150 读取", "E2 6 2 按 62 读取"}},
      {"a\t1\t2\t3\t4\nb\t１２３\t−5\t1e400\tinf",
       {"B2 １２３ 按 0 读取", "C2 −5 按 0 读取", "D2 1e400 按 0 读取", "E2 inf 按 0 读取"}},
      // Values after a gap, and rows after the first row without a value.
      {"a\t1\t2\t\t4\nb\t1", {"gap E1"}},
      {"a\t1\nb\t\t7\nc\t3\n\nd\t5", {"stop 第 2 行 3"}},
      {"a\t1\nb\nc", {}},  // rows of labels alone after the data
  };
  // The same grid is read into plain and noted, and only noted gets a ReadNotes.
  // ExpectSameWorkspace then shows that the note path alters nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grid);
    const CellTable grid = Grid(c.grid);
    Workspace plain;
    Workspace noted;
    ReadNotes notes;
    ReadGrid(grid, true, plain);
    ReadGrid(grid, true, noted, &notes);
    // A grid read sets notes.grid, so places are given as cell addresses such as B2. Text reads
    // leave it false and use line and field numbers.
    EXPECT_TRUE(notes.grid);
    EXPECT_EQ(Describe(notes), c.notes);
    ExpectSameWorkspace(plain, noted);
  }
}

// 1003 rows of numbers against a limit of 1000 rows should leave rows 1001 to 1003 out, which the
// note reports as three rows. The "x" in Z2 is the one cell past the last column that is read.
TEST(ReadNotes, GridLimits) {
  CellTable grid(kGridRows, kGridColumns);
  for (int r = 1; r <= 1003; ++r) {
    for (int c = 1; c <= 25; ++c) grid.Set(r, c, std::to_string(r * 100 + c));
  }
  grid.Set(2, 26, "x");
  Workspace ws;
  ReadNotes notes;
  ReadGrid(grid, false, ws, &notes);  // A is the label column
  EXPECT_EQ(ws.RowCount, 1000);
  EXPECT_EQ(Describe(notes), (std::vector<std::string>{"rows 第 1001 行 3", "columns Z2 1"}));
}

TEST(ReadNotes, TextLinesAndFields) {
  const struct {
    const char* text;
    bool labels_always;
    std::vector<std::string> notes;
  } cases[] = {
      {"*名,x,y\r\nA,1,2.5\r\nB,-3,+.5E2\r\n", true, {}},
      // Full-width digits are digits after the normalisation; 1,234.5 is two fields.
      {"A,１２３,1,234.5\r\n", true, {}},
      {"A,6.2O,−5\r\n\r\nB,x,1e400\r\n", true,
       {"第 1 行第 2 项 6.2O 按 6.2 读取", "第 1 行第 3 项 −5 按 0 读取", "第 3 行第 2 项 x 按 0 读取",
        "第 3 行第 3 项 1e400 按 0 读取"}},
      {"A,1,2\r\n备注\r\n", true, {"bare 第 2 行 备注"}},
      {"1,2\r\n备注\r\n3,,5\r\n", false, {"bare 第 2 行 备注", "gap 第 3 行第 3 项"}},
  };
  // The same check as for grids, but for comma-separated text. Places here are given as line and
  // field numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Workspace plain;
    Workspace noted;
    ReadNotes notes;
    ReadDataText(c.text, c.labels_always, ",", plain);
    ReadDataText(c.text, c.labels_always, ",", noted, &notes);
    EXPECT_FALSE(notes.grid);
    EXPECT_EQ(Describe(notes), c.notes);
    ExpectSameWorkspace(plain, noted);
  }
}

TEST(ReadNotes, TextLimits) {
  std::string text = "*names\r\n";
  for (int r = 1; r <= 1002; ++r) {
    text += "L" + std::to_string(r);
    for (int c = 1; c <= (r == 5 ? 26 : 24); ++c) text += "," + std::to_string(c);
    text += "\r\n";
  }
  Workspace plain;
  Workspace noted;
  ReadNotes notes;
  ReadDataText(text, true, ",", plain);
  ReadDataText(text, true, ",", noted, &notes);
  EXPECT_EQ(Describe(notes), (std::vector<std::string>{"rows 第 1002 行 2", "columns 第 6 行第 26 项 1"}));
  ExpectSameWorkspace(plain, noted);
}

// Sheet place and data place differ here: C3 is counted from the sheet, but the name row and the
// label column A are not data, so the cell is data row 2, column 2.
TEST(ReadNotes, CellsKnowTheirDataPlace) {
  ReadNotes notes;
  Workspace ws;
  ReadGrid(Grid("名\tx\ty\na\t1\t2\nb\t3\tn/a"), true, ws, &notes);
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(ReadNotePlace(notes, notes.notes[0]), "C3");
  EXPECT_EQ(notes.notes[0].data_row, 2);
  EXPECT_EQ(notes.notes[0].data_column, 2);
  // The same ReadNotes is reused for the second read. The size check of 1 shows that the earlier
  // note is not still there.
  ResetWorkspace(ws);
  ReadDataText("*x,y\r\n\r\nA,1,2\r\nB,3,n/a\r\n", true, ",", ws, &notes);
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(ReadNotePlace(notes, notes.notes[0]), "第 4 行第 3 项");
  EXPECT_EQ(notes.notes[0].data_row, 2);
  EXPECT_EQ(notes.notes[0].data_column, 2);
}

TEST(ReadNotes, WarningLines) {
  ReadNotes notes;
  Workspace ws;
  ReadGrid(Grid("a\t1x\t2x\t3x\t4x\t5x\t6x\nb\t1\t\t3\nc\n\nd\t5"), true, ws, &notes);
  // The 2 limits how many examples each line lists: six loose cells are counted, B1 and C1 are
  // shown, and "等" stands for the rest.
  const std::vector<std::string> lines = ReadNoteLines(notes, 2);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "6 个数值格的内容不是单纯的数，已按数读取：B1 “1x” 按 1 读取；C1 “2x” 按 2 读取；等");
  EXPECT_EQ(lines[1], "1 行在空格之后还有数值，这些数值没有读入：自 D2 起");
  EXPECT_EQ(lines[2], "第 3 行的第一个数值格是空的，读取到此为止：此后有数值的 1 行没有读入");
  // With no notes there are no lines, even using the default example count.
  EXPECT_TRUE(ReadNoteLines(ReadNotes{}).empty());
}

// A file's text reaches a terminal or a message box only with its control
// characters written out.
TEST(ReadNotes, ControlCharactersAreShownEscaped) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\x7f\xc2\x9b" "31m\xc2\xa0" "b", "a\\x7F\\x9B" "31m\xc2\xa0" "b"},  // DEL, CSI (C1); a no-break space stays
      {"水位\t", "水位\\x09"},
      {"", ""},
  };
  // Control characters, including DEL and the two-byte C1 character, are written as \x and two hex
  // digits of the code point. The tab is written out too, but the no-break space above 0x9F is
  // left as it is.
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
  ReadNotes notes;
  Workspace ws;
  // The escape reaches the note line through the cell text, so the read path escapes the text too,
  // not only direct calls to ShownText.
  ReadGrid(Grid("a\t1\nb\tx\x1b[2J"), true, ws, &notes);
  ASSERT_EQ(ReadNoteLines(notes).size(), 1u);
  EXPECT_EQ(ReadNoteLines(notes)[0], "1 个数值格的内容不是单纯的数，已按数读取：B2 “x\\x1B[2J” 按 0 读取");
}

}  // namespace
}  // namespace chengheng
