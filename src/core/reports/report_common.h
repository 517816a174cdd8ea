#pragma once

#include <string>
#include <string_view>

namespace chengheng {

// Line end inside the program's texts.
inline constexpr std::string_view kCrLf = "\r\n";

// text followed by blanks up to `width` characters (code points); a text of
// that many characters or more is returned unchanged.
std::string PadRightChars(std::string_view text, int width);

// The computing-time label of the analysis windows: "算时：" + the elapsed
// time in days times 100000 (not 86400) in the pattern "0.000".
std::string ElapsedTimeText(double elapsed_days);

}  // namespace chengheng
