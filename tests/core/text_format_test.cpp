#include "data/text_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/text_file.h"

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
