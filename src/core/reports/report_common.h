#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// Line end inside the program's texts.
inline constexpr std::string_view kCrLf = "\r\n";

// The notices shown next to figures that the exact check recomputed
// because the prescribed arithmetic had lost them (solve_check.h): after a
// fit's figures, after a solution or a determinant, and the short form that
// fits the graph window's status line.
inline constexpr std::string_view kFitRecomputedNotice =
    "注：正规方程与行列式展开的舍入误差过大，以上数值已按精确算法重新计算。";
inline constexpr std::string_view kSolveRecomputedNotice =
    "注：行列式展开的舍入误差过大，以上数值已按精确算法重新计算。";
inline constexpr std::string_view kShortRecomputedNotice = "注：已按精确算法重新计算";

// text followed by blanks up to `width` characters (code points); a text of
// that many characters or more is returned unchanged.
std::string PadRightChars(std::string_view text, int width);

// A table of texts, rows of cells.
using TextGrid = std::vector<std::vector<std::string>>;

// The table as lines for a fixed-width Chinese font, each ended by CR LF:
// the first column padded on the right, the others on the left (figures
// line up on their last digit), each column as wide as its widest cell by
// display width, two blanks between columns.
std::string AlignedTable(const TextGrid& rows);

// The computing-time label of the analysis windows: "算时：" + the elapsed
// time in days times 100000 (not 86400) in the pattern "0.000".
std::string ElapsedTimeText(double elapsed_days);

}  // namespace chengheng
