#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// The 10% steps of the graph windows' up and down buttons: x moves by a tenth
// of its magnitude (x = 0 gives 0.001 and -0.001), rounded half-to-even to
// one decimal more than x shows with "0.0#############" unless x is written
// with an exponent. When the step overflows, x is returned unchanged.
double StepUp(double x);
double StepDown(double x);

// The text of a box after a 10% step button: the number the text starts
// with, stepped up or down, in the general conversion.
std::string StepText(std::string_view text, bool up);

// 0 plus x, n times (n <= 0 gives 0); NumericErrorValue on overflow.
double RepeatedSum(double x, int n);

// Sorts keys(lo..hi) ascending by the program's quicksort and applies every
// exchange to partner too, so pairs stay together. The exchange pattern, and
// therefore where equal keys end, is part of the result.
void SortPairs(std::span<double> keys, std::span<double> partner, int lo, int hi);

// The verdict text for a correlation coefficient R, after rounding it to 12
// decimals: "完全不相关 R＝0" ... "完全相关 R＝1"; negative, above 1 or not a
// number gives "------相关系数异常".
std::string CorrelationVerdict(double r);

// The class of that verdict, from 0 (完全不相关 R＝0) through 1 微弱, 2 低度,
// 3 中度 and 4 高度 to 5 (完全相关 R＝1); -1 for 相关系数异常.
int CorrelationVerdictClass(double r);

// The k% error baseline from a list entry such as " 15 ％": the number divided
// by 100, and the entry with every blank removed (15％).
struct ErrorBaselineChoice {
  double baseline = 0.15;
  std::string text = "15％";
};
ErrorBaselineChoice ErrorBaselineFromEntry(std::string_view entry);

// The 58 entries of the k% lists, " 0.0 ％" to " 200 ％", and the position of
// " 15 ％", the main window's start choice.
const std::vector<std::string>& ErrorBaselineEntries();
inline constexpr int kDefaultErrorBaselineEntry = 37;

}  // namespace chengheng
