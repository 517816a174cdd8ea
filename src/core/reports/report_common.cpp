/*
 * Shared text helpers for the reports: padding by code points, an aligned table for fixed-width
 * fonts, and the computing-time label.
 */
#include "reports/report_common.h"

#include <algorithm>

#include "numeric/display_width.h"
#include "numeric/number_text.h"

namespace chengheng {

std::string PadRightChars(std::string_view text, int width) {
  std::string out(text);
  // Padding counts code points rather than bytes; for example, "A=" padded to 5 gets three blanks.
  const int count = CharCount(text);
  if (count < width) out.append(static_cast<std::size_t>(width - count), ' ');
  return out;
}

std::string AlignedTable(const TextGrid& rows) {
  std::vector<int> widths;
  for (const auto& row : rows) {
    // Rows may differ in length, so the width list grows to the longest row.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  }
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      const int width = widths[c];
      out += c == 0 ? PadRightToWidth(row[c], width) : "  " + PadLeftToWidth(row[c], width);
    }
    while (out.ends_with(' ')) out.pop_back();
    out += kCrLf;
  }
  return out;
}

std::string ElapsedTimeText(double elapsed_days) {
  // For example, 0.00002 days gives "算时：2.000".
  return "算时：" + FormatByPattern(elapsed_days * 100000, "0.000");
}

}  // namespace chengheng
