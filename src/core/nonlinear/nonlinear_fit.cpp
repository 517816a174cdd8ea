#include "nonlinear/nonlinear_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unsupported/Eigen/LevenbergMarquardt>


namespace chengheng {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Parameters beyond this size have run off: no data set of the program's
// size determines a parameter of 1e150.
constexpr double kDivergedSize = 1e150;
// The Jacobian, each column scaled by its parameter's size (the fitted
// values' sensitivity to a relative change of the parameter), is taken as
// singular when its smallest pivot falls below this share of the largest:
// a parameter whose change moves no fitted value within rounding is not
// determined by the data.
constexpr double kSingularPivotRatio = 1e-13;

// The points and the model's residuals f(x; b) − y and Jacobian.
class Problem {
 public:
  Problem(const Formula& model, int n, std::span<const double> y, std::span<const double> x)
      : model_(model), p_(static_cast<int>(model.Parameters().size())), x_(x.subspan(1, n)), y_(y.subspan(1, n)),
        values_(static_cast<std::size_t>(n)), jacobian_(static_cast<std::size_t>(n) * static_cast<std::size_t>(p_)) {}

  int n() const { return static_cast<int>(x_.size()); }
  int p() const { return p_; }
  int failed_at() const { return failed_at_; }

  // r = f − y; false (failed_at set) where the model has no value.
  bool Residuals(const VectorXd& b, VectorXd& r) {
    if (!model_.EvaluateMany(x_, Span(b), values_, {}, failed_at_)) return false;
    r.resize(n());
    for (int i = 0; i < n(); ++i) r(i) = values_[static_cast<std::size_t>(i)] - y_[static_cast<std::size_t>(i)];
    return r.allFinite();
  }

  // J (n × p); false where a value or a derivative fails.
  bool Jacobian(const VectorXd& b, MatrixXd& j) {
    if (!model_.EvaluateMany(x_, Span(b), values_, jacobian_, failed_at_)) return false;
    j.resize(n(), p_);
    for (int i = 0; i < n(); ++i) {
      for (int k = 0; k < p_; ++k) j(i, k) = jacobian_[static_cast<std::size_t>(i) * p_ + k];
    }
    return j.allFinite();
  }

 private:
  static std::span<const double> Span(const VectorXd& b) { return {b.data(), static_cast<std::size_t>(b.size())}; }

  const Formula& model_;
  int p_;
  std::span<const double> x_, y_;
  std::vector<double> values_, jacobian_;
  int failed_at_ = -1;
};

// The damped steps' view of the problem. A trial point where the model has
// no value gets infinite residuals, which the step control rejects and
// answers with more damping; a failed Jacobian or a stop request ends the
// run (a negative return).
struct Functor : Eigen::DenseFunctor<double> {
  Functor(Problem& problem, const std::function<bool()>& stop)
      : DenseFunctor(problem.p(), problem.n()), problem(problem), stop(stop) {}

  int operator()(const VectorXd& b, VectorXd& r) {
    if (stop && stop()) {
      stopped = true;
      return -1;
    }
    if (!problem.Residuals(b, r)) r.setConstant(problem.n(), kInfinity);
    return 0;
  }

  int df(const VectorXd& b, MatrixXd& j) {
    if (stop && stop()) {
      stopped = true;
      return -1;
    }
    ++jacobians;
    if (!problem.Jacobian(b, j)) {
      bad_derivative = true;
      return -1;
    }
    return 0;
  }

  Problem& problem;
  const std::function<bool()>& stop;
  bool stopped = false;
  bool bad_derivative = false;
  int jacobians = 0;
};

double SumOfSquares(const VectorXd& r) { return r.squaredNorm(); }

bool Runaway(const VectorXd& b) {
  for (int k = 0; k < b.size(); ++k) {
    if (!std::isfinite(b(k)) || std::fabs(b(k)) > kDivergedSize) return true;
  }
  return false;
}

// The relative offset at b: √(|Q₁'r|²/p) / √(|Q₂'r|²/(n − p)), the
// Gauss–Newton increment's share of the residual; 0 with n = p. Where the
// residuals are themselves near the rounding of the fitted values the ratio
// is rounding against rounding: an increment |Q₁'r| within a few units of
// that rounding counts as 0.
double RelativeOffset(const MatrixXd& j, const VectorXd& r, const VectorXd& fitted) {
  const int n = static_cast<int>(j.rows());
  const int p = static_cast<int>(j.cols());
  const Eigen::HouseholderQR<MatrixXd> qr(j);
  const VectorXd qtr = qr.householderQ().adjoint() * r;
  const double explained = qtr.head(p).squaredNorm();
  const double rounding = 16 * std::numeric_limits<double>::epsilon() * fitted.norm();
  if (n == p || std::sqrt(explained) <= rounding) return 0;
  const double rest = qtr.tail(n - p).squaredNorm();
  if (rest == 0) return kInfinity;
  return std::sqrt(explained / p) / std::sqrt(rest / (n - p));
}

// Whether the parameters are determined at b: the pivots of J·diag(|b|)
// (a zero parameter keeps its column as it is).
bool Identifiable(const MatrixXd& j, const VectorXd& b) {
  MatrixXd scaled = j;
  for (int k = 0; k < b.size(); ++k) {
    if (b(k) != 0) scaled.col(k) *= std::fabs(b(k));
  }
  const Eigen::ColPivHouseholderQR<MatrixXd> qr(scaled);
  const auto& r = qr.matrixQR();
  const double largest = std::fabs(r(0, 0));
  const int p = static_cast<int>(b.size());
  if (!(largest > 0)) return false;
  return std::fabs(r(p - 1, p - 1)) > kSingularPivotRatio * largest;
}

// A figure in three significant digits, for messages.
std::string Short(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 3).ptr;
  return std::string(buffer, end);
}

std::string Row(const char* format, int row) {
  std::string text = format;
  const auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(row));
  return text;
}

}  // namespace

NonlinearFitResult FitNonlinear(const Formula& model, int n, std::span<const double> y, std::span<const double> x,
                                std::span<const double> start, int max_iterations, const std::function<bool()>& stop) {
  NonlinearFitResult out;
  const int p = static_cast<int>(model.Parameters().size());
  out.parameters.assign(start.begin(), start.end());
  if (p == 0 || static_cast<int>(start.size()) != p) {
    out.message = "初值个数与待定参数个数不符。";
    return out;
  }
  if (n < p || static_cast<int>(y.size()) <= n || static_cast<int>(x.size()) <= n) {
    out.message = "数据点数少于待定参数个数，无法拟合。";
    return out;
  }
  for (const double v : start) {
    if (!std::isfinite(v)) {
      out.message = "初值必须是有限的数。";
      return out;
    }
  }
  for (int i = 1; i <= n; ++i) {
    if (!std::isfinite(x[static_cast<std::size_t>(i)]) || !std::isfinite(y[static_cast<std::size_t>(i)])) {
      out.message = "数据中有无法计算的数值。";
      return out;
    }
  }

  Problem problem(model, n, y, x);
  VectorXd b = Eigen::Map<const VectorXd>(start.data(), p);
  VectorXd r;
  MatrixXd j;
  if (!problem.Residuals(b, r)) {
    out.outcome = NonlinearOutcome::kBadStart;
    out.failed_point = problem.failed_at() + 1;
    out.message = Row("初值处模型在第%d个数据点无定义（出现定义域外的运算或溢出），请修改初值或公式。", out.failed_point);
    return out;
  }
  if (!problem.Jacobian(b, j)) {
    out.outcome = NonlinearOutcome::kBadDerivative;
    out.failed_point = problem.failed_at() + 1;
    out.message = Row("初值处模型对参数的导数在第%d个数据点无定义，请修改初值。", out.failed_point);
    return out;
  }

  // The damped steps, to tight tolerances: the polish and the offset decide.
  Functor functor(problem, stop);
  Eigen::LevenbergMarquardt<Functor> lm(functor);
  lm.setFtol(1e-12);
  lm.setXtol(1e-12);
  lm.setGtol(0);
  lm.setMaxfev(std::numeric_limits<int>::max() / 4);
  Eigen::LevenbergMarquardtSpace::Status status = lm.minimizeInit(b);
  bool limit = true;
  int iterations = 0;
  while (iterations < max_iterations && status != Eigen::LevenbergMarquardtSpace::UserAsked &&
         status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters) {
    status = lm.minimizeOneStep(b);
    ++iterations;
    if (Runaway(b)) break;
    if (status != Eigen::LevenbergMarquardtSpace::Running) {
      limit = false;
      break;
    }
  }
  out.iterations = iterations;
  out.parameters.assign(b.data(), b.data() + p);
  if (functor.stopped) {
    out.outcome = NonlinearOutcome::kStopped;
    out.message = "计算已停止。";
    return out;
  }
  if (Runaway(b)) {
    out.outcome = NonlinearOutcome::kDiverged;
    out.message = "参数发散，无法收敛，请修改初值或公式。";
    return out;
  }
  if (functor.bad_derivative) {
    out.outcome = NonlinearOutcome::kBadDerivative;
    out.failed_point = problem.failed_at() + 1;
    out.message = Row("迭代中模型对参数的导数在第%d个数据点无定义，请修改初值或公式。", out.failed_point);
    return out;
  }

  // Gauss–Newton steps while they contract: the damped steps stop a few
  // digits short where the problem is stiff, and near the minimum the sum of
  // squares cannot tell the last digits apart (it changes with the square
  // of the step), while the steps themselves can. A step that raises the
  // sum beyond its rounding is no polish and ends it.
  if (!problem.Residuals(b, r) || !problem.Jacobian(b, j)) {
    out.outcome = NonlinearOutcome::kStalled;
    out.message = "迭代停在模型无定义之处，请修改初值。";
    return out;
  }
  double rss = SumOfSquares(r);
  VectorXd trial_r;
  double last_step = kInfinity;
  for (int step = 0; step < 30 && rss > 0; ++step) {
    const Eigen::ColPivHouseholderQR<MatrixXd> qr(j);
    if (qr.rank() < p) break;
    const VectorXd delta = qr.solve(r);
    double size = 0;  // the largest change relative to its parameter
    for (int k = 0; k < p; ++k) size = std::max(size, std::fabs(delta(k)) / std::max(std::fabs(b(k)), 1e-300));
    if (!std::isfinite(size) || !(size < last_step)) break;
    const VectorXd trial = b - delta;
    if (!problem.Residuals(trial, trial_r)) break;
    const double trial_rss = SumOfSquares(trial_r);
    if (!(trial_rss <= rss * (1 + 1e-9))) break;
    b = trial;
    r = trial_r;
    rss = trial_rss;
    last_step = size;
    ++out.polish_steps;
    if (!problem.Jacobian(b, j)) {
      out.parameters.assign(b.data(), b.data() + p);
      out.outcome = NonlinearOutcome::kBadDerivative;
      out.failed_point = problem.failed_at() + 1;
      out.message = Row("迭代中模型对参数的导数在第%d个数据点无定义，请修改初值或公式。", out.failed_point);
      return out;
    }
    if (size == 0) break;
  }
  out.parameters.assign(b.data(), b.data() + p);
  out.rss = rss;
  out.relative_offset = RelativeOffset(j, r, r + Eigen::Map<const VectorXd>(y.data() + 1, n));

  if (!Identifiable(j, b)) {
    out.outcome = NonlinearOutcome::kSingular;
    out.message = "结束处雅可比矩阵奇异：参数无法由数据唯一确定（模型可能退化），结果不可用。请修改初值或公式。";
    return out;
  }
  if (out.relative_offset <= kRelativeOffsetLimit) {
    out.outcome = NonlinearOutcome::kConverged;
    out.message = "已收敛（相对偏移量小于0.001，迭代 " + std::to_string(out.iterations) + " 次）。";
    return out;
  }
  if (limit) {
    out.outcome = NonlinearOutcome::kIterationLimit;
    out.message = "在 " + std::to_string(max_iterations) + " 次迭代内未收敛，请增加迭代次数或修改初值。";
  } else {
    out.outcome = NonlinearOutcome::kStalled;
    out.message = "迭代停滞，未满足收敛准则（相对偏移量 " + Short(out.relative_offset) +
                  "），请修改初值。";
  }
  return out;
}

FitDetails NonlinearFitDetails(const Formula& model, int n, std::span<const double> y, std::span<const double> x,
                               const NonlinearFitResult& fit, double level, bool with_points) {
  FitDetails out;
  out.level = level;
  const int p = static_cast<int>(model.Parameters().size());
  if (fit.outcome != NonlinearOutcome::kConverged || static_cast<int>(fit.parameters.size()) != p || n < p ||
      !(level > 0 && level < 1)) {
    return out;
  }
  Problem problem(model, n, y, x);
  const VectorXd b = Eigen::Map<const VectorXd>(fit.parameters.data(), p);
  VectorXd r;
  MatrixXd j;
  if (!problem.Residuals(b, r) || !problem.Jacobian(b, j)) return out;

  const double rss = r.squaredNorm();
  FitSummary& s = out.summary;
  s.n = n;
  s.parameters = p;
  s.degrees_of_freedom = n - p;
  s.rss = rss;
  double mean = 0;
  for (int i = 1; i <= n; ++i) mean += y[static_cast<std::size_t>(i)];
  mean /= n;
  double tss = 0;
  for (int i = 1; i <= n; ++i) tss += (y[static_cast<std::size_t>(i)] - mean) * (y[static_cast<std::size_t>(i)] - mean);
  s.r_squared = tss > 0 ? 1 - rss / tss : std::numeric_limits<double>::quiet_NaN();
  out.parameters.resize(static_cast<std::size_t>(p));
  for (int k = 0; k < p; ++k) out.parameters[static_cast<std::size_t>(k)].estimate = b(k);
  if (s.degrees_of_freedom <= 0) {
    out.status = DetailsStatus::kNoDegreesOfFreedom;
    s.adjusted_r_squared = std::numeric_limits<double>::quiet_NaN();
    return out;
  }
  const int df = s.degrees_of_freedom;
  s.adjusted_r_squared = tss > 0 ? 1 - (rss / tss) * (n - 1) / df : std::numeric_limits<double>::quiet_NaN();
  const double variance = rss / df;
  s.sigma = std::sqrt(variance);
  const bool perfect = rss == 0;
  if (!perfect) SetLikelihood(s, std::log(rss));

  // (J'J)⁻¹ = R⁻¹R⁻ᵀ from J's QR (with its column order undone).
  const Eigen::ColPivHouseholderQR<MatrixXd> qr(j);
  if (qr.rank() < p) {
    out.status = DetailsStatus::kSingular;
    out.parameters.clear();
    return out;
  }
  const MatrixXd upper = qr.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
  const MatrixXd r_inverse = upper.triangularView<Eigen::Upper>().solve(MatrixXd::Identity(p, p));
  const MatrixXd permuted = r_inverse * r_inverse.transpose();
  const auto& perm = qr.colsPermutation();
  MatrixXd inverse(p, p);
  for (int a = 0; a < p; ++a) {
    for (int c = 0; c < p; ++c) inverse(perm.indices()(a), perm.indices()(c)) = permuted(a, c);
  }
  const double critical = CriticalT(df, level);
  for (int k = 0; k < p; ++k) {
    ParameterDetails& d = out.parameters[static_cast<std::size_t>(k)];
    d.std_error = std::sqrt(variance * inverse(k, k));
    if (!perfect && d.std_error > 0) {
      d.has_test = true;
      d.t = d.estimate / d.std_error;
      d.p_value = TwoSidedP(df, d.t);
      d.lower = d.estimate - critical * d.std_error;
      d.upper = d.estimate + critical * d.std_error;
    }
  }
  out.status = DetailsStatus::kReady;
  if (!with_points) return out;

  // Leverage h(i) = |row i of Q₁|², Q₁ the first p columns of J's Q.
  const MatrixXd q1 = qr.householderQ() * MatrixXd::Identity(n, p);
  out.points.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    PointDetails& pt = out.points[static_cast<std::size_t>(i)];
    pt.residual = -r(i);
    pt.fitted = y[static_cast<std::size_t>(i) + 1] + r(i);
    pt.leverage = q1.row(i).squaredNorm();
    const double room = 1 - pt.leverage;
    if (perfect || !(room > 0)) continue;
    pt.has_standardized = true;
    pt.standardized = pt.residual / (s.sigma * std::sqrt(room));
    pt.cooks_distance = pt.standardized * pt.standardized * pt.leverage / (p * room);
  }
  return out;
}

namespace {

constexpr std::array<NonlinearTemplate, 8> kTemplates{{
    {"exp", "指数函数 y = a·e^(b·x)", "a*exp(b*x)"},
    {"exp-offset", "带常数项的指数函数 y = a·e^(b·x) + c", "a*exp(b*x)+c"},
    {"power", "幂函数 y = a·x^b", "a*x^b"},
    {"rise", "饱和增长 y = a·(1 − e^(−b·x))", "a*(1-exp(-b*x))"},
    {"logistic", "逻辑斯谛曲线 y = a / (1 + e^(−b·(x − c)))", "a/(1+exp(-b*(x-c)))"},
    {"gauss", "高斯峰 y = a·e^(−((x − b)/c)²/2)", "a*exp(-((x-b)/c)^2/2)"},
    {"michaelis-menten", "米氏方程 y = a·x / (b + x)", "a*x/(b+x)"},
    {"hill", "希尔方程 y = a·x^h / (k^h + x^h)", "a*x^h/(k^h+x^h)"},
}};

// The least-squares line v = c0 + c1·u over the pairs given; false when
// fewer than two distinct u.
bool Line(const std::vector<double>& u, const std::vector<double>& v, double& c0, double& c1) {
  const std::size_t m = u.size();
  if (m < 2) return false;
  double mu = 0, mv = 0;
  for (std::size_t i = 0; i < m; ++i) {
    mu += u[i];
    mv += v[i];
  }
  mu /= static_cast<double>(m);
  mv /= static_cast<double>(m);
  double suu = 0, suv = 0;
  for (std::size_t i = 0; i < m; ++i) {
    suu += (u[i] - mu) * (u[i] - mu);
    suv += (u[i] - mu) * (v[i] - mv);
  }
  if (!(suu > 0)) return false;
  c1 = suv / suu;
  c0 = mv - c1 * mu;
  return std::isfinite(c0) && std::isfinite(c1);
}

struct Points {
  std::vector<double> x, y;
  double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
};

Points Collect(int n, std::span<const double> y, std::span<const double> x) {
  Points p;
  for (int i = 1; i <= n && i < static_cast<int>(x.size()) && i < static_cast<int>(y.size()); ++i) {
    const double xi = x[static_cast<std::size_t>(i)], yi = y[static_cast<std::size_t>(i)];
    if (!std::isfinite(xi) || !std::isfinite(yi)) continue;
    p.x.push_back(xi);
    p.y.push_back(yi);
  }
  if (!p.x.empty()) {
    p.x_low = *std::min_element(p.x.begin(), p.x.end());
    p.x_high = *std::max_element(p.x.begin(), p.x.end());
    p.y_low = *std::min_element(p.y.begin(), p.y.end());
    p.y_high = *std::max_element(p.y.begin(), p.y.end());
  }
  return p;
}

// For y = a·g(x; θ) [+ c] with one nonlinear θ: the θ among the candidates
// whose linear least squares for a (and c) leaves the smallest RSS.
template <typename G>
std::vector<double> BestOfGrid(const Points& pts, const std::vector<double>& candidates, bool offset, G g) {
  double best = kInfinity;
  std::vector<double> out;
  for (const double theta : candidates) {
    std::vector<double> u(pts.x.size());
    bool ok = true;
    for (std::size_t i = 0; i < pts.x.size(); ++i) {
      u[i] = g(pts.x[i], theta);
      ok = ok && std::isfinite(u[i]);
    }
    if (!ok) continue;
    double a = 0, c = 0;
    if (offset) {
      if (!Line(u, pts.y, c, a)) continue;
    } else {
      double uu = 0, uy = 0;
      for (std::size_t i = 0; i < u.size(); ++i) {
        uu += u[i] * u[i];
        uy += u[i] * pts.y[i];
      }
      if (!(uu > 0)) continue;
      a = uy / uu;
    }
    double rss = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      const double e = a * u[i] + c - pts.y[i];
      rss += e * e;
    }
    if (std::isfinite(rss) && rss < best && a != 0) {
      best = rss;
      out = offset ? std::vector<double>{a, theta, c} : std::vector<double>{a, theta};
    }
  }
  return out;
}

// Rates of change to try for a scale of x: ±10^(−2..2)/span, 9 per decade.
std::vector<double> Rates(const Points& pts, bool both_signs) {
  const double span = std::max(pts.x_high - pts.x_low, std::max(std::fabs(pts.x_high), std::fabs(pts.x_low)));
  std::vector<double> out;
  if (!(span > 0)) return out;
  for (int k = -18; k <= 18; ++k) {
    const double rate = std::pow(10.0, k / 9.0) / span;
    out.push_back(rate);
    if (both_signs) out.push_back(-rate);
  }
  return out;
}

// y/(a − y) linearised for the sigmoid templates: the pairs (u(x), ln(y/(a−y)))
// for 0 < y < a.
bool SigmoidLine(const Points& pts, double a, bool log_x, double& c0, double& c1) {
  std::vector<double> u, v;
  for (std::size_t i = 0; i < pts.x.size(); ++i) {
    const double yi = pts.y[i];
    if (!(yi > 0 && yi < a) || (log_x && !(pts.x[i] > 0))) continue;
    u.push_back(log_x ? std::log(pts.x[i]) : pts.x[i]);
    v.push_back(std::log(yi / (a - yi)));
  }
  return Line(u, v, c0, c1) && c1 != 0;
}

}  // namespace

std::span<const NonlinearTemplate> NonlinearTemplates() { return kTemplates; }

std::vector<double> TemplateStartValues(int t, int n, std::span<const double> y, std::span<const double> x) {
  const Points pts = Collect(n, y, x);
  if (pts.x.size() < 2 || t < 0 || t >= static_cast<int>(kTemplates.size())) return {};
  const std::string key = kTemplates[static_cast<std::size_t>(t)].key;
  double c0 = 0, c1 = 0;
  if (key == "exp" || key == "power") {
    // ln|y| = ln|a| + b·x (or b·ln x) over the points of the commoner sign.
    int positive = 0;
    for (const double v : pts.y) positive += v > 0 ? 1 : (v < 0 ? -1 : 0);
    const double sign = positive >= 0 ? 1.0 : -1.0;
    std::vector<double> u, v;
    for (std::size_t i = 0; i < pts.x.size(); ++i) {
      if (!(pts.y[i] * sign > 0) || (key == "power" && !(pts.x[i] > 0))) continue;
      u.push_back(key == "power" ? std::log(pts.x[i]) : pts.x[i]);
      v.push_back(std::log(pts.y[i] * sign));
    }
    if (!Line(u, v, c0, c1)) return {};
    return {sign * std::exp(c0), c1};
  }
  if (key == "exp-offset") {
    return BestOfGrid(pts, Rates(pts, true), true, [](double xi, double b) { return std::exp(b * xi); });
  }
  if (key == "rise") {
    return BestOfGrid(pts, Rates(pts, false), false, [](double xi, double b) { return 1 - std::exp(-b * xi); });
  }
  if (key == "logistic") {
    // ln(y/(a − y)) = b·x − b·c with a a little above the largest y.
    const double a = pts.y_high > 0 ? pts.y_high * 1.05 : 0;
    if (!(a > 0) || !SigmoidLine(pts, a, false, c0, c1)) return {};
    return {a, c1, -c0 / c1};
  }
  if (key == "gauss") {
    // ln y = α + β·x + γ·x² over the positive y; else the peak's place and width.
    std::vector<double> u, v;
    for (std::size_t i = 0; i < pts.x.size(); ++i) {
      if (pts.y[i] > 0) {
        u.push_back(pts.x[i]);
        v.push_back(std::log(pts.y[i]));
      }
    }
    if (u.size() >= 3) {
      MatrixXd design(static_cast<Eigen::Index>(u.size()), 3);
      VectorXd rhs(static_cast<Eigen::Index>(u.size()));
      const double centre = (pts.x_low + pts.x_high) / 2;
      for (std::size_t i = 0; i < u.size(); ++i) {
        const double d = u[i] - centre;
        design.row(static_cast<Eigen::Index>(i)) << 1, d, d * d;
        rhs(static_cast<Eigen::Index>(i)) = v[i];
      }
      const VectorXd c = design.colPivHouseholderQr().solve(rhs);
      if (c.allFinite() && c(2) < 0) {
        const double b = centre - c(1) / (2 * c(2));
        const double width = std::sqrt(-1 / (2 * c(2)));
        const double a = std::exp(c(0) - c(1) * c(1) / (4 * c(2)));
        if (std::isfinite(a) && std::isfinite(b) && width > 0 && std::isfinite(width)) return {a, b, width};
      }
    }
    const auto peak = std::max_element(pts.y.begin(), pts.y.end());
    const double width = (pts.x_high - pts.x_low) / 4;
    if (!(width > 0)) return {};
    return {*peak, pts.x[static_cast<std::size_t>(peak - pts.y.begin())], width};
  }
  if (key == "michaelis-menten") {
    // Hanes–Woolf: x/y = b/a + x/a.
    std::vector<double> u, v;
    for (std::size_t i = 0; i < pts.x.size(); ++i) {
      if (pts.y[i] != 0) {
        u.push_back(pts.x[i]);
        v.push_back(pts.x[i] / pts.y[i]);
      }
    }
    if (!Line(u, v, c0, c1) || c1 == 0) return {};
    const double a = 1 / c1;
    return {a, c0 * a};
  }
  if (key == "hill") {
    // ln(y/(a − y)) = h·ln x − h·ln k with a a little above the largest y.
    const double a = pts.y_high > 0 ? pts.y_high * 1.05 : 0;
    if (!(a > 0) || !SigmoidLine(pts, a, true, c0, c1)) return {};
    const double k = std::exp(-c0 / c1);
    if (!std::isfinite(k)) return {};
    return {a, c1, k};
  }
  return {};
}

}  // namespace chengheng
