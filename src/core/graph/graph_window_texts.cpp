/*
 * Builds the fixed texts of the graph window: the S and T status line, the correlation line, a
 * parameter box's text and the status of the function view.
 */
#include "graph/graph_window_texts.h"

#include "numeric/number_text.h"
#include "numeric/numeric_helpers.h"
#include "reports/report_common.h"

namespace chengheng {

std::string GraphStatusLine(double s, double t, const std::string& error_baseline_text,
                            const std::string& display_pattern, bool mended) {
  // T is multiplied by 100 before formatting, so a T of 0.9512 is shown from 95.12, followed by
  // the full-width percent sign.
  std::string line = "拟合标准差 S = " + FormatByPattern(s, display_pattern) + " ； " + error_baseline_text +
                     "拟合概率 T = " + FormatByPattern(t * 100, "0.00######") + "％";
  if (mended) line += "　" + std::string(kShortRecomputedNotice);
  return line;
}

std::string GraphCorrelationLine(double r, const std::string& display_pattern) {
  return "相关系数 R = " + FormatByPattern(r, display_pattern) + "   （ " + CorrelationVerdict(r) + " ）";
}

std::string ParameterBoxText(double value) { return FormatRounded(value, 10); }

std::string GraphFunctionModeStatus() {
  return " 显示函数的图形，点击左上角的程序标题可修改图片的底色。 ";
}

}  // namespace chengheng
