/*
 * Turns fit results into the named details shown in the fit-details view and its residual export.
 * Four builders (one-variable, nonlinear, multivariate, combination) each compute FitDetails for
 * their model. Each also fills in parameter, regressor and response names, a subject line and
 * copies of the data. ParameterTextGrid, SummaryTextGrid and ResidualTextGrid lay those out as
 * text grids. FitDetailsText aligns the first two under the confidence level, and ResidualsCsv
 * writes the third as CSV. Figures that do not apply or are not finite show a dash.
 */
#include "reports/fit_details_report.h"

#include <algorithm>
#include <cmath>

#include "data/text_format.h"
#include "fitting/function_catalogue.h"
#include "fitting/one_variable.h"
#include "fitting/term_columns.h"
#include "numeric/number_text.h"
#include "reports/report_common.h"

namespace chengheng {
namespace {

constexpr std::string_view kNone = "—";

// Infinities and NaN print as the dash rather than as a number.
std::string Figure(double v) { return std::isfinite(v) ? GeneralText(v) : std::string(kNone); }

// A CSV field: quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& text) {
  return text.find_first_of(",\"\r\n") == std::string::npos ? text : QuotedText(text);
}

}  // namespace

std::string DetailsRefusal(DetailsStatus status) {
  switch (status) {
    case DetailsStatus::kReady:
      return {};
    case DetailsStatus::kNoDegreesOfFreedom:
      return "数据点数不多于参数个数，没有剩余自由度，只能给出参数估计值。";
    case DetailsStatus::kSingular:
      return "正规方程奇异，参数不能唯一确定，没有拟合详情。";
    case DetailsStatus::kOutOfRange:
      return "参数估计值超出数值范围，没有拟合详情。";
    case DetailsStatus::kInvalid:
      // kInvalid falls through to the generic message after the switch.
      break;
  }
  return "此拟合没有拟合详情。";
}

NamedFitDetails OneVariableDetails(int i, int mode, int n, std::span<const double> y, std::span<const double> x,
                                   bool split, double level, bool with_points, const std::string& x_name,
                                   const std::string& y_name) {
  NamedFitDetails out;
  // Forms run from 1 to 28. n must index inside both spans because they are read from 1 to n,
  // which takes n + 1 elements.
  if (i < 1 || i > 28 || n < 1 || static_cast<std::size_t>(n) >= y.size() ||
      static_cast<std::size_t>(n) >= x.size()) {
    return out;
  }
  OneVariableFitter fitter(mode, n, y, x, split, 0.15);
  int p = 0;
  // The fitter returns the design matrix of form i and reports its parameter count through p.
  const Matrix* design = fitter.Design(i, p);
  if (design == nullptr) return out;
  out.details = ComputeFitDetails(LinearModel{n, p, true, y, design}, level, with_points);
  out.parameter_names = {"A"};
  // A is always named. B is added for form 1 or mode 1, C for every form above 1, and D as well
  // when the form has two terms.
  if (i == 1 || mode == 1) out.parameter_names.push_back("B");
  if (i > 1) {
    out.parameter_names.push_back("C");
    if (TermsOfForm(i).two) out.parameter_names.push_back("D");
  }
  out.regressor_names = {x_name.empty() ? "X" : x_name};
  out.response_name = y_name.empty() ? "Y" : y_name;
  out.subject = FunctionCatalogue()[static_cast<std::size_t>(i)].FunctionName + "   Y：" + out.response_name +
                "   X：" + out.regressor_names.front();
  // One regressor column at index 1, row j for point j, matches the 1-based layout that
  // ResidualTextGrid reads.
  out.regressors = Matrix(n + 1, 2);
  // y keeps element 0 too, so y[j] lines up with point j.
  out.y.assign(y.begin(), y.begin() + n + 1);
  for (int j = 1; j <= n; ++j) out.regressors(j, 1) = x[static_cast<std::size_t>(j)];
  if (IsTwoValuedForm(i)) out.note = kTwoValuedDetailsNote;
  return out;
}

NamedFitDetails NonlinearDetails(const Formula& model, int n, std::span<const double> y, std::span<const double> x,
                                 const NonlinearFitResult& fit, double level, bool with_points,
                                 const std::string& x_name, const std::string& y_name) {
  NamedFitDetails out;
  if (n < 1 || static_cast<std::size_t>(n) >= y.size() || static_cast<std::size_t>(n) >= x.size()) return out;
  out.details = NonlinearFitDetails(model, n, y, x, fit, level, with_points);
  out.parameter_names = model.Parameters();
  out.regressor_names = {x_name.empty() ? "X" : x_name};
  out.response_name = y_name.empty() ? "Y" : y_name;
  out.subject = "非线性模型 y = " + model.Text() + "   Y：" + out.response_name + "   X：" + out.regressor_names.front();
  out.regressors = Matrix(n + 1, 2);
  out.y.assign(y.begin(), y.begin() + n + 1);
  for (int j = 1; j <= n; ++j) out.regressors(j, 1) = x[static_cast<std::size_t>(j)];
  out.note = kNonlinearDetailsNote;
  return out;
}

std::string TaggedColumnName(const MultivariateTable& table, int column) {
  // Column 7 gives the tag "X07", shown as "X07(name)" when the table has a name for it.
  const std::string tag = "X" + FormatByPattern(column, "00");
  // A column outside TableNames, or one with an empty name, shows the bare tag.
  const std::string& name = column >= 0 && column < static_cast<int>(table.TableNames.size())
                                ? table.TableNames[static_cast<std::size_t>(column)]
                                : std::string();
  return name.empty() ? tag : tag + "(" + name + ")";
}

NamedFitDetails MultivariateDetails(const MultivariateTable& table, int y_column, const MultivariateModel& model,
                                    double level, bool with_points) {
  NamedFitDetails out;
  // ColumnMap is read at 1..p, so it needs more than p entries.
  if (model.m < 1 || model.p < 1 || static_cast<int>(model.ColumnMap.size()) <= model.p) return out;
  out.details = ComputeFitDetails(LinearModel{model.m, model.p, true, model.Y, &model.X}, level, with_points);
  out.parameter_names = {"A"};
  for (int j = 1; j <= model.p; ++j) {
    const int column = model.ColumnMap[static_cast<std::size_t>(j)];
    out.parameter_names.push_back("X" + FormatByPattern(column, "00"));
    out.regressor_names.push_back(TaggedColumnName(table, column));
  }
  out.response_name = TaggedColumnName(table, y_column);
  out.subject = "多元线性回归   Y：" + out.response_name;
  out.regressors = model.X;
  // y copies at most m + 1 values, and fewer when model.Y is shorter.
  out.y.assign(model.Y.begin(), model.Y.begin() + std::min<std::ptrdiff_t>(model.m + 1, std::ssize(model.Y)));
  return out;
}

NamedFitDetails CombinationDetails(const CombinationResult& result, double level, bool with_points) {
  NamedFitDetails out;
  // Only a solved combination has terms to describe.
  if (result.outcome != CombinationOutcome::kSolved || result.rows < 1 || result.p < 1) return out;
  out.details = ComputeFitDetails(LinearModel{result.rows, result.p, true, result.y, &result.terms}, level, with_points);
  const char* letters[] = {"A", "B", "C", "D"};
  const char* terms[] = {"U", "V", "W"};
  out.parameter_names = {"A"};
  // Parameter j pairs letter j with term j - 1, so with p = 2 the subject reads "Y = A + B*U +
  // C*V".
  for (int j = 1; j <= result.p; ++j) {
    out.parameter_names.push_back(letters[j]);
    out.regressor_names.push_back(terms[j - 1]);
  }
  out.regressors = result.terms;
  out.y = result.y;
  out.subject = "组合回归   Y = A";
  for (int j = 1; j <= result.p; ++j) out.subject += std::string(" + ") + letters[j] + "*" + terms[j - 1];
  return out;
}

TextGrid ParameterTextGrid(const NamedFitDetails& fit) {
  const FitDetails& d = fit.details;
  // The VIF column appears when any parameter has one; parameters without one show the dash there.
  const bool with_vif = std::any_of(d.parameters.begin(), d.parameters.end(),
                                    [](const ParameterDetails& p) { return p.has_vif; });
  TextGrid table;
  table.push_back({"参数", "估计值", "标准误差", "t值", "p值", "下限", "上限"});
  if (with_vif) table.back().push_back("VIF");
  // Unless the details are ready, only the estimates are printed; errors and tests show the dash,
  // as they do when a parameter has no test.
  const bool ready = d.status == DetailsStatus::kReady;
  const std::string none(kNone);
  for (std::size_t k = 0; k < d.parameters.size(); ++k) {
    const ParameterDetails& p = d.parameters[k];
    const bool test = ready && p.has_test;
    // A parameter without a name is shown as "?".
    table.push_back({k < fit.parameter_names.size() ? fit.parameter_names[k] : "?", Figure(p.estimate),
                     ready ? Figure(p.std_error) : none, test ? Figure(p.t) : none, test ? Figure(p.p_value) : none,
                     test ? Figure(p.lower) : none, test ? Figure(p.upper) : none});
    if (with_vif) table.back().push_back(ready && p.has_vif ? Figure(p.vif) : none);
  }
  return table;
}

TextGrid SummaryTextGrid(const NamedFitDetails& fit) {
  const FitDetails& d = fit.details;
  const FitSummary& s = d.summary;
  const bool ready = d.status == DetailsStatus::kReady;
  // maybe shows the dash unless the details are ready and the figure applies; the counts and R²
  // bypass it.
  const auto maybe = [&](bool has, double v) { return ready && has ? Figure(v) : std::string(kNone); };
  return {
      {"样本数", std::to_string(s.n)},
      {"参数个数", std::to_string(s.parameters)},
      {"自由度", std::to_string(s.degrees_of_freedom)},
      {"残差平方和", maybe(true, s.rss)},
      {"剩余标准差", maybe(true, s.sigma)},
      {"R²", Figure(s.r_squared)},
      {"调整R²", maybe(true, s.adjusted_r_squared)},
      {"F", maybe(s.has_f, s.f)},
      {"F检验p值", maybe(s.has_f, s.f_p_value)},
      {"对数似然", maybe(s.has_likelihood, s.log_likelihood)},
      {"AIC", maybe(s.has_likelihood, s.aic)},
      {"BIC", maybe(s.has_likelihood, s.bic)},
  };
}

TextGrid ResidualTextGrid(const NamedFitDetails& fit) {
  TextGrid table;
  std::vector<std::string> header = {"序号"};
  header.insert(header.end(), fit.regressor_names.begin(), fit.regressor_names.end());
  for (const char* name : {"拟合值", "残差", "标准化残差", "杠杆值", "Cook距离"}) header.emplace_back(name);
  // The response name is inserted after the regressor names, so it comes before the five point
  // columns.
  header.insert(header.begin() + 1 + static_cast<std::ptrdiff_t>(fit.regressor_names.size()), fit.response_name);
  table.push_back(std::move(header));
  const auto& points = fit.details.points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    std::vector<std::string> line = {std::to_string(row)};
    for (std::size_t c = 1; c <= fit.regressor_names.size(); ++c) {
      // Row i + 1 of regressors belongs to point i, matching the 1-based layout the builders
      // write.
      line.push_back(StorableText(fit.regressors(row, static_cast<int>(c))));
    }
    const PointDetails& pt = points[i];
    // A missing response value leaves the cell empty.
    line.push_back(i + 1 < fit.y.size() ? StorableText(fit.y[i + 1]) : std::string());
    line.push_back(StorableText(pt.fitted));
    line.push_back(StorableText(pt.residual));
    // A point without a standardized residual leaves both that cell and its Cook's distance empty.
    line.push_back(pt.has_standardized ? StorableText(pt.standardized) : std::string());
    line.push_back(StorableText(pt.leverage));
    line.push_back(pt.has_standardized ? StorableText(pt.cooks_distance) : std::string());
    table.push_back(std::move(line));
  }
  return table;
}

std::string FitDetailsText(const NamedFitDetails& fit) {
  const FitDetails& d = fit.details;
  // Only ready details, and those without degrees of freedom, get tables; any other status gives
  // just the refusal line.
  if (d.status != DetailsStatus::kReady && d.status != DetailsStatus::kNoDegreesOfFreedom) {
    return DetailsRefusal(d.status) + std::string(kCrLf);
  }
  // The level is shown as a percent rounded to one decimal: 0.9876 gives 987.6, rounded to 988,
  // then 98.8.
  std::string out = "置信水平  " + GeneralText(std::round(d.level * 1000) / 10) + "%" + std::string(kCrLf);
  out += AlignedTable(ParameterTextGrid(fit));
  out += kCrLf;
  out += AlignedTable(SummaryTextGrid(fit));
  // With no degrees of freedom the tables still print, and the refusal follows them as an
  // explanation.
  if (d.status != DetailsStatus::kReady) out += DetailsRefusal(d.status) + std::string(kCrLf);
  if (!fit.note.empty()) out += fit.note + std::string(kCrLf);
  return out;
}

std::string ResidualsCsv(const NamedFitDetails& fit) {
  // A fixed byte prefix precedes the header row, and every row, the last included, ends with CR
  // LF.
  std::string out = "\xEF\xBB\xBF";
  for (const auto& row : ResidualTextGrid(fit)) {
    // Fields are joined by commas, and each is quoted only when it holds a separator, quote or
    // line end.
    for (std::size_t c = 0; c < row.size(); ++c) out += (c > 0 ? "," : "") + CsvField(row[c]);
    out += kCrLf;
  }
  return out;
}

}  // namespace chengheng
