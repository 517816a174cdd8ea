/*
 * Implements each command as a function from the parsed Args and CommonOptions to an exit status.
 * CommandTable pairs each function with its name, help texts, positionals and options. Most
 * commands load FILE into a Workspace with LoadWorkspace, check their own options, run one
 * analysis and pass the text to Emit. Bad options are thrown as CliError with kUsageStatus;
 * unusable data or a failed analysis uses kDataStatus. DetailRequest and WriteResiduals serve fit,
 * nls, multi and combo. solve and calc parse their own input.
 */
#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "axis/axis_scaling.h"
#include "data/plot_data.h"
#include "cli_args.h"
#include "cli_common.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "fitting/combination.h"
#include "fitting/function_catalogue.h"
#include "fitting/multivariate.h"
#include "fitting/one_variable.h"
#include "fitting/transform_catalogue.h"
#include "numeric/number_text.h"
#include "numeric/numeric_helpers.h"
#include "nonlinear/formula.h"
#include "nonlinear/nonlinear_fit.h"
#include "numeric/to_number.h"
#include "reports/calculator.h"
#include "reports/correlation_matrix.h"
#include "reports/determinant_message.h"
#include "reports/equation_report.h"
#include "reports/error_report.h"
#include "reports/fit_details_report.h"
#include "reports/function_report.h"
#include "graph/graph_window_texts.h"
#include "graph/plot_scene.h"
#include "reports/multivariate_report.h"
#include "reports/regression_messages.h"
#include "reports/report_common.h"
#include "reports/statistics_table.h"

namespace chengheng::cli {
namespace {

// ---- read ----------------------------------------------------------------

int Read(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, false);
  // Labels are written unless --no-labels-out is given, and fields are joined by commas.
  const std::string& text = WriteDataText(ws, !a.Flag("--no-labels-out"), ",");
  const auto out = a.Value("-o");
  // With -o -, the text is encoded as GB18030 with a final CR LF and written straight to standard
  // output. It skips Emit, which receives the common options in the other branch.
  if (out && *out == "-") {
    // -o -: the file the save command writes, on standard output instead.
    const std::string bytes = EncodeGb18030(text + "\r\n");
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  } else {
    // With -o FILE, the file gets the text plus CR LF and the text is still printed. A write
    // failure throws before anything is printed.
    if (out) {
      // The file the program's save command writes: the tidy text and one more line end.
      std::string error;
      if (!WriteTextOutput(*out, text + "\r\n", error)) throw WriteFailure(*out, error);
    }
    Emit(text, o);
  }
  // The summary goes apart from the data, so that standard output is the tidy text alone.
  std::cerr << "rows=" << ws.RowCount << " valid=" << ws.ValidColumnCount << " max=" << ws.MaxColumnCount << "\n";
  return 0;
}

// ---- stats ---------------------------------------------------------------

// --decimals 1..9|max as the statistics window's decimals list: 0 stands
// for max (every digit); 4 when not given.
int ParseTableDecimals(const Args& a) {
  const auto d = a.Value("--decimals");
  if (!d) return 4;
  if (*d == "max") return 0;
  const int k = ParseInt(*d, "--decimals");
  if (k < 1 || k > 9) throw CliError(kUsageStatus, "--decimals must be 1..9 or max");
  return k;
}

int Stats(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  // ParseTableDecimals runs after the load, so a bad --decimals on an unreadable file reports the
  // data error first.
  const std::vector<StatisticsColumn> table = StatisticsTable(ws, ParseTableDecimals(a));
  std::string text;
  // Items and columns are indexed from 1, so label 0 and table column 0 are never printed. Each
  // line is the label, then a TAB and a cell for each column, then CR LF; two columns give
  // label\tc1\tc2.
  for (int row = 1; row <= kStatisticsRows; ++row) {
    text += StatisticsItemLabels()[static_cast<std::size_t>(row)];
    for (std::size_t c = 1; c < table.size(); ++c) text += "\t" + table[c][static_cast<std::size_t>(row)];
    text += "\r\n";
  }
  Emit(text, o);
  return 0;
}

// ---- matrix --------------------------------------------------------------

int CorrelationMatrixCommand(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  // Pearson unless --method spearman is given. Any other value is a usage error, found only after
  // the file has loaded.
  CorrelationMethod method = CorrelationMethod::kPearson;
  if (const auto m = a.Value("--method")) {
    if (*m == "spearman") {
      method = CorrelationMethod::kSpearman;
    } else if (*m != "pearson") {
      throw CliError(kUsageStatus, "--method must be pearson or spearman, not \"" + *m + "\"");
    }
  }
  const int k = ParseTableDecimals(a);
  // k is 0 for --decimals max, which selects the general form. --p adds the p-value table.
  Emit(CorrelationMatrixReport(BuildCorrelationMatrix(ws, method), k, a.Flag("--p")), o);
  return 0;
}

// ---- det -----------------------------------------------------------------

int Det(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const auto order = a.Value("--order");
  // --order is required, but it is checked after the load, so an unreadable file is reported
  // first.
  if (!order) throw CliError(kUsageStatus, "det needs --order N (2..9)");
  const int n = ParseInt(*order, "--order");
  if (n < 2 || n > 9) throw CliError(kUsageStatus, "--order must be 2..9");
  // The block needs n rows and n valid columns. --order 4 on a table of 3 rows is a data error
  // that names the 3 rows.
  if (ws.RowCount < n || ws.ValidColumnCount < n) {
    throw CliError(kDataStatus, "the table has " + std::to_string(ws.RowCount) + " rows and " +
                                    std::to_string(ws.ValidColumnCount) + " valid columns, fewer than " +
                                    std::to_string(n));
  }
  // A determinant beyond the double range prints the fault value and
  // exits as a data error.
  bool fault = false;
  // The text is printed whether or not fault is set, fault value included; fault changes only the
  // exit status.
  Emit(DeterminantMessage(ws, n, &fault) + "\r\n", o);
  return fault ? kDataStatus : 0;
}

// ---- fit / report / errors -------------------------------------------------

// --detail, --level 90|95|99 and --residuals FILE.csv of fit, multi and
// combo.
struct DetailRequest {
  bool detail = false;
  std::optional<std::string> residuals;
  // Stored as a fraction: --level 99 gives 0.99.
  double level = 0.95;
  // Details are computed only when --detail or --residuals needs them.
  bool Wanted() const { return detail || residuals.has_value(); }
};

// One parser, so fit, nls, multi and combo share the same rules. --level accepts only 90, 95 and
// 99.
DetailRequest ParseDetailRequest(const Args& a) {
  DetailRequest r;
  r.detail = a.Flag("--detail");
  r.residuals = a.Value("--residuals");
  if (const auto text = a.Value("--level")) {
    const int level = ParseInt(*text, "--level");
    if (level != 90 && level != 95 && level != 99) throw CliError(kUsageStatus, "--level must be 90, 95 or 99");
    r.level = level / 100.0;
  }
  return r;
}

// The details after the usual output, when asked for.
void AppendDetails(const DetailRequest& r, const NamedFitDetails& details, std::string& text) {
  // After a text that ends in CR LF, as fit's and combo's texts do, the leading CR LF leaves one
  // blank line before the details.
  if (r.detail) text += "\r\n" + FitDetailsText(details);
}

// The residual table to its file, when asked for; a fit without point
// figures is an error.
void WriteResiduals(const DetailRequest& r, const NamedFitDetails& details) {
  if (!r.residuals) return;
  // points is empty when the fit produced no per-point figures. DetailsRefusal turns the fit's
  // status into the message of a data error.
  if (details.details.points.empty()) throw CliError(kDataStatus, DetailsRefusal(details.details.status));
  std::string error;
  // Every caller emits its report before this call, so a failed write still leaves the report on
  // standard output.
  if (!WriteBytesOutput(*r.residuals, ResidualsCsv(details), error)) {
    throw WriteFailure(*r.residuals, error);
  }
}

int Fit(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const Selection s = SelectColumns(a, ws, true);
  // Form defaults to 1. This accepts 0..28, while report fits forms 1..28.
  const int form = a.Value("--form") ? ParseInt(*a.Value("--form"), "--form") : 1;
  if (form < 0 || form > 28) throw CliError(kUsageStatus, "--form must be 0..28");
  const int mode = ParseMode(a);
  // false keeps X and Y in place; report passes its --swap flag here instead.
  const PlotData plot = LoadPlotData(s.selection, false);
  const OneVariableFit fit =
      FitOneVariable(form, mode, plot.PointCount, plot.YValues, plot.XValues, true, o.error_baseline);
  std::string text;
  text += "A= " + GeneralText(fit.params.A) + "\r\n";
  text += "B= " + GeneralText(fit.params.B) + "\r\n";
  text += "C= " + GeneralText(fit.params.C) + "\r\n";
  text += "D= " + GeneralText(fit.params.D) + "\r\n";
  text += GraphStatusLine(fit.quality.S, fit.quality.T, o.error_baseline_text, ws.DisplayPattern, fit.mended) + "\r\n";
  text += GraphCorrelationLine(fit.quality.R, ws.DisplayPattern) + "\r\n";
  if (fit.mended) text += std::string(kFitRecomputedNotice) + "\r\n";
  // Read even when the fit fails, so a bad --level is still a usage error and nothing is printed.
  const DetailRequest request = ParseDetailRequest(a);
  NamedFitDetails details;
  // No details are computed after a failed fit, so --detail then adds nothing.
  if (fit.ok && request.Wanted()) {
    details = OneVariableDetails(form, mode, plot.PointCount, plot.YValues, plot.XValues, true, request.level,
                                 request.residuals.has_value(), s.selection.XName, s.selection.YName);
    AppendDetails(request, details, text);
  }
  Emit(text, o);
  // A failed fit still prints A..D and the lines above. It then writes the fault text to standard
  // error and returns status 1, and no residual file is written.
  if (!fit.ok) {
    std::cerr << "chengheng-cli: " << kGraphFitFaultText << "\n";
    return kDataStatus;
  }
  WriteResiduals(request, details);
  return 0;
}

// ---- nls -------------------------------------------------------------------

int Nls(const Args& a, const CommonOptions& o) {
  const auto typed = a.Value("--model");
  const auto template_key = a.Value("--template");
  // The model needs exactly one source: both or neither is a usage error.
  if (typed.has_value() == template_key.has_value()) {
    throw CliError(kUsageStatus, "nls needs either --model FORMULA or --template NAME");
  }
  int template_index = -1;
  std::string text;
  if (template_key) {
    const auto templates = NonlinearTemplates();
    // Finds the index of the template whose key matches. An unknown name gets an error listing
    // every key, separated by commas.
    for (std::size_t t = 0; t < templates.size(); ++t) {
      if (*template_key == templates[t].key) template_index = static_cast<int>(t);
    }
    if (template_index < 0) {
      std::string names;
      for (const auto& t : templates) names += std::string(names.empty() ? "" : ", ") + t.key;
      throw CliError(kUsageStatus, "--template must be one of " + names);
    }
    text = templates[static_cast<std::size_t>(template_index)].formula;
  } else {
    text = *typed;
  }
  FormulaError error;
  const std::optional<Formula> model = Formula::Parse(text, error);
  // A formula that does not parse is a usage error with the parser's message, and this also
  // applies to a template's formula.
  if (!model) throw CliError(kUsageStatus, "--model: " + error.message);
  int max_iterations = kDefaultNonlinearIterations;
  // The default is kDefaultNonlinearIterations; a given value must lie in 1..100000.
  if (const auto m = a.Value("--max-iter")) {
    max_iterations = ParseInt(*m, "--max-iter");
    if (max_iterations < 1 || max_iterations > 100000) throw CliError(kUsageStatus, "--max-iter must be 1..100000");
  }
  // Every option check here comes before the file is read, so in nls usage errors are reported
  // before data errors.
  const DetailRequest request = ParseDetailRequest(a);

  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const Selection s = SelectColumns(a, ws, true);
  const PlotData plot = LoadPlotData(s.selection, false);

  // Start values: the template's from the data, then those given by name.
  const std::vector<std::string>& names = model->Parameters();
  // One slot per parameter, in the order Parameters() lists them. An empty slot has no start value
  // yet.
  std::vector<std::optional<double>> start(names.size());
  if (template_index >= 0) {
    // Template guesses fill the slots from the first, as far as both lengths allow.
    const std::vector<double> guess = TemplateStartValues(template_index, plot.PointCount, plot.YValues, plot.XValues);
    for (std::size_t k = 0; k < guess.size() && k < start.size(); ++k) start[k] = guess[k];
  }
  // Items are split at commas, so --start b1=2,b2=0.5 sets two values. The name is the trimmed
  // text before the first '=', and a later item for the same name overwrites an earlier one.
  if (const auto given = a.Value("--start")) {
    std::istringstream items(*given);
    for (std::string item; std::getline(items, item, ',');) {
      const auto eq = item.find('=');
      const std::string name = TrimBlanksOf(item.substr(0, eq == std::string::npos ? 0 : eq));
      const auto at = std::find(names.begin(), names.end(), name);
      if (eq == std::string::npos || at == names.end()) {
        throw CliError(kUsageStatus, "--start: \"" + item + "\" is not NAME=VALUE for a parameter of the model");
      }
      const std::optional<double> v = ReadPlainDecimal(item.substr(eq + 1));
      if (!v) throw CliError(kUsageStatus, "--start: the value of " + name + " must be a number, not \"" + item.substr(eq + 1) + "\"");
      start[static_cast<std::size_t>(at - names.begin())] = *v;
    }
  }
  std::vector<double> b0;
  std::string missing;
  // b0 keeps the parameter order, and every empty slot is named in missing. For example, model
  // b1*(1-exp(-b2*x)) with --start b1=2 fails with needs --start values for b2.
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (start[k]) {
      b0.push_back(*start[k]);
    } else {
      missing += (missing.empty() ? "" : ", ") + names[k];
    }
  }
  // Without a template, the missing values were the user's to give, so this is a usage error. With
  // a template, the data failed to give them, so it is a data error.
  if (!missing.empty()) {
    throw CliError(template_index >= 0 ? kDataStatus : kUsageStatus,
                   template_index >= 0 ? "the data give no start values for this template; give --start " + missing
                                       : "needs --start values for " + missing);
  }

  const NonlinearFitResult fit =
      FitNonlinear(*model, plot.PointCount, plot.YValues, plot.XValues, b0, max_iterations);
  // Any outcome other than convergence is a data error carrying the fit's message.
  if (fit.outcome != NonlinearOutcome::kConverged) throw CliError(kDataStatus, fit.message);
  const NamedFitDetails details = NonlinearDetails(*model, plot.PointCount, plot.YValues, plot.XValues, fit,
                                                   request.level, request.residuals.has_value(),
                                                   s.selection.XName, s.selection.YName);
  // Unlike fit, the details are always printed, after the model's subject line and the fit's
  // message.
  std::string out = details.subject + "\r\n" + fit.message + "\r\n" + FitDetailsText(details);
  Emit(out, o);
  WriteResiduals(request, details);
  return 0;
}

int Report(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const Selection s = SelectColumns(a, ws, true);
  // --swap exchanges X and Y in both the points and the report input.
  const bool swapped = a.Flag("--swap");
  const PlotData plot = LoadPlotData(s.selection, swapped);
  const FunctionReportInput in = FunctionReportInputFor(plot, s.selection, swapped, ParseMode(a), o.error_baseline,
                                                        o.error_baseline_text, o.date);
  Emit(BuildFunctionReport(in).text, o);
  return 0;
}

int Errors(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const Selection s = SelectColumns(a, ws, false);
  // The default is 4, and 3..14 is allowed, a wider range than the table commands' 1..9.
  int decimals = 4;
  if (const auto d = a.Value("--decimals")) {
    decimals = ParseInt(*d, "--decimals");
    if (decimals < 3 || decimals > 14) throw CliError(kUsageStatus, "--decimals must be 3..14");
  }
  const ErrorReportInput in =
      ErrorReportInputFor(s.selection, o.error_baseline, o.error_baseline_text, decimals, o.date);
  Emit(BuildErrorReport(in), o);
  return 0;
}

// ---- multi -----------------------------------------------------------------

int Multi(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  // TableColumns of this table bounds every column number checked below.
  const MultivariateTable table = PrepareMultivariateData(ws);
  const int y = a.Value("--y") ? ParseInt(*a.Value("--y"), "--y") : 1;
  if (y < 1 || y > table.TableColumns) throw UnknownColumn("--y", y, table.TableColumns);

  ColumnChoices choices{};
  if (const auto use = a.Value("--use")) {
    for (int c : ParseColumnList(*use)) {
      if (c < 1 || c > table.TableColumns) throw UnknownColumn("--use", c, table.TableColumns);
      choices[static_cast<std::size_t>(c)].selected = true;
    }
  } else {
    // Without --use, the first ten columns are chosen, limited by the workspace's column limit
    // rather than by the table's column count.
    for (int c = 1; c <= 10 && c <= Workspace::kColumnLimit; ++c) choices[static_cast<std::size_t>(c)].selected = true;
  }
  // Y is always used, even when --use leaves it out.
  choices[static_cast<std::size_t>(y)].selected = true;
  // Repeatable options, so Values gives every occurrence. A later assignment to the same column
  // overwrites an earlier one: --transform 2=3 --transform 2=5 leaves 5.
  for (const std::string& assignment : a.Values("--transform")) {
    const auto [c, t] = ParseAssignment(assignment, "--transform");
    if (c < 1 || c > table.TableColumns) throw UnknownColumn("--transform", c, table.TableColumns);
    if (t < 0 || t >= TransformCount) throw CliError(kUsageStatus, "transforms are numbered 0..34");
    choices[static_cast<std::size_t>(c)].transform = t;
  }
  for (const std::string& assignment : a.Values("--pretreat")) {
    const auto [c, p] = ParseAssignment(assignment, "--pretreat");
    if (c < 1 || c > table.TableColumns) throw UnknownColumn("--pretreat", c, table.TableColumns);
    if (p < 0 || p >= PretreatmentCount) throw CliError(kUsageStatus, "pre-treatments are numbered 0..7");
    choices[static_cast<std::size_t>(c)].pretreatment = p;
  }
  // Domain checks run before the analysis for each selected column with a transform other than 0,
  // so the lowest-numbered failing column is reported.
  for (int c = 1; c <= table.TableColumns; ++c) {
    const ColumnChoice& ch = choices[static_cast<std::size_t>(c)];
    if (!ch.selected || ch.transform == 0) continue;
    const DomainCheckResult r = CheckTransformDomain(table.TableValues, c, table.TableRows, ch.transform, ch.pretreatment);
    if (r.Failure != DomainFailure::None) {
      const TitledMessage m = TransformDomainMessage(c, r, ch.transform);
      throw CliError(kDataStatus, m.title + "\n" + ToLf(m.text));
    }
  }
  // A domain failure found during the run names its column. Any other outcome except kSolved is a
  // data error with the outcome's trimmed message.
  const MultivariateRun run = RunMultivariateAnalysis(table, y, choices, o.error_baseline);
  switch (run.outcome) {
    case MultivariateOutcome::kSolved:
      break;
    case MultivariateOutcome::kDomain: {
      const TitledMessage m = RunDomainMessage(run.domain_column, run.domain, 0);
      throw CliError(kDataStatus, m.title + "\n" + ToLf(m.text));
    }
    default:
      throw CliError(kDataStatus, TrimBlanksOf(MultivariateMessage(run.outcome)));
  }
  const MultivariateReportInput in =
      MultivariateReportInputFor(table, y, choices, run.model, run.fit, o.error_baseline_text, o.date);
  std::string text = BuildMultivariateReport(in);
  // Parsed after the analysis, so a bad --level is reported only once the run has finished.
  const DetailRequest request = ParseDetailRequest(a);
  NamedFitDetails details;
  if (request.Wanted()) {
    details = MultivariateDetails(table, y, run.model, request.level, request.residuals.has_value());
    AppendDetails(request, details, text);
  }
  Emit(text, o);
  WriteResiduals(request, details);
  return 0;
}

// ---- combo -----------------------------------------------------------------

int Combo(const Args& a, const CommonOptions& o) {
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const auto y_term = a.Value("--y");
  const auto u_terms = a.Value("--u");
  // --y and --u are required; --v and --w are optional.
  if (!y_term || !u_terms) throw CliError(kUsageStatus, "combo needs --y COL[:T] and --u TERMS");
  CombinationSetup setup;
  std::vector<CombinationTerm> checked;
  setup.y = ParseTerm(*y_term, ws, "--y");
  checked.push_back(setup.y);
  // Groups are read in the order U, V, W, and reading stops at the first group not given, so
  // term_count counts the leading groups given. A --w without --v is skipped by the loop and
  // rejected just below.
  const char* names[] = {"--u", "--v", "--w"};
  setup.term_count = 0;
  for (int g = 0; g < 3; ++g) {
    const auto terms = a.Value(names[g]);
    if (!terms) break;
    setup.groups[static_cast<std::size_t>(g)] = ParseGroup(*terms, ws, names[g]);
    setup.term_count = g + 1;
    const CombinationGroup& group = setup.groups[static_cast<std::size_t>(g)];
    // Only the terms a group uses are checked: the second when op1 is set, and the third when op2
    // is set.
    checked.push_back(group.terms[0]);
    if (group.op1 != 0) checked.push_back(group.terms[1]);
    if (group.op2 != 0) checked.push_back(group.terms[2]);
  }
  if (a.Value("--w") && !a.Value("--v")) throw CliError(kUsageStatus, "--w needs --v");
  for (const CombinationTerm& t : checked) {
    if (t.transform == 0) continue;  // 线性函数 is checked when the fit runs
    // Domain checks read the workspace values with no pre-treatment, unlike multi's per-column
    // choices.
    const DomainCheckResult r = CheckTransformDomain(ws.ValueMatrix, t.column, ws.RowCount, t.transform, 0);
    if (r.Failure != DomainFailure::None) {
      const TitledMessage m = TransformDomainMessage(t.column, r, t.transform);
      throw CliError(kDataStatus, m.title + "\n" + ToLf(m.text));
    }
  }
  // As in multi, a domain failure during the fit names its column, and other failures carry the
  // outcome's message.
  const CombinationResult r = RunCombinationFit(ws, setup, o.error_baseline);
  if (r.outcome == CombinationOutcome::kDomain) {
    const TitledMessage m = RunDomainMessage(r.domain_column, r.domain, 0);
    throw CliError(kDataStatus, m.title + "\n" + ToLf(m.text));
  }
  if (r.outcome != CombinationOutcome::kSolved) throw CliError(kDataStatus, CombinationMessage(r.outcome));
  const CombinationResultTexts t = FormatCombinationResult(r);
  std::string text;
  const char* letters[] = {"A= ", "B= ", "C= ", "D= "};
  // Coefficients A..D come first, then R, S and T, each taken from the formatted result.
  for (std::size_t i = 0; i < 4; ++i) text += letters[i] + t.coefficients[i] + "\r\n";
  text += "R= " + t.R + "\r\n";
  text += "S= " + t.S + "\r\n";
  text += "T= " + t.T + "\r\n";
  if (r.mended) text += std::string(kFitRecomputedNotice) + "\r\n";
  const DetailRequest request = ParseDetailRequest(a);
  NamedFitDetails details;
  if (request.Wanted()) {
    details = CombinationDetails(r, request.level, request.residuals.has_value());
    AppendDetails(request, details, text);
  }
  Emit(text, o);
  WriteResiduals(request, details);
  return 0;
}

// ---- solve -----------------------------------------------------------------

int Solve(const Args& a, const CommonOptions& o) {
  // solve reads the raw text itself rather than through LoadWorkspace, and splits it into
  // equations below.
  const std::string text = ReadInput(RequireFile(a));
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Dropping a trailing CR lets CR LF files work. Blank lines are skipped and do not count as
    // equations.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (TrimBlanksOf(line).empty()) continue;
    std::vector<double> fields;
    std::size_t start = 0;
    // The loop runs to i == size so the last field ends at the end of the line. Two adjacent
    // separators still yield a field, with empty text.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == ',' || line[i] == '\t') {
        fields.push_back(ToNumber(NormalizeEquationCell(line.substr(start, i - start))));
        start = i + 1;
      }
    }
    rows.push_back(fields);
  }
  // Every non-blank line is one equation, and the count must lie within
  // kMinEquationOrder..kMaxEquationOrder.
  const int n = static_cast<int>(rows.size());
  if (n < kMinEquationOrder || n > kMaxEquationOrder) {
    throw CliError(kDataStatus, "a system needs 2..24 equations, the file has " + std::to_string(n));
  }
  Vector y(static_cast<std::size_t>(n) + 1, 0.0);
  Matrix m = Matrix::Square(n);
  for (int r = 1; r <= n; ++r) {
    const std::vector<double>& f = rows[static_cast<std::size_t>(r - 1)];
    // Every line must hold Y and exactly n coefficients, so with 3 equations each line needs 4
    // numbers.
    if (static_cast<int>(f.size()) != n + 1) {
      throw CliError(kDataStatus, "equation " + std::to_string(r) + " has " + std::to_string(f.size()) +
                                      " numbers; each needs Y and " + std::to_string(n) + " coefficients");
    }
    y[static_cast<std::size_t>(r)] = f[0];
    for (int k = 1; k <= n; ++k) m(r, k) = f[static_cast<std::size_t>(k)];
  }
  const EquationSolveResult result = SolveEquationSystem(n, y, m);
  Emit(result.text + "\r\n", o);
  // The solver's text is printed whether or not it found a solution; having no unique solution
  // only changes the status to 1.
  return result.ok ? 0 : kDataStatus;
}

// ---- calc ------------------------------------------------------------------

int Calc(const Args& a, const CommonOptions& o) {
  // Exactly two positionals are taken: FUNCTION and X.
  if (a.Positional().size() != 2) throw CliError(kUsageStatus, "calc needs FUNCTION and X");
  const auto f = CalculatorFunctionByName(a.Positional()[0]);
  if (!f) throw CliError(kUsageStatus, "unknown function " + a.Positional()[0]);
  // X is a plain decimal number, whole: "0.5abc" or "abc" is no argument.
  if (!ReadPlainDecimal(a.Positional()[1])) {
    throw CliError(kUsageStatus, "X must be a number such as 30, -0.5 or 1.5E-3, not \"" + a.Positional()[1] + "\"");
  }
  // The value is computed from X as the calculator shows it when typed.
  const CalculatorDisplay shown = ShowInputNumber(a.Positional()[1]);
  const CalculatorDisplay result = CalcFunctionValue(*f, shown);
  // The calculator's error text is a failure: on standard error, exit 1.
  if (result.output == kCalculatorErrorText) throw CliError(kDataStatus, TrimBlanksOf(result.output));
  Emit(result.output + "\r\n", o);
  return 0;
}

// Specs shared by several entries of CommandTable.
const std::pair<std::string, std::string> kDataFile = {"FILE", "the data file (- reads standard input)"};
const OptionSpec kY = {"--y", "COL", "column of Y"};
const OptionSpec kX = {"--x", "COL", "column of X"};
// fit and report take this spec, where 0 means the point numbers; nls and errors take kX.
const OptionSpec kXOrPoints = {"--x", "COL", "column of X; 0: the point numbers"};
const OptionSpec kTableDecimals = {"--decimals", "1..9|max",
                                   "decimals of the cells (default 4); max: the general form"};
const OptionSpec kMode = {"--mode", "0|1", "linear term mode: 0 + A, 1 + A + B*X (default 1)"};
const OptionSpec kDetail = {"--detail", "", "also print the fit details"};
const OptionSpec kLevel = {"--level", "90|95|99", "confidence level of the intervals in % (default 95)"};
const OptionSpec kResiduals = {"--residuals", "FILE.csv", "write the residual table as CSV"};

}  // namespace

// Builds the specs in the order AddCommand adds them. Each entry holds the name, summary, synopsis
// lines, description, positionals, options and run function. An option spec whose fourth field is
// true is repeatable.
std::vector<CommandSpec> CommandTable() {
  std::vector<CommandSpec> table = {
      {"read", "the data as read, in tidy form",
       {"read FILE [--no-labels-out] [-o OUT.txt]"},
       "Prints the data as read, in the program's tidy text format, and writes the line\n"
       "rows=R valid=V max=M to standard error (the rows, the valid columns and the longest row).",
       {kDataFile},
       {{"--no-labels-out", "", "print the values without the label column"},
        {"-o", "OUT.txt", "also save the text to OUT.txt as the program's save command does (GB18030, CR LF); -: to standard output instead"}},
       Read},
      {"stats", "descriptive statistics of every column",
       {"stats FILE [--decimals 1..9|max]"},
       "Prints the statistics table, one line per item, cells separated by TAB.",
       {kDataFile},
       {kTableDecimals},
       Stats},
      {"matrix", "correlation matrix of the valid columns",
       {"matrix FILE [--method pearson|spearman] [--decimals 1..9|max] [--p]"},
       "Prints the correlation coefficients of every pair of valid columns, the names on both edges,\n"
       "and names the most strongly correlated pair when |r| >= 0.95. With --p the two-sided\n"
       "p-values of the t test (n - 2 degrees of freedom) follow as a second table; for spearman\n"
       "they are the usual t approximation.",
       {kDataFile},
       {{"--method", "METHOD", "pearson: Pearson's r of the values (default); spearman: Spearman's rank correlation"},
        kTableDecimals,
        {"--p", "", "also print the p-values"}},
       CorrelationMatrixCommand},
      {"det", "determinant of the top-left N x N block",
       {"det FILE --order N"},
       "Prints the determinant of the top-left N x N block of values.",
       {kDataFile},
       {{"--order", "2..9", "N, the order of the block"}},
       Det},
      {"fit", "one-variable fit of one function form",
       {"fit FILE --y COL --x COL [--form I] [--mode 0|1]",
        "fit FILE --y COL --x COL [--form I] [--mode 0|1] --detail [--level 90|95|99] [--residuals FILE.csv]"},
       "Fits function form I of Y against X; prints A..D, the status line and the R line.\n"
       "--detail adds the fit details after them: each parameter's estimate, standard error, t, p and\n"
       "confidence interval, then the figures of the whole fit (R², adjusted R², F, log-likelihood,\n"
       "AIC, BIC). --residuals writes the residual table (fitted values, residuals, standardised\n"
       "residuals, leverages, Cook's distances) as CSV in UTF-8 with a byte-order mark.",
       {kDataFile},
       {kY, kXOrPoints, {"--form", "0..28", "function form (default 1)"}, kMode, kDetail, kLevel, kResiduals},
       Fit},
      {"nls", "nonlinear least-squares fit of a typed model",
       {"nls FILE --y COL --x COL --model FORMULA --start NAME=V[,NAME=V]... [--level 90|95|99] [--max-iter N]"
        " [--residuals FILE.csv]",
        "nls FILE --y COL --x COL --template NAME [--start NAME=V,...] [--level 90|95|99] [--max-iter N]"
        " [--residuals FILE.csv]"},
       "Fits Y = f(X) by least squares on the original scale (Levenberg-Marquardt with exact\n"
       "derivatives, finished by Gauss-Newton steps) and prints the fit details: each parameter's\n"
       "estimate, standard error, t, p and confidence interval (from the Jacobian at the optimum),\n"
       "then RSS, R², log-likelihood, AIC and BIC. FORMULA is in x with named parameters, e.g.\n"
       "'b1*(1-exp(-b2*x))': + - * / ^ (or **), parentheses, numbers such as 1.5E-3, pi, and\n"
       "exp ln log log10 sqrt sin cos tan arctan (log is natural; angles in radians, unlike calc).\n"
       "Every name other than x, pi and the functions is a parameter. A template (exp, exp-offset,\n"
       "power, rise, logistic, gauss, michaelis-menten, hill) supplies the model and start values\n"
       "computed from the data; --start overrides them. A run that does not converge (iteration\n"
       "limit, divergence, parameters the data do not determine, a model undefined at the start)\n"
       "prints its reason on standard error and exits 1.",
       {kDataFile},
       {kY, kX,
        {"--model", "FORMULA", "the model, in x with named parameters (quote it for the shell)"},
        {"--template", "NAME", "a built-in model with start values from the data"},
        {"--start", "NAME=V,...", "start values by parameter name"},
        kLevel,
        {"--max-iter", "N", "at most N damped steps (default 1000)"},
        kResiduals},
       Nls},
      {"report", "all function forms, ranked by R",
       {"report FILE --y COL --x COL [--mode 0|1] [--swap]"},
       "Fits forms 1..28 in turn and prints them in catalogue order, then ranked by R.",
       {kDataFile},
       {kY, kXOrPoints, kMode, {"--swap", "", "exchange X and Y"}},
       Report},
      {"errors", "systematic error report",
       {"errors FILE --y COL --x COL [--decimals 3..14]"},
       "Prints the systematic error report of Y against the reference X.",
       {kDataFile},
       {kY, kX, {"--decimals", "3..14", "decimals of the figures (default 4)"}},
       Errors},
      {"multi", "multivariate regression",
       {"multi FILE [--y COL] [--use LIST] [--transform COL=T]... [--pretreat COL=P]..."},
       "Multivariate regression of column Y on the other used columns. --detail and --residuals\n"
       "add the fit details as for fit (with each regressor's variance inflation factor).",
       {kDataFile},
       {{"--y", "COL", "column of Y (default 1)"},
        {"--use", "LIST", "the columns used, such as 1,2,5-8 (default 1-10)"},
        {"--transform", "COL=T", "transform 0..34 of a column (repeatable)", true},
        {"--pretreat", "COL=P", "pre-treatment 0..7 of a column (repeatable)", true},
        kDetail, kLevel, kResiduals},
       Multi},
      {"combo", "combination regression",
       {"combo FILE --y COL[:T] --u TERMS [--v TERMS [--w TERMS]]"},
       "Fits Y = A + B*U + C*V + D*W. TERMS: up to three COL:T terms (column, transform 0..34,\n"
       "default 0) joined by * / + -, applied from left to right, e.g. 1:0*2:16/3:0.\n"
       "--detail and --residuals add the fit details as for fit.",
       {kDataFile},
       {{"--y", "COL[:T]", "Y: a column and its transform"},
        {"--u", "TERMS", "the terms of U"},
        {"--v", "TERMS", "the terms of V"},
        {"--w", "TERMS", "the terms of W (needs --v)"},
        kDetail, kLevel, kResiduals},
       Combo},
      {"solve", "linear equation system by Cramer's rule",
       {"solve FILE"},
       "Solves n equations in n unknowns (2..24) by Cramer's rule and prints the solution, or the\n"
       "equation window's error text and exit status 1 when there is no unique solution.\n"
       "Each non-empty line of FILE is one equation: Y, a1, a2, ..., an, separated by commas or TABs.\n"
       "Cells are read as the equation window reads them: the number at the start of a cell\n"
       "(an empty or non-numeric cell is 0), rounded to 15 significant digits.",
       {{"FILE", "the equations (- reads standard input)"}},
       {},
       Solve},
      {"calc", "one of sixteen common functions",
       {"calc FUNCTION X"},
       "Prints the value of FUNCTION at X as the calculator shows it; angles in degrees.",
       {{"FUNCTION", "sin cos tan cot sec csc arcsin arccos arctan arccot arcsec arccsc sinh cosh ln lg"},
        {"X", "the argument (write -.5 as -0.5)"}},
       {},
       Calc},
  };
  // plot is added last, and only when PlotCommand supplies it.
  if (std::optional<CommandSpec> plot = PlotCommand()) table.push_back(std::move(*plot));
  return table;
}

}  // namespace chengheng::cli
