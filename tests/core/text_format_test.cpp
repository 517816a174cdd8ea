#include "data/text_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/workbook.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "test_text.h"

namespace chengheng {
namespace {

Workspace Read(std::string_view text, bool labels_always, std::string* status = nullptr) {
  Workspace ws;
  const std::string s = ReadDataText(text, labels_always, ",", ws);
  if (status) *status = s;
  return ws;
}

TEST(NormalizeText, FullWidthSigns) {
  EXPECT_EQ(NormalizeText("Ｄ０１，１２．５，－３"), "Ｄ01,12.5,－3");
  EXPECT_EQ(NormalizeText("a\u3000\u3000b"), "a b");
  EXPECT_EQ(NormalizeText("a" + std::string(9, ' ') + "b"), "a b");  // 9 -> 3 -> 1
  EXPECT_EQ(NormalizeText("a" + std::string(6, ' ') + "b"), "a b");
  EXPECT_EQ(NormalizeText("＋·＃＠＊＆／―"), "+.#@*&/-");
  EXPECT_EQ(NormalizeText("\t"), "");
  EXPECT_EQ(NormalizeText(""), "");
  const Workspace ws = Read("Ｄ０１，１２．５，－３", false);
  EXPECT_EQ(ws.RowLabels[1], "Ｄ01");
  EXPECT_EQ(ws.ValueMatrix(1, 1), 12.5);
  EXPECT_EQ(ws.ValueMatrix(1, 2), 0);
}

// The normalisation is one pass over the text; it gives what its steps give
// as passes one after the other, each replacing every match from left to
// right. Random texts of the characters that matter (long runs of blanks
// and U+3000, every replaced sign, their bytes alone) show it.
TEST(NormalizeText, OnePassGivesWhatTheStepsGive) {
  static constexpr std::pair<const char*, const char*> kSteps[] = {
      {"\u3000", " "}, {"    ", " "}, {"   ", " "}, {"  ", " "}, {"  ", " "},
      {"\u2015", "-"}, {"\uFF0B", "+"}, {"\u00B7", "."}, {"\uFF0E", "."}, {"\uFF0C", ","},
      {"\uFF03", "#"}, {"\uFF20", "@"}, {"\uFF0A", "*"}, {"\uFF06", "&"}, {"\uFF0F", "/"},
      {"\uFF10", "0"}, {"\uFF11", "1"}, {"\uFF12", "2"}, {"\uFF13", "3"}, {"\uFF14", "4"},
      {"\uFF15", "5"}, {"\uFF16", "6"}, {"\uFF17", "7"}, {"\uFF18", "8"}, {"\uFF19", "9"},
  };
  const auto steps = [](std::string text) {
    if (text <= std::string_view("\t")) return std::string();
    for (const auto& [from, to] : kSteps) text = ReplaceAll(text, from, to);
    return text;
  };
  const std::vector<std::string> pieces = {
      " ", " ", " ", "\u3000", "a", "1", ",", "\t", "\u2015", "\uFF0B", "\u00B7", "\uFF0E", "\uFF0C",
      "\uFF03", "\uFF20", "\uFF0A", "\uFF06", "\uFF0F", "\uFF10", "\uFF15", "\uFF19", "\uFF21", "水",
      "\xEF", "\xBC", "\xE3\x80", "\xC2", "\x80", "\xE2\x80", std::string(35, ' '), std::string(11, ' ')};
  std::mt19937 random(20261217);
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    for (int n = static_cast<int>(random() % 24); n > 0; --n) text += pieces[random() % pieces.size()];
    ASSERT_EQ(NormalizeText(text), steps(text)) << text;
  }
}

TEST(ReplaceAllInPlace, SameTextAsReplaceAll) {
  const struct {
    std::string text, from, to;
  } cases[] = {
      {"\r\r\r\r\r", "\r\r", "\r"},      // non-overlapping, left to right
      {"a,\rb,\r,\r", ",\r", "\r"},          // at the end
      {"\t1\t2\t", "\t", ","},               // same length, at both ends
      {"x  ;  y  ;  ", "  ;  ", ","},        // a separator of several characters
      {"abc", "", "z"},                      // nothing to find
      {"abc", "d", ""},                      // no match
      {"aaa", "a", ""},                      // everything goes
      {"a1b1", "1", "22"},                   // longer replacement
      {"全角　空格　", "\u3000", " "},          // multi-byte
  };
  for (const auto& c : cases) {
    std::string in_place = c.text;
    ReplaceAllInPlace(in_place, c.from, c.to);
    EXPECT_EQ(in_place, ReplaceAll(c.text, c.from, c.to)) << c.text;
  }
}

TEST(ReadDataText, LinesLabelsAndNames) {
  std::string status;
  Workspace ws = Read("*名,甲,乙\r\nD7,1,2,\r\n\r\nD8 , 3 , 4\r\n*ignored\r\n5,6,7\r\n", false, &status);
  EXPECT_EQ(status, "");
  EXPECT_EQ(ws.RowCount, 3);
  EXPECT_EQ(ws.RowValueCount[1], 2);  // the trailing separator is dropped
  EXPECT_EQ(ws.RowLabels[2], "D8");
  EXPECT_EQ(ws.RowLabels[3], "D003");  // starts with a number: no label
  EXPECT_EQ(ws.ValueMatrix(3, 3), 7);
  EXPECT_EQ(ws.ValidColumnCount, 2);
  EXPECT_EQ(ws.MaxColumnCount, 3);
  EXPECT_EQ(ws.ColumnNames[0], "*名");
  EXPECT_EQ(ws.ColumnNames[1], "甲");
  EXPECT_EQ(ws.ColumnNames[3], "X03");

  ws = Read("1 2 3,4\tx", false);  // blanks do not separate; TAB does
  EXPECT_EQ(ws.ValueMatrix(1, 1), 123);
  EXPECT_EQ(ws.ValueMatrix(1, 2), 4);
  EXPECT_EQ(ws.RowValueCount[1], 3);

  ws = Read("1,2\r\n3,4", true);  // labels always: the first number is the label
  EXPECT_EQ(ws.RowLabels[1], "1");
  EXPECT_EQ(ws.ValueMatrix(1, 1), 2);

  ws = Read("*a,b\r\n*c,d\r\n", false, &status);
  EXPECT_EQ(status, "");
  EXPECT_EQ(ws.RowCount, 0);
  EXPECT_EQ(ws.ColumnNames[1], "*c");

  Read("   \r\n  ", false, &status);
  EXPECT_EQ(status, "文本中没有发现格式数据！");

  ws = Read("1\n2\n3", false);  // a lone LF does not end a line
  EXPECT_EQ(ws.RowCount, 1);
  EXPECT_EQ(ws.ValueMatrix(1, 1), 123);
}

TEST(ReadDataText, StopsAfterAThousandRows) {
  std::string text;
  for (int r = 1; r <= 1200; ++r) text += std::to_string(r) + "\r\n";
  const Workspace ws = Read(text, false);
  EXPECT_EQ(ws.RowCount, 1000);
  EXPECT_EQ(ws.ValueMatrix(1000, 1), 1000);
}

TEST(WriteDataText, TheWorkedExampleAndRoundTrips) {
  Workspace ws;
  ws.RowCount = 2;
  ws.ValidColumnCount = ws.MaxColumnCount = 2;
  ws.RowLabels[1] = "D001";
  ws.RowLabels[2] = "D002";
  ws.ValueMatrix(1, 1) = 1.5;
  ws.ValueMatrix(1, 2) = 20;
  ws.ValueMatrix(2, 1) = -3;
  ws.ValueMatrix(2, 2) = 4.25;
  ws.RowValueCount[1] = ws.RowValueCount[2] = 2;
  ws.ColumnWidths[2] = 4;
  const std::string text = WriteDataText(ws, true, ",");
  EXPECT_EQ(text, "*ID  , X01 , X02 \r\nD001 , 1.5 ,   20\r\nD002 ,  -3 , 4.25\r\n");
  EXPECT_EQ(ws.TidyText, text);

  const Workspace back = Read(text, true);
  EXPECT_EQ(back.ColumnNames[0], "*ID");
  EXPECT_EQ(back.RowLabels[2], "D002");
  EXPECT_EQ(back.ValueMatrix(2, 2), 4.25);
  const Workspace back2 = Read(text, false);
  EXPECT_EQ(back2.RowLabels[1], "D001");
  EXPECT_EQ(back2.ValueMatrix(1, 2), 20);

  Workspace copy = ws;
  const std::string plain = WriteDataText(copy, false, ",");
  EXPECT_EQ(plain.substr(0, 9), "*X01 , X0");
  const Workspace p1 = Read(plain, false);
  EXPECT_EQ(p1.ColumnNames[1], "*X01");
  EXPECT_EQ(p1.ValueMatrix(2, 1), -3);
  const Workspace p2 = Read(plain, true);
  EXPECT_EQ(p2.RowLabels[1], "1.5");
  EXPECT_EQ(p2.ValueMatrix(1, 1), 20);

  Workspace chinese;
  chinese.RowCount = 1;
  chinese.MaxColumnCount = chinese.ValidColumnCount = 1;
  chinese.RowValueCount[1] = 1;
  chinese.RowLabels[1] = "第一";
  chinese.ColumnNames[1] = "长度";
  chinese.ValueMatrix(1, 1) = 7;
  chinese.LabelWidth = 4;
  chinese.ColumnWidths[1] = 4;
  EXPECT_EQ(WriteDataText(chinese, true, ","), "*ID  , 长度\r\n第一 ,    7\r\n");
}

// A table of the given column names and row labels, its values counting
// 1, 2, 3, ... along the rows, its widths as a read sets them.
Workspace Table(const std::vector<std::string>& names, const std::vector<std::string>& labels) {
  Workspace ws;
  ws.RowCount = static_cast<int>(labels.size());
  ws.MaxColumnCount = ws.ValidColumnCount = static_cast<int>(names.size());
  for (int c = 1; c <= ws.MaxColumnCount; ++c) ws.ColumnNames[static_cast<std::size_t>(c)] = names[static_cast<std::size_t>(c - 1)];
  for (int r = 1; r <= ws.RowCount; ++r) {
    ws.RowLabels[static_cast<std::size_t>(r)] = labels[static_cast<std::size_t>(r - 1)];
    ws.RowValueCount[static_cast<std::size_t>(r)] = ws.MaxColumnCount;
    for (int c = 1; c <= ws.MaxColumnCount; ++c) ws.ValueMatrix(r, c) = (r - 1) * ws.MaxColumnCount + c;
  }
  ComputeWidths(ws);
  return ws;
}

// A name or label that reading would split, or whose quotes it would take
// for its own, is written in quotes and read back whole; a plain one is
// written as it always was. The columns stay aligned.
TEST(WriteDataText, QuotesWhatReadingWouldSplit) {
  Workspace ws = Table({"流量, 日均", "x"}, {"上游,北", "\"引"});
  EXPECT_EQ(WriteDataText(ws, true, ","),
            "*ID       , \"流量, 日均\" , x  \r\n"
            "\"上游,北\" ,            1 ,   2\r\n"
            "\"\"\"引\"    ,            3 ,   4\r\n");
  // Without labels the first name follows the "*".
  EXPECT_TRUE(WriteDataText(ws, false, ",").starts_with("*\"流量, 日均\" , x  \r\n"));
  EXPECT_EQ(Read(ws.TidyText, false).ColumnNames[1], "*流量, 日均");
}

// What the reader takes from quotes, and what it leaves as it always was:
// only the name line's fields and a row's label are unquoted; values split
// at every separator; a quote that does not close a field is text.
TEST(ReadDataText, QuotedNamesAndLabels) {
  const struct {
    const char* what;
    std::string text;
    bool labels_always;
    std::string separator;
    std::string name1, name2, label1;
    std::vector<double> values;
  } cases[] = {
      {"names and a label", "*站点,\"a,b\",c\r\n\"x,y\",1,2", true, ",", "a,b", "c", "x,y", {1, 2}},
      {"a doubled quote", "\"x\"\"y\",1", true, ",", "X01", "X02", "x\"y", {1}},
      {"padding outside the quotes", "*ID , \"a,b\"   , c\r\n\"x,y\"   ,  1 , 2", true, ",", "a,b", "c", "x,y", {1, 2}},
      {"kept as written: full-width comma, digits, blanks, TAB",
       "*ID,\"流量，日均１\",\"a    b\"\r\n\"左\t右\",1,2", true, ",", "流量，日均１", "a    b", "左\t右", {1, 2}},
      {"a label that starts with a digit", "\"1,5\",2", false, ",", "X01", "X02", "1,5", {2}},
      {"another separator", "*ID;\"a;b\"\r\n\"x;y\";3", true, ";", "a;b", "X02", "x;y", {3}},
      {"a quoted value is split", "D1,\"1,5\",2", true, ",", "X01", "X02", "D1", {0, 5, 2}},
      {"an unclosed quote", "\"x,y,1", true, ",", "X01", "X02", "\"x", {0, 1}},
      {"text after the closing quote", "\"x\"z,1", true, ",", "X01", "X02", "\"x\"z", {1}},
      {"quotes inside an unquoted label", "a\"b\",1", true, ",", "X01", "X02", "a\"b\"", {1}},
  };
  for (const auto& c : cases) {
    Workspace ws;
    ASSERT_EQ(ReadDataText(c.text, c.labels_always, c.separator, ws), "") << c.what;
    EXPECT_EQ(ws.ColumnNames[1], c.name1) << c.what;
    EXPECT_EQ(ws.ColumnNames[2], c.name2) << c.what;
    EXPECT_EQ(ws.RowLabels[1], c.label1) << c.what;
    ASSERT_EQ(ws.RowValueCount[1], static_cast<int>(c.values.size())) << c.what;
    for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(ws.ValueMatrix(1, static_cast<int>(k) + 1), c.values[k]) << c.what;
  }
}

// The value a save holds for x: saves write 15 significant digits, as they
// always have, so a value with more (0.1 × 3 from a workbook) comes back as
// its 15-digit text reads; every other value comes back as itself. Read with
// the standard library, not with the reader under test.
double SavedValue(double x) {
  const std::string text = StorableText(x);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Saves the table as the window and `chengheng-cli read -o` save it (the
// text, one more line end, in GB18030), reads the bytes back as 提取数据
// reads them and expects the same table: names, labels and values bit for
// bit, and nothing read other than as written. A row without a value is
// saved with one 0 value, as it always was.
void ExpectReadsBack(const Workspace& table, const std::string& what) {
  Workspace saved = table;
  const std::string text = TextFromBytes(EncodeGb18030(WriteDataText(saved, true, ",") + "\r\n"));
  Workspace back;
  ReadNotes notes;
  ASSERT_EQ(ReadDataText(text, true, ",", back, &notes), "") << what;
  EXPECT_TRUE(notes.Empty()) << what << ": " << (notes.Empty() ? "" : ReadNoteLines(notes)[0]);
  ASSERT_EQ(back.RowCount, table.RowCount) << what;
  ASSERT_EQ(back.MaxColumnCount, table.MaxColumnCount) << what;
  for (int c = 1; c <= table.MaxColumnCount; ++c) {
    EXPECT_EQ(back.ColumnNames[static_cast<std::size_t>(c)], TrimBlanks(table.ColumnNames[static_cast<std::size_t>(c)]))
        << what << ", column " << c;
  }
  for (int r = 1; r <= table.RowCount; ++r) {
    const auto k = static_cast<std::size_t>(r);
    EXPECT_EQ(back.RowLabels[k], TrimBlanks(table.RowLabels[k])) << what << ", row " << r;
    const int count = std::max(table.RowValueCount[k], 1);
    ASSERT_EQ(back.RowValueCount[k], count) << what << ", row " << r;
    for (int c = 1; c <= count; ++c) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(back.ValueMatrix(r, c)),
                std::bit_cast<std::uint64_t>(SavedValue(table.ValueMatrix(r, c))))
          << what << ", row " << r << ", column " << c << ": " << table.ValueMatrix(r, c);
    }
  }
}

TEST(WriteDataText, EverySavedFixtureReadsBack) {
  namespace fs = std::filesystem;
  int tables = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TEST_DATA_DIR)) {
    const std::string path = entry.path().string();
    const std::string ext = entry.path().extension().string();
    const bool text = ext == ".txt";
    if (!text && ext != ".csv" && ext != ".tsv" && ext != ".xlsx" && ext != ".xls" && ext != ".ods") continue;
    const TableFormat format = text ? TableFormat::kText : FormatForFileName(path);
    std::vector<std::string> sheets{""};
    std::string error;
    if (!text && !ListSheets(path, format, sheets, error)) continue;  // a damaged workbook loads nothing
    for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) {
      for (const bool label_rule : {true, false}) {
        Workspace ws;
        if (text) {
          std::string content;
          ASSERT_TRUE(ReadTextFileChecked(path, content, error)) << path << ": " << error;
          ASSERT_EQ(ReadDataText(content, label_rule, ",", ws), "") << path;
        } else {
          SheetTable table;
          if (!LoadSheetFile(path, format, std::to_string(sheet + 1), table, error)) continue;  // an empty sheet
          ReadGrid(table.cells, label_rule, ws);
        }
        if (ws.RowCount == 0) continue;  // nothing to save
        ExpectReadsBack(ws, path + " sheet " + std::to_string(sheet + 1) + (label_rule ? "" : " --no-label-rule"));
        ++tables;
      }
    }
  }
  EXPECT_GE(tables, 50);
}

TEST(WriteDataText, HostileNamesAndLabelsReadBack) {
  const std::vector<std::string> texts = {
      "流量, 日均", "\"引号开头", "含\"引号\"的名", "a\"b,c", "流量，日均", "左\t右", "水位（米）", "\"", "\"\"",
      "1,5", "a, b ,c", "末尾,", ",开头", "，", "＂全角引号", "*星,号",
  };
  Workspace ws = Table(texts, texts);
  ExpectReadsBack(ws, "hostile");
  // Every line as wide as the others: the quotes take their columns' room.
  const std::vector<std::string> lines = testing::SplitCrLf(WriteDataText(ws, true, ","));
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_EQ(DisplayWidth(lines[i]), DisplayWidth(lines[0])) << lines[i];
}

TEST(TextFile, SaveAndLoadKeepEveryCharacter) {
  const auto dir = std::filesystem::temp_directory_path() / "chengheng_text_file_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "data.txt").string();
  std::string error;
  const std::string text = "*ID , 长度 , 𠀀字\r\nD1 , 1 , 2\r\n\r\n";
  ASSERT_TRUE(WriteTextFile(path, text, error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("\xB3\xA4\xB6\xC8"), std::string::npos);  // 长度 in GBK bytes
  EXPECT_EQ(ReadTextFile(path), text);

  // UTF-8 files and LF line ends read as a user expects.
  std::ofstream(dir / "utf8.txt", std::ios::binary) << "\xEF\xBB\xBF*名,值\n甲,1\n乙,2";
  EXPECT_EQ(ReadTextFile((dir / "utf8.txt").string()), "*名,值\r\n甲,1\r\n乙,2\r\n");
  std::ofstream(dir / "bad.txt", std::ios::binary) << "a\x81\r\nb";
  EXPECT_EQ(ReadTextFile((dir / "bad.txt").string()), "a\uFFFD\r\nb\r\n");

  std::string read;
  EXPECT_FALSE(ReadTextFileChecked((dir / "missing.txt").string(), read, error));
  EXPECT_EQ(ReadTextFile((dir / "missing.txt").string()), "");
  EXPECT_FALSE(ReadTextFileChecked(dir.string(), read, error));
  EXPECT_FALSE(WriteTextFile((dir / "no" / "such.txt").string(), text, error));
  EXPECT_FALSE(WriteTextFile(dir.string(), text, error));  // a folder is not replaced
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace chengheng
