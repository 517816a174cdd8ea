/*
 * Computes and formats the systematic-error report, which compares a tested column Y with a
 * reference column X. ComputeErrorFigures derives the extreme differences, means, deviations, mean
 * relative error, the share Tx and a linear fit. BuildErrorReport only formats those figures into
 * fixed lines, and its one-argument overload chains the two. ErrorReportInputFor fills an input
 * from the selection's data views and names.
 */
#include "reports/error_report.h"

#include <cmath>

#include "fitting/fit_quality.h"
#include "numeric/numeric_error.h"
#include "numeric/numeric_helpers.h"
#include "numeric/statistics.h"
#include "reports/report_common.h"

namespace chengheng {

const std::array<std::string, 12>& ErrorReportDecimalsEntries() {
  static const std::array<std::string, 12> entries{"3 位小数",  "4 位小数",  "5 位小数",  "6 位小数",
                                                   "7 位小数",  "8 位小数",  "9 位小数",  "10 位小数",
                                                   "11 位小数", "12 位小数", "13 位小数", "14 位小数"};
  return entries;
}

ErrorReportFigures ComputeErrorFigures(const ErrorReportInput& in) {
  ErrorReportFigures f;
  const int n = in.point_count;
  // dmin starts at the fault value so that any finite difference replaces it. With no points, or
  // with only faulty differences, it stays there and is reset to 0 below.
  double dmin = NumericErrorValue;
  double dmax = 0;
  for (int i = 1; i <= n; ++i) {
    const auto s = static_cast<std::size_t>(i);
    // Differences are taken at indices 1..n; element 0 of the spans is not read.
    const double d = FiniteOrError(std::abs(in.y[s] - in.x[s]));
    if (d < dmin) dmin = d;
    if (d > dmax) dmax = d;
  }
  if (IsNumericError(dmin)) dmin = 0;
  f.dmin = dmin;
  f.dmax = dmax;

  f.y_mean = MeanOf(n, in.y);
  f.x_mean = MeanOf(n, in.x);
  f.y_deviation = PopulationDeviation(n, in.y);
  f.x_deviation = PopulationDeviation(n, in.x);
  // E divides by the X mean when that is nonzero: ybar 10.2 and xbar 10 give 2. It falls back to
  // the Y mean when xbar is 0, and to 10000 when both are 0.
  if (f.x_mean != 0) {
    f.relative_error = FiniteOrError((f.y_mean - f.x_mean) / f.x_mean * 100);
  } else if (f.y_mean != 0) {
    f.relative_error = FiniteOrError((f.y_mean - f.x_mean) / f.y_mean * 100);
  } else {
    f.relative_error = 10000;
  }

  f.tx = ComputeT(n, in.y, in.x, in.error_baseline);
  f.fit = FitOneVariable(1, 0, n, in.y, in.x, true, in.error_baseline);
  f.verdict = CorrelationVerdict(f.fit.quality.R);
  return f;
}

std::string BuildErrorReport(const ErrorReportInput& in, const ErrorReportFigures& f) {
  // decimals 4 gives the pattern "0.0000"; a count at or below 0 gives "0.".
  const std::string pattern = "0." + std::string(static_cast<std::size_t>(in.decimals > 0 ? in.decimals : 0), '0');
  auto F = [&](double v) { return FormatByPattern(v, pattern); };
  auto G = [](double v) { return GeneralText(v); };
  const double a = f.fit.params.A;
  const double b = f.fit.params.B;
  const FitQuality& q = f.fit.quality;
  const std::string& ebt = in.error_baseline_text;

  std::string t;
  auto line = [&](const std::string& s) {
    t += s;
    t += kCrLf;
  };
  line("");
  line("　　　　误 差 分 析 报 告　　　　<澄衡软件>");
  line("");
  line("共有 " + std::to_string(in.point_count) + " 对数据参与误差分析（一般应设定 X 值比 Y 值更可信些）。");
  line("报告中：Y 代表 {" + in.y_name + "} 数据列；X 代表 {" + in.x_name + "} 数据列。");
  line("");
  line("最小差值 = " + F(f.dmin) + " ； 最大差值 = " + F(f.dmax));
  line("Y 平均值 = " + F(f.y_mean) + " ； X 平均值 = " + F(f.x_mean));
  line("Y 均方差 = " + F(f.y_deviation) + " ； X 均方差 = " + F(f.x_deviation));
  line("原始数据的平均相对误差 = " + F(f.relative_error) + "％");
  // Probabilities use the general conversion rather than the fixed decimals, scaled to percent.
  line("原始数据的" + ebt + "分布概率 Tx= " + G(f.tx * 100) + "％");
  line("");
  line("线性相关拟合函数（ Y = A + B * X ）各参数如下：");
  line("参数 A = " + F(a) + " ； 参数 B = " + F(b));
  line("线性相关系数 R= " + F(q.R) + "　{判定为 ：" + f.verdict + " }");
  line("拟合标准差 S= " + F(q.S) + " ；" + ebt + "拟合概率 T= " + G(q.T * 100) + "％");
  // A is the absolute systematic error, and (B - 1) * 100 is the relative one in percent: B = 1.02
  // gives 2%.
  if (q.R > 0.5) {
    line("绝对系统误差 = " + F(a) + " ；相对系统误差 = " + F(FiniteOrError((b - 1) * 100)) + "％");
  }
  // The notice is added when the fit was recomputed by the exact check.
  if (f.fit.mended) line(std::string(kFitRecomputedNotice));
  line("");
  line("说明：");
  line("原始数据k％分布概率Tx表示：Y(i)分布在X(i)上下k％范围内的概率；");
  line("上值越接近100％，指示两列数组中对应数据越接近；不同于拟合概率。");
  line("线性相关系数（R）一般要求大于0.7，当接近 1 时为最优拟合。");
  line("");
  // The date line gets no trailing CR LF, unlike every line written through line().
  t += std::string(30, ' ') + "分析日期：" + FormatByPattern(in.date, "yyyy年m月d日");
  return t;
}

std::string BuildErrorReport(const ErrorReportInput& in) {
  return BuildErrorReport(in, ComputeErrorFigures(in));
}

ErrorReportInput ErrorReportInputFor(const AnalysisSelection& selection, double error_baseline,
                                     const std::string& error_baseline_text, int decimals, const CivilDate& date) {
  ErrorReportInput in;
  in.point_count = selection.PointCount;
  in.y = selection.YData;
  in.x = selection.XData;
  in.y_name = selection.YName;
  in.x_name = selection.XName;
  in.error_baseline = error_baseline;
  in.error_baseline_text = error_baseline_text;
  in.decimals = decimals;
  in.date = date;
  return in;
}

}  // namespace chengheng
