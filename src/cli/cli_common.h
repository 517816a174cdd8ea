#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli_args.h"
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
};
CommonOptions ParseCommonOptions(const Args& a);

// The FILE argument (the first positional word); "-" is standard input.
std::string RequireFile(const Args& a);
// The text of FILE or of standard input, decoded, each line ended by CR LF.
std::string ReadInput(const std::string& file);
// Reads FILE into the workspace by the text reader; with need_data, a file
// without any data row is an error.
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
CliError UnknownColumn(const std::string& option, int column, int valid_columns);

// "1,2,5-8" as column numbers.
std::vector<int> ParseColumnList(const std::string& text);
// "COL=VALUE" as two numbers.
std::pair<int, int> ParseAssignment(const std::string& text, const std::string& option);
// "COL[:T]" and "COL:T*COL:T/COL:T" for the combination fit.
CombinationTerm ParseTerm(const std::string& text, const Workspace& ws, const std::string& option);
CombinationGroup ParseGroup(const std::string& text, const Workspace& ws, const std::string& option);

// The plot command, present when the program is built with its graphics.
struct PlotCommandEntry {
  std::string help;
  std::set<std::string> valued;
  std::set<std::string> flags;
  std::function<int(const Args&, const CommonOptions&)> run;
};
PlotCommandEntry PlotCommand();

}  // namespace chengheng::cli
