#pragma once

#include <array>
#include <span>
#include <string>

#include "data/plot_data.h"
#include "data/workspace.h"
#include "fitting/one_variable.h"
#include "numeric/number_text.h"
#include "numeric/run_control.h"

namespace chengheng {

// The function-by-function report of the one-variable window: forms 1..28
// of the catalogue fitted in turn to the plotted points, listed in catalogue
// order and again by falling R.

inline constexpr int kReportedFormCount = 28;

struct FunctionReportInput {
  int point_count = 0;
  std::span<const double> y;  // the plotted Y values, 1..point_count
  std::span<const double> x;  // the plotted X values, 1..point_count
  std::string y_axis_name;    // as the axes show them (already swapped)
  std::string x_axis_name;
  int y_column = 0;  // of the analysis selection; x_column 0: point numbers
  int x_column = 0;
  bool swapped = false;  // data order swapped (X plotted up, Y across)
  int linear_term_mode = 1;  // 0: + A, 1: + A + B*X
  std::string error_baseline_text = "15％";
  double error_baseline = 0.15;
  CivilDate date;
};

struct FunctionReport {
  std::string text;
  // Slots 1..28: the fit of form i and its text block (slot 0 unused).
  std::array<OneVariableFit, kReportedFormCount + 1> fits{};
  std::array<std::string, kReportedFormCount + 1> blocks{};
  // ranking[1..28]: the form indices in the order of the ranked list.
  std::array<int, kReportedFormCount + 1> ranking{};
  bool stopped = false;  // the caller's stop ended the report (text empty)
};

// The column line (without its line ends):
// "Ｙ代表第" + Y column + "列(" + Y axis name + ")、Ｘ代表第" + X column + "列("
// + X axis name + ")数据，每列 " + N + " 行数据。", names trimmed of blanks; in
// swapped order the two column numbers change places, the names do not.
std::string FunctionReportColumnLine(const FunctionReportInput& in);

// The formula line of form i: "Y = A + B*X" for i = 1, otherwise the base
// ("Y = A + B*X" in mode 1, "Y = A" in mode 0) + " + " + the form's formula
// text; "  (Err??)" appended when the fit failed.
std::string FunctionReportFormula(int i, int mode, bool fit_ok);

// The block of form i, four lines and an empty one, each ended by CR LF:
//   "第" + i as "#00" + "个函数：" + name + "  " + formula line
//   "A= " + P(A) + "；B= " + P(B) + "；C= " + F(C)
//   "D= " + P(D) + "；R= " + P(R) + "；S= " + F(S)
//   baseline text + "拟合概率 T= " + T*100 as "0.00######" + "％"
// with F = FormatRounded(v, 12) and P = F padded with blanks to 20
// characters. A fit that the exact check mended has the recomputation
// notice as a fifth line before the empty one.
std::string FunctionReportBlock(int i, int mode, const OneVariableFit& fit,
                                const std::string& error_baseline_text);

// The ranked order: keys(1..28) = R of each form, partners the form indices,
// sorted ascending by SortPairs; the result lists the partners of positions
// 28 down to 1 (so equal R come out in the reverse of where the sort leaves
// them). r[1..28] are the R values of forms 1..28, r[0] unused.
std::array<int, kReportedFormCount + 1> RankFormsByR(std::span<const double> r);

// Fits forms 1..28 as FitOneVariable(i, mode, N, Y, X, split = true, k) does
// (one OneVariableFitter for all of them) and builds the whole report: title
// line, empty line, column line, empty line, the 28 blocks in catalogue
// order, the ranking title, empty line, the 28 blocks by falling R, two
// explanation lines, empty line, the end line with the date as yyyy-mm-dd.
// Every line ends with CR LF. `control` hears of each fitted form (done =
// forms fitted, total = 28); its stop is polled before each form and ends
// the report with stopped set and no text.
FunctionReport BuildFunctionReport(const FunctionReportInput& in, const RunControl& control = {});

// The input of the report for the plotted data of a graph window (the plot
// must outlive the input: the values are viewed, not copied).
FunctionReportInput FunctionReportInputFor(const PlotData& plot, const AnalysisSelection& selection,
                                           bool swapped, int linear_term_mode, double error_baseline,
                                           const std::string& error_baseline_text, const CivilDate& date);

}  // namespace chengheng
