#include "reports/report_common.h"

#include "numeric/display_width.h"
#include "numeric/number_text.h"

namespace chengheng {

std::string PadRightChars(std::string_view text, int width) {
  std::string out(text);
  const int count = CharCount(text);
  if (count < width) out.append(static_cast<std::size_t>(width - count), ' ');
  return out;
}

std::string ElapsedTimeText(double elapsed_days) {
  return "算时：" + FormatByPattern(elapsed_days * 100000, "0.000");
}

}  // namespace chengheng
