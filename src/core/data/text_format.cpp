#include "data/text_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/grid_reading.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

// The fields of a line (its final CR included) split at the separator and at
// the CR, each with blanks removed at both ends.
std::vector<std::string> SplitFields(std::string_view line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == separator || line[i] == '\r') {
      fields.push_back(TrimBlanks(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (start < line.size()) fields.push_back(TrimBlanks(line.substr(start)));
  return fields;
}

bool StartsWithNumberCharacter(std::string_view line) {
  return !line.empty() && std::string_view("0123456789.+-").find(line[0]) != std::string_view::npos;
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

std::string NormalizeText(std::string_view text) {
  if (text <= std::string_view("\t")) return std::string();
  static const std::pair<const char*, const char*> kSteps[] = {
      {"\u3000", " "}, {"    ", " "}, {"   ", " "}, {"  ", " "}, {"  ", " "},
      {"\u2015", "-"}, {"\uFF0B", "+"}, {"\u00B7", "."}, {"\uFF0E", "."}, {"\uFF0C", ","},
      {"\uFF03", "#"}, {"\uFF20", "@"}, {"\uFF0A", "*"}, {"\uFF06", "&"}, {"\uFF0F", "/"},
      {"\uFF10", "0"}, {"\uFF11", "1"}, {"\uFF12", "2"}, {"\uFF13", "3"}, {"\uFF14", "4"},
      {"\uFF15", "5"}, {"\uFF16", "6"}, {"\uFF17", "7"}, {"\uFF18", "8"}, {"\uFF19", "9"},
  };
  std::string s(text);
  for (const auto& [from, to] : kSteps) ReplaceAllInPlace(s, from, to);
  return s;
}

std::string ReadDataText(std::string_view input, bool labels_always, std::string_view separator,
                         Workspace& ws) {
  std::string text = NormalizeText(input);
  ReplaceAllInPlace(text, "\t", ",");
  std::string sep(separator);
  if (sep.empty() || sep == "\t" || static_cast<unsigned char>(sep[0]) < 0x20) {
    sep = ",";
  } else if (CharCount(sep) > 1) {
    ReplaceAllInPlace(text, sep, ",");
    sep = ",";
  }
  text = TrimBlanks(text) + "\r";
  ReplaceAllInPlace(text, "\r\n", "\r");
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  ReplaceAllInPlace(text, sep + "\r", "\r");
  for (int pass = 0; pass < 4; ++pass) ReplaceAllInPlace(text, "\r\r", "\r");
  if (text.empty() || text == "\r") return kNoFormattedData;

  // A separator of one multi-byte character is split on as a whole; fields are
  // split on its first byte only when it is ASCII.
  const char sep_char = sep.size() == 1 ? sep[0] : ',';
  if (sep.size() > 1) {
    ReplaceAllInPlace(text, sep, ",");
  }

  int row = 0;
  std::string name_line;
  bool first_has_label = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\r', pos);
    if (end == std::string::npos) end = text.size() - 1;
    std::string_view line(text.data() + pos, end - pos + 1);
    pos = end + 1;
    const std::size_t first = line.find_first_not_of(' ');
    line.remove_prefix(first == std::string_view::npos ? line.size() : first);
    if (line.empty()) continue;
    if (line[0] == '*') {
      if (row == 0) name_line = std::string(line);
      continue;
    }
    if (line.size() < 2) continue;
    const bool has_label = labels_always || !StartsWithNumberCharacter(line);
    ++row;
    if (row == 1) first_has_label = has_label;
    const auto r = static_cast<std::size_t>(row);
    if (!has_label) ws.RowLabels[r] = DefaultRowLabel(row);
    const std::vector<std::string> fields = SplitFields(line, sep_char);
    std::size_t f = 0;
    if (has_label) {
      if (f < fields.size() && !fields[f].empty()) ws.RowLabels[r] = fields[f];
      ++f;
    }
    for (int k = 1; f < fields.size() && k <= ws.ColumnLimit; ++k, ++f) {
      if (fields[f].empty()) break;
      ws.ValueMatrix(row, k) = ToNumber(fields[f]);
      ws.RowValueCount[r] = k;
    }
    if (row == ws.RowLimit) break;
  }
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
    const std::vector<std::string> fields = SplitFields(name_line, sep_char);
    std::size_t f = 0;
    if (first_has_label) {
      if (f < fields.size() && !fields[f].empty()) {
        ws.ColumnNames[0] = fields[f];
        if (!ws.ColumnNames[0].starts_with("*")) ws.ColumnNames[0].insert(0, "*");
      }
      ++f;
    }
    for (int k = 1; f < fields.size() && k <= ws.ColumnLimit; ++k, ++f) {
      if (!fields[f].empty()) ws.ColumnNames[static_cast<std::size_t>(k)] = fields[f];
    }
  }
  ComputeWidths(ws);
  ws.TidyText.clear();
  return std::string();
}

std::string WriteDataText(Workspace& ws, bool with_labels, std::string_view separator) {
  const std::string join = " " + std::string(separator) + " ";
  std::string out;
  std::string line;
  if (with_labels) line = PadRightToWidth("*ID", ws.LabelWidth) + join;
  for (int c = 1; c <= ws.MaxColumnCount; ++c) {
    if (c > 1) line += join;
    line += PadRightToWidth(TrimBlanks(ws.ColumnNames[static_cast<std::size_t>(c)]),
                            ws.ColumnWidths[static_cast<std::size_t>(c)]);
  }
  if (!line.starts_with("*")) line.insert(0, "*");
  out += line + "\r\n";
  for (int r = 1; r <= ws.RowCount; ++r) {
    line.clear();
    if (with_labels) {
      line = PadRightToWidth(TrimBlanks(ws.RowLabels[static_cast<std::size_t>(r)]), ws.LabelWidth) + join;
    }
    const int count = std::max(ws.RowValueCount[static_cast<std::size_t>(r)], 1);
    for (int j = 1; j <= count; ++j) {
      if (j > 1) line += join;
      line += PadLeftToWidth(StorableText(ws.ValueMatrix(r, j)), ws.ColumnWidths[static_cast<std::size_t>(j)]);
    }
    out += line + "\r\n";
  }
  ws.TidyText = out;
  return out;
}

}  // namespace chengheng
