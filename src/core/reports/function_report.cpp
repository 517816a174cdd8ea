/*
 * Builds the text of the function-by-function report. Each catalogue form 1..28 is fitted through
 * one shared OneVariableFitter, and each fit is turned into a text block that is stored in the
 * report. The stored blocks are then concatenated twice: once in catalogue order, and again in the
 * order RankFormsByR derives from each fit's R. FunctionReportInputFor gathers the input from a
 * graph window's plotted data.
 */
#include "reports/function_report.h"

#include <string_view>

#include "fitting/function_catalogue.h"
#include "numeric/display_width.h"
#include "numeric/numeric_helpers.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

// F gives the unpadded rounded text used for the last figure on a line. P pads that text to 20
// code points so that the following "；" lines up from block to block.
std::string F(double v) { return FormatRounded(v, 12); }
std::string P(double v) { return PadRightChars(FormatRounded(v, 12), 20); }

}  // namespace

std::string FunctionReportColumnLine(const FunctionReportInput& in) {
  // In swapped order only the column numbers trade places; the axis names are used as they stand,
  // because the axes already show them swapped.
  const int first = in.swapped ? in.x_column : in.y_column;
  const int second = in.swapped ? in.y_column : in.x_column;
  return "Ｙ代表第" + std::to_string(first) + "列(" + TrimBlanks(in.y_axis_name) + ")、" + "Ｘ代表第" +
         std::to_string(second) + "列(" + TrimBlanks(in.x_axis_name) + ")数据，" + "每列 " +
         std::to_string(in.point_count) + " 行数据。";
}

std::string FunctionReportFormula(int i, int mode, bool fit_ok) {
  std::string line;
  // Form 1 is the straight line itself, so it gets no extra term whatever the mode is.
  if (i == 1) {
    line = "Y = A + B*X";
  } else {
    line = mode == 1 ? "Y = A + B*X" : "Y = A";
    // The catalogue is indexed directly by i, so i must be a valid catalogue index; this function
    // does not check it.
    line += " + " + FunctionCatalogue()[static_cast<std::size_t>(i)].FormulaText;
  }
  if (!fit_ok) line += "  (Err\?\?)";
  return line;
}

std::string FunctionReportBlock(int i, int mode, const OneVariableFit& fit,
                                const std::string& error_baseline_text) {
  const auto& entry = FunctionCatalogue()[static_cast<std::size_t>(i)];
  const FitParameters& p = fit.params;
  const FitQuality& q = fit.quality;
  std::string b;
  b += "第" + FormatByPattern(i, "#00") + "个函数：" + entry.FunctionName + "  " +
       FunctionReportFormula(i, mode, fit.ok);
  b += kCrLf;
  b += "A= " + P(p.A) + "；" + "B= " + P(p.B) + "；" + "C= " + F(p.C);
  b += kCrLf;
  b += "D= " + P(p.D) + "；" + "R= " + P(q.R) + "；" + "S= " + F(q.S);
  b += kCrLf;
  // T is shown as a percentage with two to eight decimals; for example, T = 0.8734 gives "87.34％".
  b += error_baseline_text + "拟合概率 T= " + FormatByPattern(q.T * 100, "0.00######") + "％";
  b += kCrLf;
  if (fit.mended) {
    b += kFitRecomputedNotice;
    b += kCrLf;
  }
  // This empty line separates one block from the next in both listings.
  b += kCrLf;
  return b;
}

// Example: with R = 0.5, 0.9, 0.7 for forms 1..3, the ascending sort leaves the partners as 1, 3,
// 2. Reading them back from the last position gives the order 2, 3, 1.
std::array<int, kReportedFormCount + 1> RankFormsByR(std::span<const double> r) {
  std::array<double, kReportedFormCount + 1> keys{};
  std::array<double, kReportedFormCount + 1> partner{};
  for (int i = 1; i <= kReportedFormCount; ++i) {
    keys[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)];
    // The form index is held as a double so that it travels with its key through SortPairs; it is
    // cast back to int when read.
    partner[static_cast<std::size_t>(i)] = i;
  }
  SortPairs(keys, partner, 1, kReportedFormCount);
  std::array<int, kReportedFormCount + 1> order{};
  // pos walks down the sorted positions while k fills the ranking from slot 1 upward.
  for (int pos = kReportedFormCount, k = 1; pos >= 1; --pos, ++k) {
    order[static_cast<std::size_t>(k)] = static_cast<int>(partner[static_cast<std::size_t>(pos)]);
  }
  return order;
}

FunctionReport BuildFunctionReport(const FunctionReportInput& in, const RunControl& control) {
  FunctionReport rep;
  std::string& t = rep.text;
  t = "      按函数逐项进行一元相关分析    ----   ";
  t += kCrLf;
  t += kCrLf;
  t += FunctionReportColumnLine(in);
  t += kCrLf;
  t += kCrLf;

  // One fitter for all forms: the term columns and the spread of Y are
  // computed once, the figures are FitOneVariable's.
  OneVariableFitter fitter(in.linear_term_mode, in.point_count, in.y, in.x, true, in.error_baseline);
  std::array<double, kReportedFormCount + 1> r{};
  for (int i = 1; i <= kReportedFormCount; ++i) {
    // The stop is polled before each form. Stopping discards everything built so far, including
    // the text and the fits, and returns an empty report flagged as stopped.
    if (control.StopRequested()) {
      rep = FunctionReport{};
      rep.stopped = true;
      return rep;
    }
    const auto s = static_cast<std::size_t>(i);
    rep.fits[s] = fitter.Fit(i);
    // Progress is reported only after form i has been fitted, so done counts finished forms.
    control.Report(i, kReportedFormCount);
    r[s] = rep.fits[s].quality.R;
    // The block is kept so that the ranked listing can reuse the same text without formatting it
    // again.
    rep.blocks[s] = FunctionReportBlock(i, in.linear_term_mode, rep.fits[s], in.error_baseline_text);
    t += rep.blocks[s];
  }

  t += "********** 按相关系数(R)由大到小排列数据后，显示如下：**********";
  t += kCrLf;
  t += kCrLf;
  rep.ranking = RankFormsByR(r);
  for (int k = 1; k <= kReportedFormCount; ++k) {
    t += rep.blocks[static_cast<std::size_t>(rep.ranking[static_cast<std::size_t>(k)])];
  }

  t += "说明：Ｒ表示拟合相关系数，一般> 0.8 为高度相关，接近 1 时最优。";
  t += kCrLf;
  t += "　　　Ｓ表示拟合标准差，越小越好，须联系数据的平均值对比分析。";
  t += kCrLf;
  t += kCrLf;
  t += "　　　----------------  End  ----------------  " + FormatByPattern(in.date, "yyyy-mm-dd");
  t += kCrLf;
  return rep;
}

// The y and x spans view the plot's arrays, so the plot must outlive the returned input.
FunctionReportInput FunctionReportInputFor(const PlotData& plot, const AnalysisSelection& selection,
                                           bool swapped, int linear_term_mode, double error_baseline,
                                           const std::string& error_baseline_text, const CivilDate& date) {
  FunctionReportInput in;
  in.point_count = plot.PointCount;
  in.y = plot.YValues;
  in.x = plot.XValues;
  in.y_axis_name = plot.YAxisName;
  in.x_axis_name = plot.XAxisName;
  in.y_column = selection.YColumn;
  in.x_column = selection.XColumn;
  in.swapped = swapped;
  in.linear_term_mode = linear_term_mode;
  in.error_baseline = error_baseline;
  in.error_baseline_text = error_baseline_text;
  in.date = date;
  return in;
}

}  // namespace chengheng
