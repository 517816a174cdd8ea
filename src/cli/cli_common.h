#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli_args.h"
#include "data/workbook.h"
#include "data/workspace.h"
#include "fitting/combination.h"
#include "numeric/number_text.h"

namespace chengheng::cli {

// Options every command takes.
struct CommonOptions {
  // As the program's 读取数据是否有序号 box: ticked, the first field of every
  // line is its label; cleared (--no-label-rule), only a line that starts with
  // a character outside 0123456789.+- has a label.
  bool labels_always = true;
  double error_baseline = 0.15;
  std::string error_baseline_text = "15％";
  CivilDate date;
  bool crlf = false;
  // --format: how FILE is read; by default from its name (.csv, .tsv, .xlsx,
  // .ods, .xls; anything else, and standard input, as the text format).
  std::optional<TableFormat> format;
  std::string sheet;    // --sheet NAME|N: the workbook's sheet (default the first)
  bool strict = false;  // --strict: a read that changed anything is a data error
};
CommonOptions ParseCommonOptions(const Args& a);

// The FILE argument (the first positional word); "-" is standard input.
std::string RequireFile(const Args& a);
// The text of FILE or of standard input, decoded, each line ended by CR LF.
// A FIFO (a named pipe, a process substitution) is read as standard input is.
std::string ReadInput(const std::string& file);
// Reads FILE into the workspace: the program's text format by the text
// reader, a CSV file or a workbook's sheet by the grid's read. What the read
// changed (texts read as numbers, values and rows left out, a sheet cut to
// the limits) goes to standard error as warnings, and with --strict ends
// the command as a data error. With need_data, a file without any data row
// is an error.
void LoadWorkspace(const std::string& file, const CommonOptions& o, Workspace& ws, bool need_data);

// Writes text to standard output, CR LF turned into LF unless --crlf, with a
// final line end.
void Emit(const std::string& text, const CommonOptions& o);
std::string ToLf(const std::string& text);
std::string TrimBlanksOf(const std::string& text);

// --y COL and --x COL (X 0 allowed for point numbers when allow_x0).
struct Selection {
  AnalysisSelection selection;
};
Selection SelectColumns(const Args& a, const Workspace& ws, bool allow_x0);
int ParseMode(const Args& a);
// A file that could not be written: its path and the reason, in the
// program's words where it has them (a folder that does not exist), else the
// system's text given.
CliError WriteFailure(const std::string& path, const std::string& error);

// Flushes standard output at the end of a command: a write that failed
// (a full disk, a closed output) turns `status` 0 into 1, with
// "写入失败：<reason>" on standard error.
int FinishStandardOutput(int status);

CliError UnknownColumn(const std::string& option, int column, int valid_columns);

// "1,2,5-8" as column numbers.
std::vector<int> ParseColumnList(const std::string& text);
// "COL=VALUE" as two numbers.
std::pair<int, int> ParseAssignment(const std::string& text, const std::string& option);
// "COL[:T]" and "COL:T*COL:T/COL:T" for the combination fit.
CombinationTerm ParseTerm(const std::string& text, const Workspace& ws, const std::string& option);
CombinationGroup ParseGroup(const std::string& text, const Workspace& ws, const std::string& option);

// One option of a subcommand as its help lists it.
struct OptionSpec {
  std::string name;   // "--y", "-o"
  std::string value;  // how the value is written ("COL"); empty for a flag
  std::string help;
  bool repeatable = false;  // every value is kept, in order; otherwise the last counts
};

// A subcommand: the usage lines, what it does, its positional words and
// options (the common options are added to every subcommand), and the
// function that runs it.
struct CommandSpec {
  std::string name;
  std::string summary;                 // its line in the list of commands
  std::vector<std::string> synopsis;   // the usage lines, after "chengheng-cli "
  std::string description;
  std::vector<std::pair<std::string, std::string>> positionals;  // name, help
  std::vector<OptionSpec> options;
  std::function<int(const Args&, const CommonOptions&)> run;
};

// The plot command; it draws through the picture helper chengheng-plot,
// which a build without Qt does not have (plot then says so).
std::optional<CommandSpec> PlotCommand();

}  // namespace chengheng::cli
