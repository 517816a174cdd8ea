/*
 * Small numeric chores behind the windows: the 10% step buttons, repeated addition, a paired
 * quicksort, correlation verdicts and the k% error-baseline list. Stepping reads the value's
 * general text to decide how many decimals to keep, then rounds the stepped value with
 * RoundHalfEven. StepText reaches the same steps through ToNumber and GeneralText. SortPairs
 * repeats every exchange on a second array. CorrelationVerdict maps the class from
 * CorrelationVerdictClass onto a fixed table of texts.
 */
#include "numeric/numeric_helpers.h"

#include <cmath>
#include <utility>

#include "numeric/number_text.h"
#include "numeric/numeric_error.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

double Step(double x, bool up) {
  if (x == 0) return up ? 0.001 : -0.001;
  // Moving away from zero multiplies by 1.1 and moving toward zero by 0.9: x = -2 stepped up gives
  // -1.8.
  const double y = ((x >= 0) == up) ? x * 1.1 : x * 0.9;
  if (!std::isfinite(y)) return x;
  const std::string g = GeneralText(x);
  const auto epos = g.find('E');
  // A value written with an exponent is returned without rounding.
  if (epos != std::string::npos && epos >= 1) return y;
  const std::string f = FormatByPattern(x, "0.0#############");
  const auto dot = f.find('.');
  const int k = dot == std::string::npos ? 0 : static_cast<int>(f.size() - dot - 1);
  // For x = 2 stepped up: the pattern gives "2.0", so k is 1 and 2.2 is rounded to 2 decimals.
  return RoundHalfEven(y, k + 1);
}

// (lo + hi) / 2 rounded half to even.
int MiddleIndex(int lo, int hi) {
  // Rounds half to even: 0 and 5 give 2, while 0 and 7 give 4 (3.5 goes to the even 4).
  const int sum = lo + hi;
  if (sum % 2 == 0) return sum / 2;
  const int below = (sum - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

}  // namespace

double StepUp(double x) { return Step(x, true); }

std::string StepText(std::string_view text, bool up) {
  const double v = ToNumber(text);
  return GeneralText(up ? StepUp(v) : StepDown(v));
}
double StepDown(double x) { return Step(x, false); }

double RepeatedSum(double x, int n) {
  double s = 0;
  // When n <= 0 the loop does not run and the result is 0.
  for (int i = 0; i < n; ++i) s += x;
  return std::isfinite(s) ? s : NumericErrorValue;
}

void SortPairs(std::span<double> keys, std::span<double> partner, int lo, int hi) {
  // The left part is sorted by recursion and the right part by this loop, through lo = i.
  while (lo < hi) {
    const double pivot = keys[static_cast<std::size_t>(MiddleIndex(lo, hi))];
    int i = lo;
    int j = hi;
    // The scans stop at keys not below, or not above, the pivot, so keys equal to the pivot are
    // exchanged too. Those exchanges fix where equal keys end up.
    for (;;) {
      while (keys[static_cast<std::size_t>(i)] < pivot && i < hi) ++i;
      while (pivot < keys[static_cast<std::size_t>(j)] && j > lo) --j;
      if (j < i) break;
      std::swap(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]);
      std::swap(partner[static_cast<std::size_t>(i)], partner[static_cast<std::size_t>(j)]);
      ++i;
      --j;
      // After the exchange and the step inwards, the indices may have crossed, which ends the
      // partition.
      if (j < i) break;
    }
    if (lo < j) SortPairs(keys, partner, lo, j);
    lo = i;
  }
}

int CorrelationVerdictClass(double r_in) {
  // Rounding to 12 decimals makes 0.1 + 0.2 (0.30000000000000004) count as 0.3, class 1.
  const double r = RoundHalfEven(r_in, 12);
  // NaN and negative values give -1. Values above 1 fall through to the final -1.
  if (std::isnan(r) || r < 0) return -1;
  if (r == 0) return 0;
  if (r <= 0.3) return 1;
  if (r <= 0.5) return 2;
  if (r <= 0.8) return 3;
  if (r < 1) return 4;
  if (r == 1) return 5;
  return -1;
}

std::string CorrelationVerdict(double r) {
  static const char* const kVerdicts[] = {"完全不相关 R＝0", "微弱相关 0＜R≤0.3", "低度相关 0.3＜R≤0.5",
                                          "中度相关 0.5＜R≤0.8", "高度相关 0.8＜R＜1", "完全相关 R＝1"};
  const int verdict_class = CorrelationVerdictClass(r);
  // The class indexes the table directly, so the table's order must match classes 0 to 5.
  return verdict_class < 0 ? "------相关系数异常" : kVerdicts[verdict_class];
}

ErrorBaselineChoice ErrorBaselineFromEntry(std::string_view entry) {
  ErrorBaselineChoice c;
  // Clears the default "15％" so that the text comes only from the entry.
  c.text.clear();
  for (char ch : entry) {
    if (ch != ' ') c.text.push_back(ch);
  }
  c.baseline = ToNumber(c.text) / 100;
  return c;
}

const std::vector<std::string>& ErrorBaselineEntries() {
  static const std::vector<std::string> entries = [] {
    const char* numbers[] = {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9",
                             "1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "2.0", "2.5", "3.0", "3.5",
                             "4.0", "4.5", "5.0", "5.5", "6.0", "6.5", "7.0", "7.5", "8.0", "8.5",
                             "9.0", "9.5", "10",  "11",  "12",  "13",  "14",  "15",  "16",  "17",
                             "18",  "19",  "20",  "25",  "30",  "35",  "40",  "45",  "50",  "55",
                             "60",  "70",  "80",  "90",  "100", "120", "150", "200"};
    std::vector<std::string> v;
    // Each entry is a blank, the number, a blank and a full-width percent sign.
    // kDefaultErrorBaselineEntry (37) depends on this order, because " 15 ％" is the 38th entry.
    for (const char* n : numbers) v.push_back(std::string(" ") + n + " ％");
    return v;
  }();
  return entries;
}

}  // namespace chengheng
