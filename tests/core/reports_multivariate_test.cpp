#include "reports/multivariate_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/display_width.h"

#include "test_text.h"

namespace chengheng {
namespace {

using testing::SplitCrLf;

// A table of `columns` columns named by `name(c)`, Y = column 1, regressors
// 2..columns, all linear without pre-treatment.
MultivariateReportInput Table(int columns, std::string (*name)(int)) {
  MultivariateReportInput in;
  in.table_rows = 10;
  in.table_columns = columns;
  in.y_column = 1;
  in.column_names.assign(static_cast<std::size_t>(columns) + 1, "");
  in.transforms.assign(static_cast<std::size_t>(columns) + 1, 0);
  in.pretreatments.assign(static_cast<std::size_t>(columns) + 1, 0);
  in.column_map.assign(1, 0);
  in.coefficients.assign(1, 1.5);
  for (int c = 1; c <= columns; ++c) in.column_names[static_cast<std::size_t>(c)] = name(c);
  for (int c = 2; c <= columns; ++c) {
    in.column_map.push_back(c);
    in.coefficients.push_back(c);
  }
  in.R = 0.9;
  in.S = 0.25;
  in.T = 0.8;
  in.verdict = "高度相关 0.8＜R＜1";
  in.y_mean = 4.5;
  in.date = {2008, 3, 7};
  return in;
}

std::string DefaultName(int c) { return "X" + FormatByPattern(c, "00"); }
std::string ChineseName(int c) { return "第" + std::to_string(c) + "列"; }

TEST(MultivariateReport, WholeTextOfASmallNonLinearFit) {
  MultivariateReportInput in = Table(4, DefaultName);
  in.column_names[1] = "  重量 ";
  in.column_map = {0, 3, 4};  // column 2 not selected
  in.coefficients = {1.5, -0.25, 2};
  in.transforms[3] = 1;     // 平方函数
  in.pretreatments[4] = 2;  // 取整数
  in.T = 0.123456789;
  EXPECT_EQ(BuildMultivariateReport(in),
            "　　非线性多元相关分析报告　　  　<澄衡>\r\n"
            "\r\n"
            "原始数据共：4 列 ；选定参与相关分析共：3 列；每列有：10 行数据。\r\n"
            "选定第 1 列(重量)[线性函数,0]进行专题分析；共选定自变量：2 列。\r\n"
            "　X03(X03)[平方函数,0]； X04(X04)[线性函数,2]； \r\n"
            "\r\n"
            "相关分析拟合函数如下： ----- X01(重量)[线性函数,0]\r\n"
            "Y = 1.5　+　-0.25 * X03^2　+　2 * X04\r\n"
            "\r\n"
            "综合相关系数 R= 0.9    判定为 ：高度相关 0.8＜R＜1\r\n"
            "拟合标准差 S= 0.25 ； Y原始平均值 = 4.5\r\n"
            "多元回归15％拟合概率 T= 12.3456789％  (此数越接近100％越好)\r\n"
            "\r\n"
            "　　　　　　　　　　　　　　　2008-03-07\r\n");
}

TEST(MultivariateReport, TitleIsNonLinearWhenOnlyTheYColumnIsTransformed) {
  MultivariateReportInput in = Table(3, DefaultName);
  EXPECT_EQ(SplitCrLf(BuildMultivariateReport(in))[0], "　　多元线性相关分析报告　　  　<澄衡>");
  in.transforms[1] = 17;  // 自然对数 on Y
  EXPECT_EQ(SplitCrLf(BuildMultivariateReport(in))[0], "　　非线性多元相关分析报告　　  　<澄衡>");
}

TEST(MultivariateReport, RegressorListWrapsByDisplayWidth) {
  // Each item "X02(X02)[线性函数,0]； " is 23 columns wide: three fit after
  // the leading full-width space (2 + 69), the fourth would pass 72.
  const auto lines = SplitCrLf(BuildMultivariateReport(Table(24, DefaultName)));
  EXPECT_EQ(lines[4], "　X02(X02)[线性函数,0]； X03(X03)[线性函数,0]； X04(X04)[线性函数,0]； ");
  EXPECT_EQ(lines[5], "　X05(X05)[线性函数,0]； X06(X06)[线性函数,0]； X07(X07)[线性函数,0]； ");
  EXPECT_EQ(lines[11], "　X23(X23)[线性函数,0]； X24(X24)[线性函数,0]； ");
  EXPECT_EQ(lines[12], "");

  // Chinese names count two columns a character: "X02(第2列)[线性函数,0]； "
  // is 25 wide (18 characters), so only two fit on a line (2 + 50; 77 would
  // pass 72), where counting characters would let three fit.
  const auto wide = SplitCrLf(BuildMultivariateReport(Table(6, ChineseName)));
  EXPECT_EQ(wide[4], "　X02(第2列)[线性函数,0]； X03(第3列)[线性函数,0]； ");
  EXPECT_EQ(wide[5], "　X04(第4列)[线性函数,0]； X05(第5列)[线性函数,0]； ");
  EXPECT_EQ(wide[6], "　X06(第6列)[线性函数,0]； ");
}

TEST(MultivariateReport, FunctionLineWrapsWithoutIndent) {
  const auto lines = SplitCrLf(BuildMultivariateReport(Table(24, DefaultName)));
  // Line 7 follows the eight lines of the regressor list and an empty line.
  ASSERT_EQ(lines[13], "相关分析拟合函数如下： ----- X01(X01)[线性函数,0]");
  // "Y = 1.5" (7) and items "　+　2 * X02" (12) or "　+　10 * X10" (13).
  EXPECT_EQ(lines[14], "Y = 1.5　+　2 * X02　+　3 * X03　+　4 * X04　+　5 * X05　+　6 * X06");
  EXPECT_EQ(lines[15], "　+　7 * X07　+　8 * X08　+　9 * X09　+　10 * X10　+　11 * X11");
  for (std::size_t i = 14; i < lines.size() && !lines[i].empty(); ++i) {
    EXPECT_LE(DisplayWidth(lines[i]), 72) << i;
  }
}

TEST(AppendWrapped, BreaksOnlyWhenTheWidthIsPassed) {
  std::vector<std::string> lines{std::string(70, 'a')};
  AppendWrapped(lines, "bb", "　");  // exactly 72: stays
  AppendWrapped(lines, "c", "　");   // 73: new line
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "　c");
}

}  // namespace
}  // namespace chengheng
