#pragma once

#include <span>
#include <string>
#include <vector>

#include "fitting/combination.h"
#include "fitting/multivariate.h"
#include "inference/fit_details.h"
#include "nonlinear/nonlinear_fit.h"
#include "numeric/matrix.h"
#include "reports/report_common.h"

namespace chengheng {

// A fit's details with the names a user knows its parts by: the
// parameters, and the regressors and response of the residual table.
struct NamedFitDetails {
  FitDetails details;
  std::vector<std::string> parameter_names;  // one per details.parameters
  std::vector<std::string> regressor_names;  // the residual table's regressor columns
  Matrix regressors;                         // rows 1..n, columns 1..regressor_names.size()
  std::string response_name = "Y";
  std::vector<double> y;                     // y(1..n)
  std::string note;                          // one line under the details, or empty
  std::string subject;                       // which fit: the model and its columns, one line
};

// The note of the square-root forms, whose window S takes each point's
// nearer branch while the details describe the least-squares problem solved.
inline constexpr std::string_view kTwoValuedDetailsNote =
    "注：开方型函数窗口中的S按各点较近的分支计算，此处为实际求解的最小二乘问题，两者可能不同。";

// The details of one-variable form i (1..28) in linear-term mode `mode`
// over points (x(j), y(j)), j = 1..n, as the fit solves it (split as in
// FitOneVariable); x_name and y_name name X and Y ("X" and "Y" when
// empty). Form 0 and the forms beyond the catalogue have none (status
// kInvalid).
NamedFitDetails OneVariableDetails(int i, int mode, int n, std::span<const double> y, std::span<const double> x,
                                   bool split, double level, bool with_points, const std::string& x_name = "X",
                                   const std::string& y_name = "Y");

// A column of the multivariate table as the details name it: its tag X01..
// with its name in brackets when it has one.
std::string TaggedColumnName(const MultivariateTable& table, int column);

// The details of a multivariate run's model (after its transforms and
// pre-treatments): parameters A and the regressors' tags X01.., residual
// columns the tags with the columns' names.
NamedFitDetails MultivariateDetails(const MultivariateTable& table, int y_column, const MultivariateModel& model,
                                    double level, bool with_points);

// The details of a solved combination fit: Y = A + B*U [+ C*V [+ D*W]].
NamedFitDetails CombinationDetails(const CombinationResult& result, double level, bool with_points);

// The note of every nonlinear fit's details: its standard errors and
// intervals are those of the model's linear approximation at the optimum.
inline constexpr std::string_view kNonlinearDetailsNote =
    "注：非线性模型的标准误差、t值、p值与置信区间按最优点处的线性近似（雅可比矩阵）计算。";

// The details of a converged nonlinear fit of model over the points
// (x(j), y(j)), j = 1..n, named as the one-variable details are; a fit that
// did not converge has none (status kInvalid).
NamedFitDetails NonlinearDetails(const Formula& model, int n, std::span<const double> y, std::span<const double> x,
                                 const NonlinearFitResult& fit, double level, bool with_points,
                                 const std::string& x_name = "X", const std::string& y_name = "Y");

// The confidence level, the parameter table (参数 估计值 标准误差 t值 p值
// 下限 上限, and VIF when a parameter has one) and the fit's figures one per line, aligned for a
// fixed-width font, lines ended by CR LF; a figure that does not exist is
// "—". A fit with no details gets its reason in one line.
std::string FitDetailsText(const NamedFitDetails& fit);

// The residual table as CSV, UTF-8 with a byte-order mark, CR LF: 序号, the
// regressors, the response, 拟合值, 残差, 标准化残差, 杠杆值, Cook距离.
std::string ResidualsCsv(const NamedFitDetails& fit);

// The tables of the details as texts, shared by the window and the text:
// the parameter table with its header row, the fit's figures (name, figure),
// the residual table with its header row (the CSV's columns).
TextGrid ParameterTextGrid(const NamedFitDetails& fit);
TextGrid SummaryTextGrid(const NamedFitDetails& fit);
TextGrid ResidualTextGrid(const NamedFitDetails& fit);

// Why a fit has no details, or empty when it has them.
std::string DetailsRefusal(DetailsStatus status);

}  // namespace chengheng
