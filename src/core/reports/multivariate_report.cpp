/*
 * Builds the multivariate report text line by line from a MultivariateReportInput.
 * MultivariateReportInputFor fills that input from the table, the column choices, the model and
 * the fit. Columns and coefficients are 1-based, with slot 0 unused or holding A, and column_map
 * gives the table column of each regressor j. Both the regressor list and the fitted formula are
 * wrapped by AppendWrapped at display width 72.
 */
#include "reports/multivariate_report.h"

#include "numeric/numeric_helpers.h"

#include "fitting/transform_catalogue.h"
#include "numeric/display_width.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

std::string G(double v) { return GeneralText(v); }

// For example, column 3 gives "X03".
std::string ColumnTag(int c) { return "X" + FormatByPattern(c, "00"); }

// "[" + transform name + "," + pre-treatment number + "]" of column c.
std::string Choices(const MultivariateReportInput& in, int c) {
  const auto s = static_cast<std::size_t>(c);
  // The pre-treatment number is written with the general number text, after the transform's name.
  return "[" + Transform(in.transforms[s]).TransformName + "," + G(in.pretreatments[s]) + "]";
}

// The transform's term with every X written as the column's tag.
std::string TermOf(int t, int c) {
  const std::string& term = Transform(t).TransformTerm;
  const std::string tag = ColumnTag(c);
  std::string out;
  // Replacing single bytes is enough here because bytes of multibyte UTF-8 characters are never
  // 'X'. For example, a term such as "Ln(X)" for column 3 would become "Ln(X03)".
  for (char ch : term) {
    if (ch == 'X') out += tag;
    else out += ch;
  }
  return out;
}

}  // namespace

void AppendWrapped(std::vector<std::string>& lines, const std::string& item,
                   const std::string& continuation, int width) {
  // lines must not be empty. The width test covers the current line plus the item, measured in
  // display width, so full-width characters count double. An item wider than width on its own
  // still goes alone onto a fresh line.
  if (DisplayWidth(lines.back() + item) > width) lines.push_back(continuation);
  lines.back() += item;
}

std::string BuildMultivariateReport(const MultivariateReportInput& in) {
  // Slot 0 of column_map is unused, so p is one less than its size; an empty map means no
  // regressors.
  const int p = in.column_map.empty() ? 0 : static_cast<int>(in.column_map.size()) - 1;
  const auto yc = static_cast<std::size_t>(in.y_column);
  const std::string y_name = TrimBlanks(in.column_names[yc]);

  // The title says non-linear when any transform index above 0 appears, in the Y column or in a
  // regressor.
  bool nonlinear = in.transforms[yc] > 0;
  for (int j = 1; j <= p; ++j) {
    if (in.transforms[static_cast<std::size_t>(in.column_map[static_cast<std::size_t>(j)])] > 0) nonlinear = true;
  }

  std::string t;
  auto line = [&](const std::string& s) {
    t += s;
    t += kCrLf;
  };
  line(std::string(nonlinear ? "　　非线性多元相关分析报告　　" : "　　多元线性相关分析报告　　") + "  　<澄衡>");
  line("");
  line("原始数据共：" + G(in.table_columns) + " 列 ；选定参与相关分析共：" + G(p + 1) + " 列；每列有：" +
       G(in.table_rows) + " 行数据。");
  line("选定第 " + G(in.y_column) + " 列(" + y_name + ")" + Choices(in, in.y_column) +
       "进行专题分析；共选定自变量：" + G(p) + " 列。");

  // The list starts with a full-width space, and each continuation line starts with one as well.
  std::vector<std::string> lines{"　"};
  for (int j = 1; j <= p; ++j) {
    const int c = in.column_map[static_cast<std::size_t>(j)];
    AppendWrapped(lines, ColumnTag(c) + "(" + in.column_names[static_cast<std::size_t>(c)] + ")" + Choices(in, c) + "； ",
                  "　");
  }
  for (const auto& l : lines) line(l);
  line("");

  line("相关分析拟合函数如下： ----- " + ColumnTag(in.y_column) + "(" + y_name + ")" + Choices(in, in.y_column));
  lines.assign(1, "Y = " + FormatRounded(in.coefficients[0], 12));
  for (int j = 1; j <= p; ++j) {
    const int c = in.column_map[static_cast<std::size_t>(j)];
    // Coefficient j belongs to regressor j, whose table column and transform come from
    // column_map[j].
    AppendWrapped(lines,
                  "　+　" + FormatRounded(in.coefficients[static_cast<std::size_t>(j)], 12) +
                      TermOf(in.transforms[static_cast<std::size_t>(c)], c),
                  "");
  }
  for (const auto& l : lines) line(l);
  line("");

  line("综合相关系数 R= " + G(in.R) + "    判定为 ：" + in.verdict);
  line("拟合标准差 S= " + G(in.S) + " ； Y原始平均值 = " + G(in.y_mean));
  line("多元回归" + in.error_baseline_text + "拟合概率 T= " + FormatByPattern(in.T * 100, "0.00######") + "％" +
       "  (此数越接近100％越好)");
  if (in.mended) line(std::string(kFitRecomputedNotice));
  line("");
  std::string tail;
  // The date line is indented by fifteen full-width spaces.
  for (int i = 0; i < 15; ++i) tail += "　";
  line(tail + FormatByPattern(in.date, "yyyy-mm-dd"));
  return t;
}

std::string CoefficientBoxText(int j, double value) { return j == 0 ? "A= " + G(value) : G(value); }

MultivariateReportInput MultivariateReportInputFor(const MultivariateTable& table, int y_column,
                                                   const ColumnChoices& choices, const MultivariateModel& model,
                                                   const MultivariateFitResult& fit,
                                                   const std::string& error_baseline_text, const CivilDate& date) {
  MultivariateReportInput in;
  in.table_rows = table.TableRows;
  in.table_columns = table.TableColumns;
  in.y_column = y_column;
  in.column_names = table.TableNames;
  // Both vectors are sized to TableColumns + 1, and slot 0 stays 0 to keep the 1-based indexing.
  in.transforms.assign(static_cast<std::size_t>(table.TableColumns) + 1, 0);
  in.pretreatments.assign(static_cast<std::size_t>(table.TableColumns) + 1, 0);
  for (int c = 1; c <= table.TableColumns; ++c) {
    in.transforms[static_cast<std::size_t>(c)] = choices[static_cast<std::size_t>(c)].transform;
    in.pretreatments[static_cast<std::size_t>(c)] = choices[static_cast<std::size_t>(c)].pretreatment;
  }
  in.column_map = model.ColumnMap;
  in.coefficients = fit.coefficients;
  in.R = fit.R;
  in.S = fit.S;
  in.T = fit.T;
  // The verdict is derived here from R, so the report and R always agree.
  in.verdict = CorrelationVerdict(fit.R);
  in.y_mean = fit.y_mean;
  in.mended = fit.mended;
  in.error_baseline_text = error_baseline_text;
  in.date = date;
  return in;
}

}  // namespace chengheng
