#include "data/text_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/grid_reading.h"
#include "data/read_notes.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

// The first `limit` fields of a line split at the separator, each with
// blanks removed at both ends (views into the line).
std::vector<std::string_view> SplitFields(std::string_view line, char separator, std::size_t limit) {
  std::vector<std::string_view> fields;
  fields.reserve(std::min<std::size_t>(limit, 32));
  std::size_t start = 0;
  while (fields.size() < limit) {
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

bool StartsWithNumberCharacter(std::string_view line) {
  return !line.empty() && std::string_view("0123456789.+-").find(line[0]) != std::string_view::npos;
}

// What a row of a text file left out, the fields read up to `f`: a label
// without any value, values after an empty field, values past the 24th
// (counted in `beyond`, whose first line it keeps).
void NoteLineLeftOut(const std::vector<std::string_view>& fields, std::size_t f, bool has_label, int line_number,
                     const Workspace& ws, std::size_t r, ReadNotes& notes, ReadNote& beyond) {
  const int count = ws.RowValueCount[r];
  if (count == 0) {
    notes.notes.push_back(NoteAt(ReadNoteKind::kRowWithoutValues, line_number, 0, has_label ? ws.RowLabels[r] : ""));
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

// The steps of NormalizeText, each a left-to-right pass.
constexpr std::pair<const char*, const char*> kNormalizeSteps[] = {
    {"\u3000", " "}, {"    ", " "}, {"   ", " "}, {"  ", " "}, {"  ", " "},
    {"\u2015", "-"}, {"\uFF0B", "+"}, {"\u00B7", "."}, {"\uFF0E", "."}, {"\uFF0C", ","},
    {"\uFF03", "#"}, {"\uFF20", "@"}, {"\uFF0A", "*"}, {"\uFF06", "&"}, {"\uFF0F", "/"},
    {"\uFF10", "0"}, {"\uFF11", "1"}, {"\uFF12", "2"}, {"\uFF13", "3"}, {"\uFF14", "4"},
    {"\uFF15", "5"}, {"\uFF16", "6"}, {"\uFF17", "7"}, {"\uFF18", "8"}, {"\uFF19", "9"},
};

// The steps on one piece of text in place. The steps after the blank runs
// all replace characters of several bytes, so a piece of plain ASCII skips
// them.
void NormalizeInPlace(std::string& s) {
  const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  for (const auto& [from, to] : kNormalizeSteps) {
    if (ascii && static_cast<unsigned char>(from[0]) >= 0x80) continue;
    ReplaceAllInPlace(s, from, to);
  }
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

  int row = 0;
  std::string name_line;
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
    // Runs of empty lines cost nothing.
    if (segment.empty() || segment == "\n") {
      first_line = false;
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
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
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
    const std::vector<std::string_view> fields =
        SplitFields(view, sep_char, static_cast<std::size_t>(ws.ColumnLimit) + (notes != nullptr ? 2 : 1));
    std::size_t f = 0;
    if (has_label) {
      if (f < fields.size() && !fields[f].empty()) ws.RowLabels[r] = std::string(fields[f]);
      ++f;
    }
    for (int k = 1; f < fields.size() && k <= ws.ColumnLimit; ++k, ++f) {
      if (fields[f].empty()) break;
      ws.ValueMatrix(row, k) = ToNumber(fields[f]);
      NoteValueCell(notes, line_number, static_cast<int>(f) + 1, row, k, fields[f], ws.ValueMatrix(row, k));
      ws.RowValueCount[r] = k;
    }
    if (notes != nullptr) NoteLineLeftOut(fields, f, has_label, line_number, ws, r, *notes, beyond_columns);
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
    const std::vector<std::string_view> fields =
        SplitFields(name_line, sep_char, static_cast<std::size_t>(ws.ColumnLimit) + 1);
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

// Appends text followed by blanks up to the display width.
void AppendPaddedRight(std::string& out, std::string_view text, int width) {
  out += text;
  const int w = DisplayWidth(text);
  if (w < width) out.append(static_cast<std::size_t>(width - w), ' ');
}

// An upper estimate of the written size, so that the text is built without
// moving: a huge label is then held once, not twice.
std::size_t WrittenSizeEstimate(const Workspace& ws, bool with_labels, std::size_t join) {
  std::size_t row = 2;
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    row += join + static_cast<std::size_t>(std::max(ws.ColumnWidths[static_cast<std::size_t>(c)], 32));
  }
  std::size_t total = (static_cast<std::size_t>(ws.RowCount) + 1) * row;
  for (int c = 1; c <= ws.MaxColumnCount; ++c) total += ws.ColumnNames[static_cast<std::size_t>(c)].size();
  if (with_labels) {
    total += (static_cast<std::size_t>(ws.RowCount) + 1) * (static_cast<std::size_t>(ws.LabelWidth) + join + 3);
    for (int r = 1; r <= ws.RowCount; ++r) total += ws.RowLabels[static_cast<std::size_t>(r)].size();
  }
  return total;
}

}  // namespace

const std::string& WriteDataText(Workspace& ws, bool with_labels, std::string_view separator) {
  // Built in place in ws.TidyText, a field at a time: a label or name can be
  // long.
  const std::string join = " " + std::string(separator) + " ";
  std::string& out = ws.TidyText;
  out.clear();
  out.reserve(WrittenSizeEstimate(ws, with_labels, join.size()));
  if (with_labels) {
    AppendPaddedRight(out, "*ID", ws.LabelWidth);
    out += join;
  }
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    if (c > 1) out += join;
    AppendPaddedRight(out, TrimmedView(ws.ColumnNames[static_cast<std::size_t>(c)]),
                      ws.ColumnWidths[static_cast<std::size_t>(c)]);
  }
  if (!out.starts_with("*")) out.insert(0, "*");
  out += "\r\n";
  for (int r = 1; r <= ws.RowCount; ++r) {
    if (with_labels) {
      AppendPaddedRight(out, TrimmedView(ws.RowLabels[static_cast<std::size_t>(r)]), ws.LabelWidth);
      out += join;
    }
    const int count = std::max(ws.RowValueCount[static_cast<std::size_t>(r)], 1);
    for (int j = 1; j <= count; ++j) {
      if (j > 1) out += join;
      out += PadLeftToWidth(StorableText(ws.ValueMatrix(r, j)), ws.ColumnWidths[static_cast<std::size_t>(j)]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace chengheng
