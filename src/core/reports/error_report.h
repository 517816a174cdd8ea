#pragma once

#include <array>
#include <span>
#include <string>

#include "data/workspace.h"
#include "fitting/one_variable.h"
#include "numeric/number_text.h"

namespace chengheng {

// The systematic-error report: Y (values under test) against X (the
// reference) over the same N points.

struct ErrorReportInput {
  int point_count = 0;
  std::span<const double> y;  // 1..point_count
  std::span<const double> x;  // 1..point_count
  std::string y_name;
  std::string x_name;
  double error_baseline = 0.15;
  std::string error_baseline_text = "15％";
  int decimals = 4;  // 3..14
  CivilDate date;
};

// The report input for the analysis selection (Y, X, their names and the
// point count), the error baseline and the decimals. The selection must
// outlive the input: its values are viewed, not copied.
ErrorReportInput ErrorReportInputFor(const AnalysisSelection& selection, double error_baseline,
                                     const std::string& error_baseline_text, int decimals, const CivilDate& date);

struct ErrorReportFigures {
  double dmin = 0;    // smallest |Y(i) - X(i)|
  double dmax = 0;    // largest |Y(i) - X(i)|
  double y_mean = 0;
  double x_mean = 0;
  double y_deviation = 0;  // population deviations (divisor N)
  double x_deviation = 0;
  double relative_error = 0;  // E, in percent
  double tx = 0;              // share of points with Y within k% of X
  OneVariableFit fit;         // Y = A + B*X, form 1, mode 0
  std::string verdict;        // CorrelationVerdict(R)
};

// The message when the error analysis is asked for with the point numbers
// as X (it needs a reference column).
inline constexpr const char* kErrorAnalysisNeedsX = "缺少数据！没有设定 X 值列！";

// The decimals list "3 位小数" .. "14 位小数" (index 0..11, k = index + 3).
const std::array<std::string, 12>& ErrorReportDecimalsEntries();
inline constexpr int kErrorReportDefaultEntry = 1;  // "4 位小数"

// The figures, in this order: dmin (from NumericErrorValue down, 0 when no
// difference was smaller) and dmax (from 0 up), the means and population
// deviations, E = (ybar - xbar) / xbar * 100 (over ybar when xbar = 0, 10000
// when both are 0), Tx = ComputeT(N, Y, X, k), then
// FitOneVariable(1, 0, N, Y, X, true, k). A difference or E that is not
// finite becomes NumericErrorValue.
ErrorReportFigures ComputeErrorFigures(const ErrorReportInput& in);

// The 24-line report (line 17, the systematic errors, only when R > 0.5).
// F(v) = v with "0." + decimals zeros, G(v) the general conversion. Every
// line ends with CR LF except the last: 30 blanks + "分析日期：" + the date as
// "yyyy年m月d日".
std::string BuildErrorReport(const ErrorReportInput& in, const ErrorReportFigures& f);
std::string BuildErrorReport(const ErrorReportInput& in);

}  // namespace chengheng
