#include "data/text_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "data/grid_reading.h"
#include "data/read_notes.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

// The end of a field written in double quotes that opens at line[open]: the
// position just past its closing quote ("" inside standing for one quote),
// npos when the quote is never closed or when anything but blanks stands
// between the closing quote and the separator or the line's end. Such a
// field is then read as it stands, as it always was.
std::size_t QuotedFieldEnd(std::string_view line, std::size_t open, char separator) {
  std::size_t close = open + 1;
  for (;; close += 2) {
    close = line.find('"', close);
    if (close == std::string_view::npos) return close;
    if (close + 1 == line.size() || line[close + 1] != '"') break;
  }
  const std::size_t next = line.find_first_not_of(' ', close + 1);
  return next == std::string_view::npos || line[next] == separator ? close + 1 : std::string_view::npos;
}

// The fields of a line that may be written in double quotes: the name line's,
// and a row's label. Their text is taken from the line as it stands in the
// text (`raw`), before reading normalises it, so that a quoted name keeps
// what reading would otherwise change: a TAB, a full-width comma, a run of
// blanks. Reading turns no character into a double quote and no quote into
// anything else, so the n-th quote of the line as read is the n-th of the
// line as it stands.
class QuotedFields {
 public:
  // The first `count` fields of `line` (the line as read) may be quoted.
  QuotedFields(std::string_view line, std::string_view raw, std::size_t count)
      : line_(line), raw_(raw), count_(count) {
    texts_.reserve(count);  // never moved: the fields view them
  }

  std::size_t Count() const { return count_; }

  // When the field starting at `start` is written in quotes: its text (a
  // first field may have "*" before the quote, kept in front of the text)
  // and the position of the separator after it (npos at the line's end).
  // Fields are taken from left to right.
  bool Take(std::size_t start, char separator, std::string_view& field, std::size_t& next) {
    std::size_t open = line_.find_first_not_of(' ', start);
    if (open == std::string_view::npos) return false;
    const bool star = start == 0 && line_[open] == '*';
    if (star) open = line_.find_first_not_of(' ', open + 1);
    if (open == std::string_view::npos || line_[open] != '"') return false;
    const std::size_t end = QuotedFieldEnd(line_, open, separator);
    if (end == std::string_view::npos) return false;
    std::string text = Between(open, end - 1);
    if (star && !text.starts_with('*')) text.insert(0, "*");
    texts_.push_back(std::move(text));
    field = texts_.back();
    next = line_.find(separator, end);
    return true;
  }

 private:
  // The position in raw_ of the quote at line_[pos].
  std::size_t RawQuote(std::size_t pos) {
    ordinal_ += static_cast<std::size_t>(std::count(line_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                                    line_.begin() + static_cast<std::ptrdiff_t>(pos), '"'));
    counted_ = pos;
    while (raw_found_ <= ordinal_ && raw_at_ != std::string_view::npos) {
      raw_at_ = raw_.find('"', raw_found_ == 0 ? 0 : raw_at_ + 1);
      ++raw_found_;
    }
    return raw_at_;
  }

  // The text between the quotes at line_[open] and line_[close], as it
  // stands in raw_: line feeds removed (as reading removes them), "" read
  // as one quote.
  std::string Between(std::size_t open, std::size_t close) {
    const std::size_t raw_open = RawQuote(open);
    const std::size_t raw_close = RawQuote(close);
    std::string_view inside = line_.substr(open + 1, close - open - 1);
    if (raw_open != std::string_view::npos && raw_close != std::string_view::npos) {
      inside = raw_.substr(raw_open + 1, raw_close - raw_open - 1);
    }
    std::string kept;
    kept.reserve(inside.size());
    for (const char c : inside) {
      if (c != '\n') kept.push_back(c);
    }
    std::string text;
    text.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      text.push_back(kept[i]);
      if (kept[i] == '"') ++i;  // the second quote of a pair
    }
    return text;
  }

  std::string_view line_;
  std::string_view raw_;
  std::size_t count_;
  std::vector<std::string> texts_;  // the quoted fields' texts
  std::size_t counted_ = 0;        // quotes in line_ before counted_: ordinal_
  std::size_t ordinal_ = 0;
  std::size_t raw_found_ = 0;      // quotes of raw_ found so far, the last at raw_at_
  std::size_t raw_at_ = 0;
};

// The first `limit` fields of a line split at the separator, each with
// blanks removed at both ends (views into the line); the first fields that
// `quoted` allows are taken whole when written in quotes (views into it).
std::vector<std::string_view> SplitFields(std::string_view line, char separator, std::size_t limit,
                                          QuotedFields* quoted) {
  std::vector<std::string_view> fields;
  fields.reserve(std::min<std::size_t>(limit, 32));
  std::size_t start = 0;
  while (fields.size() < limit) {
    if (fields.size() < quoted->Count()) {
      std::string_view field;
      std::size_t next = 0;
      if (quoted->Take(start, separator, field, next)) {
        fields.push_back(field);
        if (next == std::string_view::npos) break;
        start = next + 1;
        continue;
      }
    }
    const std::size_t end = line.find(separator, start);
    std::string_view field = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) {
      field = {};
    } else {
      field = field.substr(first, field.find_last_not_of(' ') - first + 1);
    }
    fields.push_back(field);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return fields;
}

// Labels at least this long take their line's text over instead of a copy.
constexpr std::size_t kLabelTakenOver = 64 * 1024;

bool StartsWithNumberCharacter(std::string_view line) {
  return !line.empty() && std::string_view("0123456789.+-").find(line[0]) != std::string_view::npos;
}

// What a row of a text file left out, the fields read up to `f`: a label
// without any value, values after an empty field, values past the 24th
// (counted in `beyond`, whose first line it keeps).
void NoteLineLeftOut(const std::vector<std::string_view>& fields, std::size_t f, std::string_view label, int line_number,
                     const Workspace& ws, std::size_t r, ReadNotes& notes, ReadNote& beyond) {
  const int count = ws.RowValueCount[r];
  if (count == 0) {
    notes.notes.push_back(NoteAt(ReadNoteKind::kRowWithoutValues, line_number, 0, label));
  }
  if (count == ws.ColumnLimit) {
    if (f < fields.size() && !fields[f].empty() && beyond.count++ == 0) {
      beyond.row = line_number;
      beyond.column = static_cast<int>(f) + 1;
    }
    return;
  }
  for (std::size_t k = f + 1; k < fields.size(); ++k) {
    if (!fields[k].empty()) {
      notes.notes.push_back(NoteAt(ReadNoteKind::kValuesAfterGap, line_number, static_cast<int>(k) + 1));
      return;
    }
  }
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

void ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  if (from.size() == 1 && to.size() == 1) {  // one character for another: no search per match
    const std::size_t first = text.find(from[0]);
    if (first != std::string::npos) std::replace(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), from[0], to[0]);
    return;
  }
  std::size_t hit = text.find(from);
  if (hit == std::string::npos) return;
  if (to.size() > from.size()) {
    text = ReplaceAll(text, from, to);
    return;
  }
  // Matches are searched for in the part not yet read, and the output never
  // overtakes the input, so the text can be rewritten as it is read.
  char* const d = text.data();
  std::size_t write = hit;
  std::size_t read = hit;
  while (hit != std::string::npos) {
    std::memmove(d + write, d + read, hit - read);
    write += hit - read;
    std::memcpy(d + write, to.data(), to.size());
    write += to.size();
    read = hit + from.size();
    hit = text.find(from, read);
  }
  const std::size_t rest = text.size() - read;
  std::memmove(d + write, d + read, rest);
  text.resize(write + rest);
}

namespace {

// The blanks a run of n blanks (n >= 1) comes to after the steps that shorten
// runs: four to one, three to one, two to one, two to one, each a pass of
// matches that do not overlap.
std::size_t BlanksAfterSteps(std::size_t n) {
  n = n / 4 + n % 4;
  n = n / 3 + n % 3;
  n = n / 2 + n % 2;
  return n / 2 + n % 2;
}

// The ASCII character a full-width or other character of the steps after
// the blank runs becomes, given its bytes from s[i]; 0 for none, with
// `length` its number of bytes.
char StepCharacter(const std::string& s, std::size_t i, std::size_t& length) {
  const auto at = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  const unsigned char b0 = at(0);
  if (b0 == 0xC2 && at(1) == 0xB7) {  // U+00B7
    length = 2;
    return '.';
  }
  if (b0 == 0xE2 && at(1) == 0x80 && at(2) == 0x95) {  // U+2015
    length = 3;
    return '-';
  }
  if (b0 != 0xEF || at(1) != 0xBC) return 0;
  length = 3;
  const unsigned char b2 = at(2);  // U+FF00 + (b2 - 0x80)
  if (b2 >= 0x90 && b2 <= 0x99) return static_cast<char>('0' + (b2 - 0x90));
  switch (b2) {
    case 0x8B: return '+';
    case 0x8E: return '.';
    case 0x8C: return ',';
    case 0x83: return '#';
    case 0xA0: return '@';
    case 0x8A: return '*';
    case 0x86: return '&';
    case 0x8F: return '/';
    default: return 0;
  }
}

// The steps on one piece of text in place, all in one left-to-right pass
// that gives what the passes one after the other give: U+3000 becomes a
// blank first, so it joins the runs of blanks that the next steps shorten;
// the steps after them each turn one character of several bytes into one
// ASCII character, which no other step matches, and none of them touches a
// blank. (A file of one huge line goes through here once instead of some
// thirty times.)
void NormalizeInPlace(std::string& s) {
  // The bytes that may begin a step's match: a blank, and the first bytes
  // of U+3000, U+00B7, U+2015 and U+FF03..U+FF20. The rest is passed over a
  // run at a time.
  static constexpr auto kStarts = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {0x20, 0xE3, 0xC2, 0xE2, 0xEF}) t[c] = true;
    return t;
  }();
  const auto starts = [](unsigned char c) { return kStarts[c]; };
  std::size_t read = 0;
  std::size_t write = 0;
  const std::size_t n = s.size();
  while (read < n) {
    std::size_t end = read;
    while (end < n && !starts(static_cast<unsigned char>(s[end]))) ++end;
    if (end > read) {
      if (write != read) std::memmove(s.data() + write, s.data() + read, end - read);
      write += end - read;
      read = end;
      if (read == n) break;
    }
    const auto c = static_cast<unsigned char>(s[read]);
    const bool wide_blank = c == 0xE3 && read + 2 < n && s[read + 1] == '\x80' && s[read + 2] == '\x80';
    if (c == ' ' || wide_blank) {
      std::size_t run = 0;
      while (read < n) {
        if (s[read] == ' ') {
          read += 1;
        } else if (s[read] == '\xE3' && read + 2 < n && s[read + 1] == '\x80' && s[read + 2] == '\x80') {
          read += 3;
        } else {
          break;
        }
        ++run;
      }
      for (std::size_t k = BlanksAfterSteps(run); k > 0; --k) s[write++] = ' ';
      continue;
    }
    std::size_t length = 1;
    const char ascii = c >= 0x80 ? StepCharacter(s, read, length) : 0;
    if (ascii != 0) {
      s[write++] = ascii;
      read += length;
    } else {
      s[write++] = s[read++];
    }
  }
  s.resize(write);
}

}  // namespace

std::string NormalizeText(std::string_view text) {
  if (text <= std::string_view("\t")) return std::string();
  std::string s(text);
  NormalizeInPlace(s);
  return s;
}

std::string ReadDataText(std::string_view input, bool labels_always, std::string_view separator,
                         Workspace& ws, ReadNotes* notes) {
  if (notes != nullptr) *notes = ReadNotes{};
  // The text is taken line by line: every step of the reading (the
  // normalisation, TAB and separators to commas, CR LF to CR, LF removed, a
  // separator before the line end removed) keeps to a line, but for the
  // blanks trimmed at the very start and end of the whole text. So the
  // reading stops where the last row the table holds ends, and only one
  // line is ever copied.
  if (input <= std::string_view("\t")) return kNoFormattedData;
  std::string sep(separator);
  bool replace_sep = false;
  if (sep.empty() || sep == "\t" || static_cast<unsigned char>(sep[0]) < 0x20) {
    sep = ",";
  } else if (CharCount(sep) > 1) {
    replace_sep = true;
  }
  // A separator of one multi-byte character is split on as a whole; fields are
  // split on its first byte only when it is ASCII.
  const char sep_char = !replace_sep && sep.size() == 1 ? sep[0] : ',';
  const std::string line_sep = replace_sep ? std::string(",") : sep;
  // Names and labels may be written in double quotes, unless a quote is
  // the separator's own.
  const bool quotes = separator.find('"') == std::string_view::npos;

  int row = 0;
  std::string name_line;
  std::string_view name_raw;  // the name line as it stands in the text
  bool first_has_label = false;
  bool any_text = false;
  std::string line;
  std::size_t pos = 0;
  bool first_line = true;
  // With notes, the lines past the row limit are still looked at, only to
  // count the rows they would give.
  int line_number = 0;
  ReadNote beyond_rows = NoteAt(ReadNoteKind::kRowsBeyondLimit, 0, 0);
  ReadNote beyond_columns = NoteAt(ReadNoteKind::kColumnsBeyondLimit, 0, 0);
  while (pos < input.size() && (row < ws.RowLimit || notes != nullptr)) {
    ++line_number;
    std::size_t end = input.find('\r', pos);
    const bool last = end == std::string_view::npos;
    if (last) end = input.size();
    const std::string_view segment = input.substr(pos, end - pos);
    pos = end + 1;
    // Runs of empty lines cost nothing: the empty lines that follow are
    // counted and passed over at once.
    if (segment.empty() || segment == "\n") {
      first_line = false;
      while (pos < input.size()) {
        if (input[pos] == '\r') {
          pos += 1;
        } else if (input[pos] == '\n' && pos + 1 < input.size() && input[pos + 1] == '\r') {
          pos += 2;
        } else {
          break;
        }
        ++line_number;
      }
      continue;
    }
    line.assign(segment);
    NormalizeInPlace(line);
    ReplaceAllInPlace(line, "\t", ",");
    if (replace_sep) ReplaceAllInPlace(line, sep, ",");
    if (first_line) line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    first_line = false;
    if (last) {
      const std::size_t keep = line.find_last_not_of(' ');
      line.resize(keep == std::string::npos ? 0 : keep + 1);
    }
    if (line.find('\n') != std::string::npos) line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    if (line.ends_with(line_sep)) line.resize(line.size() - line_sep.size());
    if (!replace_sep && sep.size() > 1) ReplaceAllInPlace(line, sep, ",");
    if (line.empty()) continue;
    any_text = true;

    std::string_view view = line;
    const std::size_t first = view.find_first_not_of(' ');
    view.remove_prefix(first == std::string_view::npos ? view.size() : first);
    if (view.empty()) continue;
    if (view[0] == '*') {
      // The line is taken over rather than copied (it can be long).
      if (row == 0) {
        const std::size_t offset = static_cast<std::size_t>(view.data() - line.data());
        name_line.swap(line);
        name_line.erase(0, offset);
        name_raw = segment;
      }
      continue;
    }
    if (row == ws.RowLimit) {
      if (beyond_rows.count++ == 0) beyond_rows.row = line_number;
      continue;
    }
    const bool has_label = labels_always || !StartsWithNumberCharacter(view);
    ++row;
    if (row == 1) first_has_label = has_label;
    const auto r = static_cast<std::size_t>(row);
    if (!has_label) ws.RowLabels[r] = DefaultRowLabel(row);
    // With notes, one field more than is read tells whether values were left out.
    QuotedFields label(view, segment, has_label && quotes && view[0] == '"' ? 1 : 0);
    const std::vector<std::string_view> fields =
        SplitFields(view, sep_char, static_cast<std::size_t>(ws.ColumnLimit) + (notes != nullptr ? 2 : 1), &label);
    std::size_t f = 0;
    // A long label standing in the line takes the line's own text over once
    // the values have been read, rather than a copy of it: a label as long
    // as the file is then held once besides the text.
    std::size_t label_at = std::string::npos;
    std::size_t label_length = 0;
    if (has_label) {
      if (f < fields.size() && !fields[f].empty()) {
        const std::string_view label = fields[f];
        if (label.size() >= kLabelTakenOver && label.data() >= line.data() &&
            label.data() + label.size() <= line.data() + line.size()) {
          label_at = static_cast<std::size_t>(label.data() - line.data());
          label_length = label.size();
        } else {
          ws.RowLabels[r] = std::string(label);
        }
      }
      ++f;
    }
    for (int k = 1; f < fields.size() && k <= ws.ColumnLimit; ++k, ++f) {
      if (fields[f].empty()) break;
      ws.ValueMatrix(row, k) = ToNumber(fields[f]);
      NoteValueCell(notes, line_number, static_cast<int>(f) + 1, row, k, fields[f], ws.ValueMatrix(row, k));
      ws.RowValueCount[r] = k;
    }
    if (notes != nullptr) {
      const std::string_view label = label_at != std::string::npos ? std::string_view(line).substr(label_at, label_length)
                                                                   : std::string_view(ws.RowLabels[r]);
      NoteLineLeftOut(fields, f, has_label ? label : std::string_view(), line_number, ws, r, *notes, beyond_columns);
    }
    if (label_at != std::string::npos) {
      std::string& label = ws.RowLabels[r];
      label = std::move(line);
      label.erase(label_at + label_length);
      label.erase(0, label_at);
      line = std::string();
    }
  }
  if (notes != nullptr) {
    if (beyond_rows.count > 0) notes->notes.push_back(beyond_rows);
    if (beyond_columns.count > 0) notes->notes.push_back(beyond_columns);
  }
  if (!any_text) return kNoFormattedData;
  ws.RowCount = row;
  ws.ValidColumnCount = 0;
  ws.MaxColumnCount = 0;
  if (row > 0) {
    ws.ValidColumnCount = ws.RowValueCount[1];
    ws.MaxColumnCount = ws.RowValueCount[1];
    for (int i = 2; i <= row; ++i) {
      ws.ValidColumnCount = std::min(ws.ValidColumnCount, ws.RowValueCount[static_cast<std::size_t>(i)]);
      ws.MaxColumnCount = std::max(ws.MaxColumnCount, ws.RowValueCount[static_cast<std::size_t>(i)]);
    }
  }
  if (!name_line.empty()) {
    const std::size_t limit = static_cast<std::size_t>(ws.ColumnLimit) + 1;
    QuotedFields names(name_line, name_raw, quotes && name_line.find('"') != std::string::npos ? limit : 0);
    const std::vector<std::string_view> fields = SplitFields(name_line, sep_char, limit, &names);
    std::size_t f = 0;
    if (first_has_label) {
      if (f < fields.size() && !fields[f].empty()) {
        ws.ColumnNames[0] = std::string(fields[f]);
        if (!ws.ColumnNames[0].starts_with("*")) ws.ColumnNames[0].insert(0, "*");
      }
      ++f;
    }
    for (int k = 1; f < fields.size() && k <= ws.ColumnLimit; ++k, ++f) {
      if (!fields[f].empty()) ws.ColumnNames[static_cast<std::size_t>(k)] = std::string(fields[f]);
    }
  }
  ComputeWidths(ws);
  ws.TidyText.clear();
  return std::string();
}

namespace {

// Appends the text in double quotes, each quote inside doubled.
void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// True when a name or label is written in double quotes to read back as
// itself: it holds a comma (or a full-width one, which reading turns into a
// comma), a TAB or the separator (or the separator's full-width form), or it
// starts with a quote.
bool NeedsQuotes(std::string_view text, std::string_view separator) {
  // (Each sign looked for on its own: find_first_of looks up every
  // character of a long text in the set, one call at a time.)
  if (text.starts_with('"') || text.find(',') != std::string_view::npos || text.find('\t') != std::string_view::npos ||
      text.find("\uFF0C") != std::string_view::npos) {
    return true;
  }
  if (separator.empty()) return false;
  if (text.find(separator) != std::string_view::npos) return true;
  if (separator.size() == 1 && separator[0] > ' ' && separator[0] < 0x7F) {
    std::string full_width;
    AppendUtf8(full_width, static_cast<char32_t>(separator[0]) + 0xFEE0);
    return text.find(full_width) != std::string_view::npos;
  }
  return false;
}

// A name or label as written: its display width (counted no further than
// any column is wide) and whether it is quoted.
struct WrittenField {
  std::string_view text;
  bool quoted = false;
  int width = 0;
};

WrittenField Written(std::string_view text, std::string_view separator) {
  WrittenField f{TrimmedView(text)};
  f.quoted = NeedsQuotes(f.text, separator);
  f.width = DisplayWidthPast(f.text, 4 * kMaxAlignedWidth);
  if (f.quoted) f.width += 2 + static_cast<int>(std::count(f.text.begin(), f.text.end(), '"'));
  return f;
}

// Appends the field followed by blanks up to the display width.
void AppendPaddedRight(std::string& out, const WrittenField& field, int width) {
  if (field.quoted) {
    AppendQuoted(out, field.text);
  } else {
    out += field.text;
  }
  if (field.width < width) out.append(static_cast<std::size_t>(width - field.width), ' ');
}

// The width a quoted field sets for its column, at most kMaxAlignedWidth as
// for any other.
int AlignedWidth(const WrittenField& field) { return field.quoted ? std::min(field.width, kMaxAlignedWidth) : 0; }

// An upper estimate of the written size with the given column and label
// widths, so that the text is built without moving: a huge label is then
// held once, not twice. Every name and label is counted as if quoted.
std::size_t WrittenSizeEstimate(const Workspace& ws, const std::vector<int>& widths, int label_width,
                                bool with_labels, std::size_t join) {
  const auto quoted_size = [](std::string_view text) {
    return text.size() + 2 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
  };
  std::size_t row = 2;
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    row += join + static_cast<std::size_t>(std::max(widths[static_cast<std::size_t>(c)], 32));
  }
  std::size_t total = (static_cast<std::size_t>(ws.RowCount) + 1) * row;
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    total += quoted_size(ws.ColumnNames[static_cast<std::size_t>(c)]);
  }
  if (with_labels) {
    total += (static_cast<std::size_t>(ws.RowCount) + 1) * (static_cast<std::size_t>(label_width) + join + 3);
    for (int r = 1; r <= ws.RowCount; ++r) {
      total += quoted_size(ws.RowLabels[static_cast<std::size_t>(r)]);
    }
  }
  return total;
}

}  // namespace

std::string QuotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendQuoted(out, text);
  return out;
}

const std::string& WriteDataText(Workspace& ws, bool with_labels, std::string_view separator) {
  // Built in place in ws.TidyText, a field at a time: a label or name can be
  // long. A quoted name or label widens its column as far as the quotes
  // take, so that the columns stay aligned.
  const std::string join = " " + std::string(separator) + " ";
  std::vector<WrittenField> names(static_cast<std::size_t>(ws.MaxColumnCount) + 1);
  std::vector<int> widths(ws.ColumnWidths.begin(), ws.ColumnWidths.end());
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    const auto k = static_cast<std::size_t>(c);
    names[k] = Written(ws.ColumnNames[k], separator);
    widths[k] = std::max(widths[k], AlignedWidth(names[k]));
  }
  int label_width = ws.LabelWidth;
  // Each label looked at once (a label can be as long as its file).
  std::vector<WrittenField> labels(with_labels ? static_cast<std::size_t>(ws.RowCount) + 1 : 0);
  if (with_labels) {
    for (int r = 1; r <= ws.RowCount; ++r) {
      const auto k = static_cast<std::size_t>(r);
      labels[k] = Written(ws.RowLabels[k], separator);
      label_width = std::max(label_width, AlignedWidth(labels[k]));
    }
  }
  std::string& out = ws.TidyText;
  out.clear();
  out.reserve(WrittenSizeEstimate(ws, widths, label_width, with_labels, join.size()));
  if (with_labels) {
    AppendPaddedRight(out, WrittenField{"*ID", false, 3}, label_width);
    out += join;
  }
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    if (c > 1) out += join;
    AppendPaddedRight(out, names[static_cast<std::size_t>(c)], widths[static_cast<std::size_t>(c)]);
  }
  if (!out.starts_with("*")) out.insert(0, "*");
  out += "\r\n";
  for (int r = 1; r <= ws.RowCount; ++r) {
    if (with_labels) {
      AppendPaddedRight(out, labels[static_cast<std::size_t>(r)], label_width);
      out += join;
    }
    const int count = std::max(ws.RowValueCount[static_cast<std::size_t>(r)], 1);
    for (int j = 1; j <= count; ++j) {
      if (j > 1) out += join;
      out += PadLeftToWidth(StorableText(ws.ValueMatrix(r, j)), widths[static_cast<std::size_t>(j)]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace chengheng
