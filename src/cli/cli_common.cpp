/*
 * Turns a subcommand's Args into its settings and its data. ParseCommonOptions reads the options
 * every command shares, RequireFile picks out FILE, and LoadWorkspace reads FILE into a Workspace
 * through the text reader or the sheet loader, printing what the read changed as warnings. Output
 * goes through Emit and, at the very end, FinishStandardOutput, which reports a write that failed.
 * The remaining parsers turn column numbers, ranges, assignments and combination groups into
 * values, and each bad piece raises a CliError with a usage or data status.
 */
#include "cli_common.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "data/clock.h"
#include "data/grid_reading.h"
#include "data/read_notes.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "fitting/transform_catalogue.h"
#include "reports/error_report.h"
#include "numeric/display_width.h"
#include "numeric/to_number.h"

namespace chengheng::cli {
namespace {

// Accepts digits with at most one point and at least one digit: "15", "0.5" and ".5" pass; "1e2",
// "-3", "." and "1.2.3" fail, because a second point falls to the else branch.
bool IsPlainNumber(const std::string& s) {
  if (s.empty()) return false;
  bool digit = false;
  bool point = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

CivilDate ParseDate(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char dash1 = 0, dash2 = 0;
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  const auto leap = [](int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; };
  const auto days_in = [&](int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
  };
  // The length of 10 and the all-digits-and-dashes check rule out signs and blanks that %d would
  // accept, so "2024-+1-05" fails. The month is checked before days_in indexes kDays with it.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d%c%2d%c%2d", &y, &dash1, &m, &dash2, &d) != 5 || dash1 != '-' ||
      dash2 != '-' || m < 1 || m > 12 || d < 1 || y < 1 ||
      !std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); })) {
    throw CliError(kUsageStatus, "--date must be YYYY-MM-DD, not \"" + s + "\"");
  }
  // Only real dates: 2024-02-30 is not one.
  if (d > days_in(y, m)) throw CliError(kUsageStatus, "--date: " + s + " is not a date");
  return CivilDate{y, m, d};
}

}  // namespace

CommonOptions ParseCommonOptions(const Args& a) {
  CommonOptions o;
  o.labels_always = !a.Flag("--no-label-rule");
  o.crlf = a.Flag("--crlf");
  // Today's date, unless --date replaces it below.
  o.date = Today();
  if (const auto k = a.Value("--k")) {
    if (!IsPlainNumber(*k)) throw CliError(kUsageStatus, "--k must be a percentage such as 15, 0.5 or 5.0");
    // --k 15 becomes 0.15 with the text "15％"; the text keeps what was typed, so "5.0" shows as
    // "5.0％".
    o.error_baseline = ToNumber(*k) / 100;
    o.error_baseline_text = *k + "％";
  }
  if (const auto d = a.Value("--date")) o.date = ParseDate(*d);
  if (const auto f = a.Value("--format")) {
    // An unknown name leaves format empty, which is the usage error below.
    o.format = FormatFromName(*f);
    if (!o.format) throw CliError(kUsageStatus, "--format must be text, csv, tsv, xlsx, ods or xls, not \"" + *f + "\"");
  }
  if (const auto sheet = a.Value("--sheet")) {
    if (sheet->empty()) throw CliError(kUsageStatus, "--sheet needs a sheet's name or number");
    o.sheet = *sheet;
  }
  o.strict = a.Flag("--strict");
  return o;
}

// Exactly one positional word is allowed: none, or a second one, is a usage error, and the message
// names the second word.
std::string RequireFile(const Args& a) {
  if (a.Positional().empty()) throw CliError(kUsageStatus, "missing FILE (use - for standard input)");
  if (a.Positional().size() > 1) throw CliError(kUsageStatus, "unexpected argument " + a.Positional()[1]);
  return a.Positional()[0];
}

namespace {

// The bytes of FILE: standard input and FIFOs to their end, a regular file
// as the program reads one; both at most 64 MB.
std::string ReadInputBytes(const std::string& file) {
  std::string bytes;
  std::string error;
  const bool ok = file == "-" || IsPipe(file) ? ReadPipeBytes(file, bytes, error) : ReadFileBytes(file, bytes, error);
  // The failure is a data error (status 1), prefixed with the path as given.
  if (!ok) throw CliError(kDataStatus, file + ": " + error);
  return bytes;
}

std::string ShownName(const std::string& file) { return file == "-" ? std::string("standard input") : file; }

}  // namespace

std::string ReadInput(const std::string& file) {
  const std::string bytes = ReadInputBytes(file);
  try {
    return TextFromBytes(bytes);
  } catch (const std::exception&) {  // memory exhausted
    throw CliError(kDataStatus, file + ": 读取文件时出错");
  }
}

void LoadWorkspace(const std::string& file, const CommonOptions& o, Workspace& ws, bool need_data) {
  // --format wins. Otherwise "-" is read as text and a named file goes by its name, so data.xlsx
  // is read as xlsx and data.txt as text.
  const TableFormat format = o.format.value_or(file == "-" ? TableFormat::kText : FormatForFileName(file));
  // --sheet with the text format is refused before any byte is read, so a mistaken option never
  // consumes standard input.
  if (format == TableFormat::kText && !o.sheet.empty()) {
    throw CliError(kUsageStatus, "--sheet needs a workbook (xlsx, ods or xls), and " + ShownName(file) +
                                     " is read as the text format");
  }
  std::vector<std::string> warnings;
  ReadNotes notes;
  std::string status;
  if (format == TableFormat::kText) {
    const std::string text = ReadInput(file);
    // The text reader fills the workspace in place, so the workspace is reset first.
    ResetWorkspace(ws);
    // status keeps the reader's message, which is used below when need_data finds no rows.
    status = ReadDataText(text, o.labels_always, ",", ws, &notes);
  } else {
    SheetTable table;
    std::string error;
    const std::string bytes = ReadInputBytes(file);
    if (!LoadSheet(bytes, format, o.sheet, table, error)) {
      // An empty first sheet: name those that hold data, and how to choose one.
      if (o.sheet.empty() && error.ends_with("中没有数据")) {
        const std::vector<std::string> with_data = SheetsWithData(bytes, format);
        std::string list;
        // Joins the quoted names with 、: sheets A and B give “A”、“B”.
        for (const std::string& n : with_data) list += (list.empty() ? "" : "、") + ("“" + ShownText(n) + "”");
        if (!list.empty()) error += "；有数据的工作表：" + list + "，可用 --sheet 名称或序号选择";
      }
      throw CliError(kDataStatus, ShownName(file) + ": " + error);
    }
    // The sheet is read as the grid is when it holds it, with the same
    // setting of the label rule as the text reader.
    ReadGrid(table.cells, o.labels_always, ws, &notes);
    // A sheet larger than the grid's limits is cut, and the message about the cut comes before the
    // read notes among the warnings.
    if (const std::string clipped = SheetClippingMessage(table); !clipped.empty()) warnings.push_back(clipped);
  }
  for (std::string& line : ReadNoteLines(notes)) warnings.push_back(std::move(line));
  // Every warning is printed before --strict can end the command, so the user sees what the read
  // changed.
  for (const std::string& w : warnings) std::cerr << "chengheng-cli: 警告: " << ShownName(file) << ": " << w << "\n";
  if (o.strict && !warnings.empty()) {
    throw CliError(kDataStatus, ShownName(file) + ": 读取改动了数据（见以上警告），--strict 不接受");
  }
  // This is checked only after the warnings. A sheet read leaves status empty, so it reports "no
  // data rows".
  if (need_data && (ws.RowCount < 1 || ws.ValidColumnCount < 1)) {
    throw CliError(kDataStatus, ShownName(file) + ": " + (status.empty() ? std::string("no data rows") : status));
  }
}

void Emit(const std::string& text, const CommonOptions& o) {
  // Written piece by piece, without a copy of the text: a table read from a
  // file near the size limit can be large.
  const std::string_view end = o.crlf ? "\r\n" : "\n";
  std::string_view rest = text;
  bool ends_with_end = false;
  // With --crlf the text goes out unchanged, whatever line ends it holds; only a missing final CR
  // LF is added.
  if (o.crlf) {
    std::fwrite(rest.data(), 1, rest.size(), stdout);
    ends_with_end = rest.ends_with(end);
  } else {
    // Each CR LF is written as LF, one stretch at a time: "a\r\nb\r\n" writes "a", LF, "b", LF and
    // leaves rest empty.
    for (std::size_t crlf = rest.find("\r\n"); crlf != std::string_view::npos; crlf = rest.find("\r\n")) {
      std::fwrite(rest.data(), 1, crlf, stdout);
      std::fputc('\n', stdout);
      rest.remove_prefix(crlf + 2);
    }
    std::fwrite(rest.data(), 1, rest.size(), stdout);
    // An empty rest means the text ended with a CR LF just written as LF, unless the text was
    // empty, which gets one line end. Otherwise rest must end in LF itself.
    ends_with_end = rest.empty() ? !text.empty() : rest.ends_with(end);
  }
  if (!ends_with_end) std::fwrite(end.data(), 1, end.size(), stdout);
}

// Drops each CR that directly precedes an LF, and a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
std::string ToLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string TrimBlanksOf(const std::string& text) { return TrimBlanks(text); }

// Looks at the folder the path would go in (the current folder for a bare name) to give the reason
// in the program's words.
CliError WriteFailure(const std::string& path, const std::string& error) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  const auto status = std::filesystem::status(folder, ec);
  std::string reason = error;
  // The checks go from a folder that is absent, to a path part that is not a folder, to a folder
  // that takes no new file; in any other case the system's text stays as the reason.
  if (!std::filesystem::exists(status)) {
    reason = "文件夹不存在";
  } else if (!std::filesystem::is_directory(status)) {
    reason = "路径中的 " + folder.string() + " 不是文件夹";
  } else if (error == std::strerror(ENOENT)) {
    // The folder exists but takes no new file (such as /proc).
    reason = "无法在此文件夹中写入文件（" + error + "）";
  }
  return CliError(kDataStatus, "写入失败：" + path + "：" + reason);
}

int FinishStandardOutput(int status) {
  // A write that failed on the way left its reason in errno, unless a later
  // call failed too; the flush's own failure sets it anew.
  const int earlier = errno;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good();
  int why = errno != 0 ? errno : earlier;
  if (!flushed && ::fcntl(STDOUT_FILENO, F_GETFD) < 0) why = EBADF;  // standard output was closed
  // Closing shows a failure the flush could not (a write-back to a full disk).
  const bool closed = std::fclose(stdout) == 0;
  // Read at once, before the output below can change errno.
  const int close_why = errno;
  if (flushed && closed) return status;
  // A flush failure is reported rather than a close failure, because it came first.
  const int reason = !flushed ? why : close_why;
  std::cerr << "chengheng-cli: 写入失败：" << (reason != 0 ? std::strerror(reason) : "标准输出无法写入") << "\n";
  // A command that already failed keeps its own status; a success becomes 1.
  return status == 0 ? kDataStatus : status;
}

CliError UnknownColumn(const std::string& option, int column, int valid_columns) {
  return CliError(kDataStatus, option + ": no column " + std::to_string(column) + " (the data has " +
                                   std::to_string(valid_columns) + " valid columns)");
}

Selection SelectColumns(const Args& a, const Workspace& ws, bool allow_x0) {
  const auto y = a.Value("--y");
  const auto x = a.Value("--x");
  // Both options are required, even when X 0 is allowed.
  if (!y || !x) throw CliError(kUsageStatus, "needs --y COL and --x COL");
  const int yc = ParseInt(*y, "--y");
  const int xc = ParseInt(*x, "--x");
  if (yc < 1 || yc > ws.ValidColumnCount) throw UnknownColumn("--y", yc, ws.ValidColumnCount);
  if (xc < (allow_x0 ? 0 : 1) || xc > ws.ValidColumnCount) {
    // X 0 where it is not allowed is a data error with the analysis's own message, not the
    // unknown-column one. Any other column outside 1..ValidColumnCount names the number of valid
    // columns.
    if (xc == 0) throw CliError(kDataStatus, kErrorAnalysisNeedsX);
    throw UnknownColumn("--x", xc, ws.ValidColumnCount);
  }
  Selection s;
  // X 0 chooses the frequency analysis and any other X the correlation analysis, through the name
  // passed.
  FillAnalysisSelection(ws, yc, xc, xc == 0 ? "一元频数分析" : "一元相关分析", s.selection);
  return s;
}

// Mode 1 unless --mode is given, and only 0 and 1 are accepted.
int ParseMode(const Args& a) {
  if (!a.Value("--mode")) return 1;
  const int m = ParseInt(*a.Value("--mode"), "--mode");
  if (m != 0 && m != 1) throw CliError(kUsageStatus, "--mode must be 0 or 1");
  return m;
}

// Splits at commas, then at the first dash: "1,2,5-8" gives 1, 2, 5, 6, 7, 8. An empty item, such
// as the one after a trailing comma, fails ParseInt. The numbers are not checked against the
// data's columns here.
std::vector<int> ParseColumnList(const std::string& text) {
  std::vector<int> out;
  std::size_t start = 0;
  // The <= lets the item after the last comma be read, empty or not.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
      out.push_back(ParseInt(item, "--use"));
    } else {
      const int from = ParseInt(item.substr(0, dash), "--use");
      const int to = ParseInt(item.substr(dash + 1), "--use");
      // A range must not run backwards and spans at most 101 columns: 1-101 passes, 1-102 fails.
      if (to < from || to - from > 100) throw CliError(kUsageStatus, "--use: bad range " + item);
      for (int c = from; c <= to; ++c) out.push_back(c);
    }
    start = comma + 1;
  }
  return out;
}

// Splits at the first '=': "3=10" gives {3, 10}, while "3=1=2" fails because "1=2" is not a whole
// number.
std::pair<int, int> ParseAssignment(const std::string& text, const std::string& option) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw CliError(kUsageStatus, option + " takes COL=NUMBER, not " + text);
  return {ParseInt(text.substr(0, eq), option), ParseInt(text.substr(eq + 1), option)};
}

CombinationTerm ParseTerm(const std::string& text, const Workspace& ws, const std::string& option) {
  CombinationTerm t;
  const auto colon = text.find(':');
  // Without a colon, substr(0, npos) takes the whole text and the transform is 0: "4" is column 4
  // untransformed, "4:12" is column 4 with transform 12.
  t.column = ParseInt(text.substr(0, colon), option);
  t.transform = colon == std::string::npos ? 0 : ParseInt(text.substr(colon + 1), option);
  if (t.column < 1 || t.column > ws.ValidColumnCount) throw UnknownColumn(option, t.column, ws.ValidColumnCount);
  if (t.transform < 0 || t.transform >= TransformCount) throw CliError(kUsageStatus, option + ": transforms are numbered 0..34");
  return t;
}

// Splits at each *, /, + and - in the order met, giving the terms and the operators between them,
// coded 1 to 4: "2:1*3/4" gives terms 2:1, 3 and 4, with op1 1 and op2 2.
CombinationGroup ParseGroup(const std::string& text, const Workspace& ws, const std::string& option) {
  CombinationGroup g;
  std::vector<std::string> terms;
  std::vector<int> ops;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    const int op = c == '*' ? 1 : c == '/' ? 2 : c == '+' ? 3 : c == '-' ? 4 : 0;
    if (op != 0 || i == text.size()) {
      terms.push_back(text.substr(start, i - start));
      if (op != 0) ops.push_back(op);
      start = i + 1;
    }
  }
  // Checked before any term is parsed, so the loop fills at most three slots. A leading or doubled
  // operator leaves an empty term, which ParseTerm refuses.
  if (terms.size() > 3) throw CliError(kUsageStatus, option + ": at most three terms");
  for (std::size_t k = 0; k < terms.size(); ++k) g.terms[k] = ParseTerm(terms[k], ws, option);
  // With fewer operators, op1 and op2 keep their default values.
  if (ops.size() >= 1) g.op1 = ops[0];
  if (ops.size() >= 2) g.op2 = ops[1];
  return g;
}

}  // namespace chengheng::cli
