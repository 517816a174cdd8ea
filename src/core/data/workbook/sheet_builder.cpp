/*
 * Holds the cell rules shared by the sheet readers: ISO dates become serial day numbers, number
 * texts become the shortest round-tripping text, error codes become their texts, and a sheet
 * choice is matched against names. SheetBuilder writes each cell inside the loaded block into the
 * table, grows the table's extent for cells anywhere, and counts the bytes it stores against a
 * bound. A reader calls Put, PutBlock and Merge while parsing, then Finish once, which copies each
 * merged range's top-left value into the range's empty cells; Reset discards everything gathered
 * so far.
 */
#include "data/workbook/sheet_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "data/read_notes.h"

namespace chengheng {
namespace {

// Empty text counts as blank too, since find_first_not_of then finds nothing.
bool IsBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Reads digits [i, i+count) of text as a number; false when one is not a digit.
bool Digits(std::string_view text, std::size_t i, std::size_t count, int& value) {
  // The bounds check comes first, so callers may test digits before testing the text's length.
  if (i + count > text.size()) return false;
  value = 0;
  for (std::size_t k = i; k < i + count; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  return true;
}

// Whether a number's text is already what ShortestNumberText makes of its
// value, so that the conversion there and back can be skipped (the usual
// case: writers write numbers in this form). That is a plain decimal without
// superfluous zeros ("0.5", "-12", "417.289858") of at most 15 significant
// digits — such a decimal is the shortest text of the double it reads as —
// no longer than the same digits in exponent form would be.
bool IsShortestForm(std::string_view text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t int_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t int_end = i;
  // Rejects texts with no integer digits (".5", "-") and leading zeros ("012"); these go through
  // the full conversion instead.
  if (int_end == int_start || (text[int_start] == '0' && int_end - int_start > 1)) return false;
  std::size_t frac_start = int_end;
  std::size_t frac_end = int_end;
  if (i < text.size()) {
    if (text[i] != '.') return false;
    frac_start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    frac_end = i;
    // A fraction must be non-empty and must not end in zero: "1." and "1.50" fail.
    if (i != text.size() || frac_end == frac_start || text[frac_end - 1] == '0') return false;
  }
  // The significant digits and the decimal exponent of the first of them.
  std::size_t first = int_start;
  // The power of ten of the first integer digit: "417.28" has 3 integer digits, so the exponent is
  // 2.
  long exponent = static_cast<long>(int_end - int_start) - 1;
  if (text[int_start] == '0') {
    first = frac_start;
    while (first < frac_end && text[first] == '0') ++first;
    if (first == frac_end) return frac_end == frac_start;  // "0" and "-0"
    // For "0.005" the first significant digit is two places after the first fractional one, giving
    // exponent -3.
    exponent = -static_cast<long>(first - frac_start) - 1;
  }
  std::size_t last = frac_end > frac_start ? frac_end : int_end;  // one past the last significant digit
  // Trailing zeros of an integer are not significant: "1200" has 2 digits.
  if (frac_end == frac_start) {
    while (last > first + 1 && text[last - 1] == '0') --last;
  }
  // One is subtracted when the point lies between the first and last digit: "417.289858" spans 10
  // characters but has 9 digits.
  const std::size_t digits = last - first - (first < int_end && last > int_end ? 1 : 0);
  if (digits > 15) return false;
  const long magnitude = exponent < 0 ? -exponent : exponent;
  // Sign, digits, a point when there is more than one digit, 'e' with its sign, and two or three
  // exponent digits. For "1200": 0+2+1+2+2 = 7, and 4 ≤ 7, so the text is kept as it stands.
  const std::size_t exponent_form = int_start + digits + (digits > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
  return text.size() <= exponent_form;
}

}  // namespace

double SerialDay(int year, int month, int day, int hour, int minute, double second) {
  // Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
  const auto days = [](long y, long m, long d) {
    // Counts years from March so that a leap day falls at a year's end. A 400-year era holds
    // 146097 days, and 719468 moves the origin to 1970-01-01.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  // Example: 1900-03-01 gives 2 + 31 + 28 = 61 days after 1899-12-30.
  return static_cast<double>(days(year, month, day) - days(1899, 12, 30)) +
         (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

bool SerialDayOfIsoText(std::string_view text, double& serial) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || mo < 1 || mo > 12 || d < 1 || d > 31) {
    return false;
  }
  if (text.size() > 10) {
    // The hour and minute are required, and the seconds are read only after a third colon.
    if ((text[10] != 'T' && text[10] != ' ') || !Digits(text, 11, 2, h) || text.size() < 16 || text[13] != ':' ||
        !Digits(text, 14, 2, mi)) {
      return false;
    }
    if (text.size() > 16 && text[16] == ':') {
      const char* first = text.data() + 17;
      const char* last = text.data() + text.size();
      const auto res = std::from_chars(first, last, s);
      if (res.ec != std::errc() || res.ptr == first) return false;
    }
  }
  serial = SerialDay(y, mo, d, h, mi, s);
  return true;
}

std::string NumberCellText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::string();
  // Trims the blanks at both ends before any test.
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (IsShortestForm(text)) return std::string(text);
  // from_chars also takes "inf" and "nan", which are no numbers of a file.
  double x = 0;
  const char c = text.front();
  // Rules out "inf", "nan" and a leading '+', which from_chars would otherwise accept or which are
  // not the file's plain form.
  const bool plain = (c >= '0' && c <= '9') || c == '-' || c == '.';
  const auto res = std::from_chars(text.data(), text.data() + text.size(), x);
  // The whole text must parse and must be finite: "12 cm", or a value out of range (which sets
  // ec), is kept as text.
  if (plain && res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(x)) {
    return ShortestNumberText(x);
  }
  return std::string(text);
}

const char* ErrorCellText(int code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#ERR!";
  }
}

SheetChoice::SheetChoice(std::string_view choice) : text(choice) {
  // At most six digits keeps atoi within int. A choice of "0" gives 0, which ByNumber never
  // matches.
  if (!choice.empty() && choice.size() <= 6 && choice.find_first_not_of("0123456789") == std::string_view::npos) {
    number = std::atoi(std::string(choice).c_str());
  }
}

int SheetChoice::Pick(const std::vector<std::string>& names) const {
  int by_number = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A match by name wins even over a numbered match earlier in the list: with names {"x","2"}
    // and choice "2", index 1 is picked.
    if (ByName(names[i])) return static_cast<int>(i);
    if (by_number < 0 && ByNumber(i)) by_number = static_cast<int>(i);
  }
  return by_number;
}

std::string NoSuchSheet(std::string_view choice, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : "、") + ("“" + ShownText(n) + "”");
  return "工作簿中没有工作表“" + ShownText(choice) + "”（工作表有 " + list + "；也可以用序号 1 到 " +
         std::to_string(names.size()) + " 选择）";
}

void SheetBuilder::Extend(long row, long col) {
  if (row < 0 || col < 0) return;
  // The extent only grows, and it is capped at 2^30 so that the cast to int holds.
  table_.rows = static_cast<int>(std::max<long>(table_.rows, std::min<long>(row + 1, 1L << 30)));
  table_.columns = static_cast<int>(std::max<long>(table_.columns, std::min<long>(col + 1, 1L << 30)));
}

void SheetBuilder::Put(long row, long col, std::string_view text) {
  // Blank or negative cells return before Extend, so they never widen the table.
  if (row < 0 || col < 0 || IsBlankText(text)) return;
  Extend(row, col);
  if (InBlock(row, col)) {
    if (text.size() > kMaxCellText) {
      std::size_t end = kMaxCellText;
      while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
      text = text.substr(0, end);
    }
    // The bytes are counted before the check, so the text that crosses the bound is dropped along
    // with all later texts.
    stored_ += text.size();
    if (TooLarge()) return;
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    // The table's cells count from 1.
    table_.cells.Set(static_cast<int>(row) + 1, static_cast<int>(col) + 1, std::move(out));
  }
}

void SheetBuilder::PutNumber(long row, long col, double value) {
  // Outside the block only the extent counts, so the number is never converted.
  if (!InBlock(row, col)) {
    Extend(row, col);
    return;
  }
  Put(row, col, ShortestNumberText(value));
}

void SheetBuilder::PutNumberText(long row, long col, std::string_view text) {
  if (!InBlock(row, col)) {
    if (!IsBlankText(text)) Extend(row, col);
    return;
  }
  Put(row, col, NumberCellText(text));
}

void SheetBuilder::PutBlock(long row, long col, long rows, long cols, std::string_view text) {
  if (row < 0 || col < 0 || rows <= 0 || cols <= 0 || IsBlankText(text)) return;
  // Both loops stop at the block's edge, so a repeat count of 2^24 costs only the block's cells.
  for (long r = row; r < std::min<long>(row + rows, kSheetRowsLoaded); ++r) {
    for (long c = col; c < std::min<long>(col + cols, kSheetColumnsLoaded); ++c) Put(r, c, text);
  }
  Extend(std::min<long>(row + rows - 1, 1L << 30), std::min<long>(col + cols - 1, 1L << 30));
}

void SheetBuilder::Merge(long row1, long col1, long row2, long col2) {
  if (row1 < 0 || col1 < 0 || row2 < row1 || col2 < col1) return;
  // A range starting outside the block is dropped; a far corner past the block is clipped in
  // Finish.
  if (row1 >= kSheetRowsLoaded || col1 >= kSheetColumnsLoaded) return;
  merges_.push_back({row1, col1, row2, col2});
}

void SheetBuilder::Reset() {
  // Replaces the whole table, extent and names included.
  table_ = SheetTable{};
  merges_.clear();
  stored_ = 0;
}

std::string SheetBuilder::Get(long row, long col) const {
  return InBlock(row, col) ? table_.cells.Raw(static_cast<int>(row) + 1, static_cast<int>(col) + 1) : std::string();
}

void SheetBuilder::Finish() {
  // The merged ranges of a sound sheet do not overlap, so together they
  // cover the block at most once; a file whose ranges cover more is not
  // followed further.
  long budget = static_cast<long>(kSheetRowsLoaded) * kSheetColumnsLoaded;
  for (const Range& m : merges_) {
    const std::string text = Get(m.row1, m.col1);
    // A range whose top-left cell is empty has nothing to spread.
    if (text.empty()) continue;
    for (long r = m.row1; r <= std::min<long>(m.row2, kSheetRowsLoaded - 1); ++r) {
      for (long c = m.col1; c <= std::min<long>(m.col2, kSheetColumnsLoaded - 1); ++c) {
        if (--budget < 0) return;
        // Only empty cells are filled, so a value already in a covered cell stays.
        if (Get(r, c).empty()) Put(r, c, text);
      }
    }
  }
}

}  // namespace chengheng
