/*
 * Checks the error-analysis report text: the whole report when Y equals X, the lines of a weak fit
 * that drops the systematic-error line, zero means, and how the decimal count and a custom
 * baseline change the figures. Input builds every case from 1-based vectors, with fixed column
 * names and a fixed date.
 */
#include "reports/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/matrix.h"

#include "test_text.h"

namespace chengheng {
namespace {

using testing::SplitCrLf;

// Element 0 of each vector is ignored, so point_count is size - 1. For example, {0,1,2,3,4} gives
// 4 points.
ErrorReportInput Input(const Vector& y, const Vector& x, int decimals = 4) {
  ErrorReportInput in;
  in.point_count = static_cast<int>(y.size()) - 1;
  in.y = y;
  in.x = x;
  in.y_name = "仪器甲";
  in.x_name = "标准";
  in.decimals = decimals;
  in.date = {2008, 3, 7};
  return in;
}

TEST(ErrorReport, WholeTextWhenYEqualsX) {
  // With Y equal to X, every difference is 0. The deviation of 1..4 is the population one: the
  // squared deviations sum to 5, 5/4 = 1.25, and sqrt(1.25) = 1.1180.
  const Vector v{0, 1, 2, 3, 4};
  EXPECT_EQ(BuildErrorReport(Input(v, v)),
            "\r\n"
            "　　　　误 差 分 析 报 告　　　　<澄衡软件>\r\n"
            "\r\n"
            "共有 4 对数据参与误差分析（一般应设定 X 值比 Y 值更可信些）。\r\n"
            "报告中：Y 代表 {仪器甲} 数据列；X 代表 {标准} 数据列。\r\n"
            "\r\n"
            "最小差值 = 0.0000 ； 最大差值 = 0.0000\r\n"
            "Y 平均值 = 2.5000 ； X 平均值 = 2.5000\r\n"
            "Y 均方差 = 1.1180 ； X 均方差 = 1.1180\r\n"
            "原始数据的平均相对误差 = 0.0000％\r\n"
            "原始数据的15％分布概率 Tx= 100％\r\n"
            "\r\n"
            "线性相关拟合函数（ Y = A + B * X ）各参数如下：\r\n"
            "参数 A = 0.0000 ； 参数 B = 1.0000\r\n"
            "线性相关系数 R= 1.0000　{判定为 ：完全相关 R＝1 }\r\n"
            "拟合标准差 S= 0.0000 ；15％拟合概率 T= 100％\r\n"
            "绝对系统误差 = 0.0000 ；相对系统误差 = 0.0000％\r\n"
            "\r\n"
            "说明：\r\n"
            "原始数据k％分布概率Tx表示：Y(i)分布在X(i)上下k％范围内的概率；\r\n"
            "上值越接近100％，指示两列数组中对应数据越接近；不同于拟合概率。\r\n"
            "线性相关系数（R）一般要求大于0.7，当接近 1 时为最优拟合。\r\n"
            "\r\n"
            "                              分析日期：2008年3月7日");
}

TEST(ErrorReport, WeakFitHasNoSystematicErrorLine) {
  const Vector y{0, 1, -1, 1, -1, 1};
  const Vector x{0, 1, 2, 3, 4, 5};
  const ErrorReportFigures f = ComputeErrorFigures(Input(y, x));
  // The differences y-x are 0, -3, -2, -5 and -4. Their sizes give a minimum of 0 and a maximum of
  // 5.
  EXPECT_EQ(f.dmin, 0);
  EXPECT_EQ(f.dmax, 5);
  // Only the first pair lies within 15%, so Tx = 1/5.
  EXPECT_EQ(f.tx, 0.2);
  const auto lines = SplitCrLf(BuildErrorReport(Input(y, x), f));
  ASSERT_EQ(lines.size(), 23u);
  // The Y mean is 0.2 and the X mean is 3, so (0.2-3)/3 = -93.3333%.
  EXPECT_EQ(lines[9], "原始数据的平均相对误差 = -93.3333％");
  EXPECT_EQ(lines[10], "原始数据的15％分布概率 Tx= 20％");
  EXPECT_EQ(lines[14], "线性相关系数 R= 0.0000　{判定为 ：完全不相关 R＝0 }");
  EXPECT_EQ(lines[15], "拟合标准差 S= 1.2649 ；15％拟合概率 T= 0％");
  EXPECT_EQ(lines[16], "");
  EXPECT_EQ(lines[17], "说明：");
}

TEST(ErrorReport, ZeroMeansAndOtherDecimals) {
  const Vector y{0, -1, 1};
  const Vector x{0, 1, -1};
  const auto lines = SplitCrLf(BuildErrorReport(Input(y, x)));
  // Both means are 0, and the relative error shows 10000%. Each pair differs by 2.
  EXPECT_EQ(lines[9], "原始数据的平均相对误差 = 10000.0000％");
  EXPECT_EQ(lines[6], "最小差值 = 2.0000 ； 最大差值 = 2.0000");

  // Mean of X zero, mean of Y not: E is taken relative to Y.
  const Vector y2{0, 1, 3};
  // The Y mean is 2 and the X mean is 0, so (2-0)/2 gives 100%.
  EXPECT_EQ(ComputeErrorFigures(Input(y2, x)).relative_error, 100);

  // Ten decimals change every F figure but not the Tx and T figures.
  const Vector yy{0, 1.2, 2.02, 3.01, 3.9};  // three of four within 5% of X
  const Vector xx{0, 1, 2, 3, 4};
  ErrorReportInput in4 = Input(yy, xx, 4);
  ErrorReportInput in10 = Input(yy, xx, 10);
  // The baseline fraction and its label text are set separately. Only the text appears in the Tx
  // line.
  in4.error_baseline = in10.error_baseline = 0.05;
  in4.error_baseline_text = in10.error_baseline_text = "5.0％";
  const auto l4 = SplitCrLf(BuildErrorReport(in4));
  const auto l10 = SplitCrLf(BuildErrorReport(in10));
  // (1.2+2.02+3.01+3.9)/4 = 2.5325.
  EXPECT_EQ(l4[7], "Y 平均值 = 2.5325 ； X 平均值 = 2.5000");
  EXPECT_EQ(l10[7], "Y 平均值 = 2.5325000000 ； X 平均值 = 2.5000000000");
  EXPECT_EQ(l4[10], "原始数据的5.0％分布概率 Tx= 75％");
  EXPECT_EQ(l4[10], l10[10]);
  // Only the part after the first "；" is compared, so S may differ between the two decimal counts
  // while T must not.
  EXPECT_EQ(l4[15].substr(l4[15].find("；")), l10[15].substr(l10[15].find("；")));
  EXPECT_TRUE(l10[16].starts_with("绝对系统误差 = ")) << l10[16];
}

}  // namespace
}  // namespace chengheng
