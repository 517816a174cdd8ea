#pragma once

#include <string>

namespace chengheng {

// The status line under the graph: "拟合标准差 S = " + S in the display
// pattern + " ； " + the k% text + "拟合概率 T = " + T x 100 in
// "0.00######" + "％"; for a fit the exact check mended, followed by a
// full-width space and the short recomputation notice.
std::string GraphStatusLine(double s, double t, const std::string& error_baseline_text,
                            const std::string& display_pattern, bool mended = false);

// The line printed below the plot: "相关系数 R = " + R in the display pattern
// + "   （ " + the verdict + " ）".
std::string GraphCorrelationLine(double r, const std::string& display_pattern);

// What a parameter box (A, B, C, D) shows of a fitted parameter: the value
// rounded to 10 decimals.
std::string ParameterBoxText(double value);

// The status line of the function-graph view.
std::string GraphFunctionModeStatus();

}  // namespace chengheng
