/*
 * Tests the one-variable function report. It covers the five-line block for each fitted form with
 * parameters padded to 20 characters, the formula that depends on the linear-term mode and is
 * marked on failure, the column line with swapped axes, the order given by R, and the whole report
 * on the demonstration table with progress and stop. It also checks that failed fits are marked
 * and sorted last, and it checks the elapsed-time text.
 */
#include "reports/function_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/cell_table.h"
#include "data/grid_reading.h"
#include "data/workspace.h"
#include "reports/report_common.h"

#include "test_text.h"

namespace chengheng {
namespace {

// Sets only the fields the report prints: ok, the four parameters A..D, and R, S and T.
OneVariableFit MakeFit(bool ok, double a, double b, double c, double d, double r, double s, double t) {
  OneVariableFit f;
  f.ok = ok;
  f.params = {a, b, c, d};
  f.quality = {r, s, t};
  return f;
}

using testing::SplitCrLf;

TEST(FunctionReportBlock, WholeBlockWithPaddingToTwentyCharacters) {
  const OneVariableFit fit = MakeFit(true, 1.5, -2.25, 0.125, 0, 0.9876543211, 3.5, 0.123456789);
  // Each value is padded to 20 characters before its "；", and the last value on a line is not
  // padded. T is printed as a percentage: 0.123456789 becomes 12.3456789％.
  EXPECT_EQ(FunctionReportBlock(2, 1, fit, "15％"),
            "第02个函数：平方函数  Y = A + B*X + C * X * X\r\n"
            "A= 1.5                 ；B= -2.25               ；C= 0.125\r\n"
            "D= 0                   ；R= 0.9876543211        ；S= 3.5\r\n"
            "15％拟合概率 T= 12.3456789％\r\n"
            "\r\n");
}

TEST(FunctionReportBlock, LongValuesGetNoPadding) {
  // FormatRounded(v, 12) of this value is 20 characters: -1.234567890123E-100.
  const OneVariableFit fit = MakeFit(true, -1.23456789012345E-100, 1, 0, 0, 1, 0, 1);
  const auto lines = SplitCrLf(FunctionReportBlock(1, 0, fit, "0.5％"));
  EXPECT_EQ(lines[1], "A= -1.234567890123E-100；B= 1                   ；C= 0");
  EXPECT_EQ(lines[3], "0.5％拟合概率 T= 100.00％");
}

TEST(FunctionReportFormula, BaseByModeAndFailureMark) {
  EXPECT_EQ(FunctionReportFormula(1, 0, true), "Y = A + B*X");
  EXPECT_EQ(FunctionReportFormula(1, 1, true), "Y = A + B*X");
  EXPECT_EQ(FunctionReportFormula(2, 0, true), "Y = A + C * X * X");
  EXPECT_EQ(FunctionReportFormula(2, 1, true), "Y = A + B*X + C * X * X");
  EXPECT_EQ(FunctionReportFormula(5, 0, false), "Y = A + C / X  (Err\?\?)");
  EXPECT_EQ(FunctionReportFormula(1, 1, false), "Y = A + B*X  (Err\?\?)");

  // A failed fit carries R = -2, and its head line ends with the failure mark.
  const OneVariableFit failed = MakeFit(false, 0, 0, 0, 0, -2, 0, 0);
  EXPECT_EQ(SplitCrLf(FunctionReportBlock(9, 0, failed, "15％"))[0],
            "第09个函数：倒方与平方  Y = A + C/(X*X) + D*X*X  (Err\?\?)");
}

TEST(FunctionReportColumnLine, NormalSwappedAndFrequency) {
  FunctionReportInput in;
  in.point_count = 10;
  in.y_column = 2;
  in.x_column = 5;
  in.y_axis_name = " 第二列 ";
  in.x_axis_name = "X05";
  // The axis names are trimmed of blanks inside the parentheses.
  EXPECT_EQ(FunctionReportColumnLine(in), "Ｙ代表第2列(第二列)、Ｘ代表第5列(X05)数据，每列 10 行数据。");
  // Swapped: the window has already swapped the axis names, the column
  // numbers change places here.
  in.swapped = true;
  in.y_axis_name = "X05";
  in.x_axis_name = "第二列";
  EXPECT_EQ(FunctionReportColumnLine(in), "Ｙ代表第5列(X05)、Ｘ代表第2列(第二列)数据，每列 10 行数据。");
  in.swapped = false;
  // X column 0 is still printed as column 0, with whatever name is given.
  in.x_column = 0;
  in.y_axis_name = "第二列";
  in.x_axis_name = "N";
  EXPECT_EQ(FunctionReportColumnLine(in), "Ｙ代表第2列(第二列)、Ｘ代表第0列(N)数据，每列 10 行数据。");
}

TEST(RankFormsByR, EqualKeysFollowTheQuicksortExchanges) {
  // Expected orders traced with the quicksort's exchange pattern: equal R
  // keep no catalogue order, and failed fits (R = -2) come last.
  std::vector<double> all_failed(29, -2.0);
  // When every R is equal, the order comes only from the exchanges. Position 0 stays 0 here and in
  // the next expectation.
  const std::array<int, 29> want_failed{0,  10, 9,  8,  11, 14, 13, 12, 3,  2,  1,  4,  7,  6, 5,
                                        24, 23, 22, 25, 28, 27, 26, 17, 16, 15, 18, 21, 20, 19};
  EXPECT_EQ(RankFormsByR(all_failed), want_failed);

  std::vector<double> r(29, 0.9);
  for (int i : {5, 6, 7, 18, 20, 24, 28}) r[static_cast<std::size_t>(i)] = -2;
  for (int i : {2, 3, 4}) r[static_cast<std::size_t>(i)] = 0.95;
  r[10] = 0.99;
  // Form 10 (R 0.99) comes first, then forms 4, 3 and 2 (R 0.95) in reverse order. The seven
  // failed forms with R -2 fill the last seven places.
  const std::array<int, 29> want{0,  10, 4,  3,  2,  13, 12, 15, 14, 9, 8,  11, 1,  16, 23,
                                 22, 25, 26, 21, 17, 19, 27, 5,  28, 20, 18, 24, 6,  7};
  EXPECT_EQ(RankFormsByR(r), want);
}

// The fixture helper gives each case fixed axis names, columns 1 and 2, and a fixed date. Point
// count comes from the vector length minus the unused element 0.
class FunctionReportTest : public ::testing::Test {
 protected:
  FunctionReportInput Input(const Vector& y, const Vector& x) {
    FunctionReportInput in;
    in.point_count = static_cast<int>(y.size()) - 1;
    in.y = y;
    in.x = x;
    in.y_axis_name = "Y列";
    in.x_axis_name = "X列";
    in.y_column = 1;
    in.x_column = 2;
    in.date = {2008, 3, 7};
    return in;
  }
};

TEST_F(FunctionReportTest, FramesBlocksAndRanking) {
  CellTable grid(2000, 26);
  FillDemonstrationTable(grid);
  Workspace ws;
  ReadGrid(grid, true, ws);
  AnalysisSelection sel;
  // Y is taken from column 2 and X from column 1 of the demonstration table, and the test sets the
  // report columns to match.
  FillAnalysisSelection(ws, 2, 1, "一元相关分析", sel);
  FunctionReportInput in = Input(sel.YData, sel.XData);
  in.point_count = sel.PointCount;
  in.y_axis_name = sel.YName;
  in.x_axis_name = sel.XName;
  in.y_column = 2;
  in.x_column = 1;

  const FunctionReport rep = BuildFunctionReport(in);
  const auto lines = SplitCrLf(rep.text);
  // The count is 4 head lines, 28 blocks of 5 lines, 2 heading lines, 28 ranked blocks, 3 note
  // lines, the end line, and one empty piece after the final CR LF.
  ASSERT_EQ(lines.size(), 4u + 28 * 5 + 2 + 28 * 5 + 3 + 1 + 1);
  EXPECT_EQ(lines[0], "      按函数逐项进行一元相关分析    ----   ");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Ｙ代表第2列(第二列)、Ｘ代表第1列(第一列)数据，每列 10 行数据。");
  EXPECT_EQ(lines[3], "");
  std::size_t at = 4;
  // Each block is a head line, two parameter lines, the T line and an empty line, so heads fall 5
  // lines apart.
  for (int i = 1; i <= 28; ++i, at += 5) {
    EXPECT_EQ(lines[at].rfind("第" + FormatByPattern(i, "00") + "个函数：", 0), 0u) << i;
  }
  EXPECT_EQ(lines[at++], "********** 按相关系数(R)由大到小排列数据后，显示如下：**********");
  EXPECT_EQ(lines[at++], "");
  for (int k = 1; k <= 28; ++k, at += 5) {
    const int form = rep.ranking[static_cast<std::size_t>(k)];
    EXPECT_EQ(lines[at], SplitCrLf(rep.blocks[static_cast<std::size_t>(form)])[0]) << k;
    // Ranked R values must not increase from one block to the next.
    if (k > 1) {
      EXPECT_GE(rep.fits[static_cast<std::size_t>(rep.ranking[static_cast<std::size_t>(k - 1)])].quality.R,
                rep.fits[static_cast<std::size_t>(form)].quality.R);
    }
  }
  EXPECT_EQ(lines[at++], "说明：Ｒ表示拟合相关系数，一般> 0.8 为高度相关，接近 1 时最优。");
  EXPECT_EQ(lines[at++], "　　　Ｓ表示拟合标准差，越小越好，须联系数据的平均值对比分析。");
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "　　　----------------  End  ----------------  2008-03-07");
  EXPECT_EQ(lines[at], "");  // the text ends with CR LF
  EXPECT_EQ(rep.text.find("Err??"), std::string::npos);

  // Progress form by form; a stop after the third form ends the report.
  int reached = 0;
  // Progress stores done + 100*total, and the stop check fires once done reaches 3.
  const FunctionReport stopped =
      BuildFunctionReport(in, RunControl{[&](int done, int total) { reached = done + 100 * total; },
                                         [&] { return reached % 100 == 3; }});
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.text.empty());
  // 3 + 100*28: the stop ends the run after the third form, and the stopped report has no text.
  EXPECT_EQ(reached, 2803);
  EXPECT_FALSE(rep.stopped);
}

TEST_F(FunctionReportTest, FailedFitsAreMarkedAndRankLast) {
  // X through 0 and below: the reciprocal, logarithmic and hyperbolic
  // cotangent forms cannot be fitted.
  const Vector x{0, -2, -1, 0, 1, 2, 3};
  const Vector y{0, 5.1, 2.2, 1.1, 1.9, 5.2, 9.8};
  FunctionReportInput in = Input(y, x);
  // Mode 0 leaves out the B*X term, as the formula test shows.
  in.linear_term_mode = 0;
  const FunctionReport rep = BuildFunctionReport(in);

  int failed = 0;
  for (int i = 1; i <= 28; ++i) {
    const auto& fit = rep.fits[static_cast<std::size_t>(i)];
    const std::string head = SplitCrLf(rep.blocks[static_cast<std::size_t>(i)])[0];
    // The failure mark appears exactly when the fit failed, and each failed fit has R -2.
    EXPECT_EQ(head.ends_with("  (Err\?\?)"), !fit.ok) << i;
    if (!fit.ok) {
      ++failed;
      EXPECT_EQ(fit.quality.R, -2) << i;
    }
  }
  for (int i : {5, 6, 18, 20, 24}) EXPECT_FALSE(rep.fits[static_cast<std::size_t>(i)].ok) << i;
  // A failed block prints zero parameters, R -2, and T as 0.00％.
  EXPECT_EQ(rep.blocks[5],
            "第05个函数：倒数函数  Y = A + C / X  (Err\?\?)\r\n"
            "A= 0                   ；B= 0                   ；C= 0\r\n"
            "D= 0                   ；R= -2                  ；S= 0\r\n"
            "15％拟合概率 T= 0.00％\r\n"
            "\r\n");
  // The last `failed` ranks hold only failed forms.
  for (int k = 28 - failed + 1; k <= 28; ++k) {
    EXPECT_FALSE(rep.fits[static_cast<std::size_t>(rep.ranking[static_cast<std::size_t>(k)])].ok) << k;
  }
}

// The argument is in days and is shown times 100000 with three decimals. One second is
// 100000/86400 = 1.1574, printed as 1.157.
TEST(ElapsedTimeText, DaysTimesOneHundredThousand) {
  EXPECT_EQ(ElapsedTimeText(0), "算时：0.000");
  EXPECT_EQ(ElapsedTimeText(1.0 / 86400), "算时：1.157");  // one clock second
  EXPECT_EQ(ElapsedTimeText(2.0 / 86400), "算时：2.315");
}

}  // namespace
}  // namespace chengheng
