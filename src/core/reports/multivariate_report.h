#pragma once

#include <string>
#include <vector>

#include "fitting/multivariate.h"
#include "numeric/matrix.h"
#include "numeric/number_text.h"

namespace chengheng {

// The report of the multivariate window after a successful run.
struct MultivariateReportInput {
  int table_rows = 0;
  int table_columns = 0;
  int y_column = 0;                       // the chosen Y column
  std::vector<std::string> column_names;  // 1..table_columns (0 unused)
  std::vector<int> transforms;            // transform index of each column, 1..table_columns
  std::vector<int> pretreatments;         // pre-treatment number of each column, 1..table_columns
  std::vector<int> column_map;            // 1..p: the table column of regressor j
  Vector coefficients;                    // 0..p: A, then B1..Bp
  double R = 0;
  double S = 0;
  double T = 0;
  std::string verdict;  // CorrelationVerdict(R)
  double y_mean = 0;    // mean of the transformed Y values
  bool mended = false;  // the exact check recomputed the coefficients
  std::string error_baseline_text = "15％";
  CivilDate date;
};

// What a coefficient box shows: "A= " + the general text of A for j = 0,
// the general text of Bj otherwise.
std::string CoefficientBoxText(int j, double value);

// Widest display width of a wrapped report line.
inline constexpr int kReportLineWidth = 72;

// The report, every line ended by CR LF:
//  1 title + "  　<澄衡>"; the title names a non-linear analysis when the Y
//    column or a regressor has a transform above 0
//  2 empty
//  3 "原始数据共：" cols " 列 ；选定参与相关分析共：" p+1 " 列；每列有：" rows " 行数据。"
//  4 "选定第 " Y " 列(" name ")[" transform "," pretreatment "]进行专题分析；共选定自变量：" p " 列。"
//  5 a full-width space, then "X" nn "(" name ")[" t "," c "]； " per regressor;
//    a line that would pass width 72 is ended first and the next one starts
//    with a full-width space again
//  6 empty
//  7 "相关分析拟合函数如下： ----- X" nn "(" Y name ")[" t "," c "]"
//  8 "Y = " A, then "　+　" Bj and the transform's term with X written X + nn,
//    under the same width rule, a continuation line starting with the item
//  9 empty
// 10 "综合相关系数 R= " R "    判定为 ：" verdict
// 11 "拟合标准差 S= " S " ； Y原始平均值 = " mean
// 12 "多元回归" baseline "拟合概率 T= " T*100 as "0.00######" "％  (此数越接近100％越好)"
//    and, when the exact check recomputed the coefficients, the notice
// 13 empty
// 14 fifteen full-width spaces + the date as yyyy-mm-dd
// Numbers by the general conversion, A and Bj by FormatRounded(v, 12), nn by
// "00".
std::string BuildMultivariateReport(const MultivariateReportInput& in);

// The report input of a successful run over the table with the Y column and
// the columns' choices.
MultivariateReportInput MultivariateReportInputFor(const MultivariateTable& table, int y_column,
                                                   const ColumnChoices& choices, const MultivariateModel& model,
                                                   const MultivariateFitResult& fit,
                                                   const std::string& error_baseline_text, const CivilDate& date);

// Appends `item` to the lines being built, first ending the current line
// when its display width plus the item's would pass `width`; a new line
// starts with `continuation`. lines is never empty.
void AppendWrapped(std::vector<std::string>& lines, const std::string& item,
                   const std::string& continuation, int width = kReportLineWidth);

}  // namespace chengheng
