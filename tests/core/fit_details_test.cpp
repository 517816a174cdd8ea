// The details of a linear fit (standard errors, t and p, intervals, R²,
// F, likelihood, per-point figures) against the NIST StRD linear sets'
// certified standard errors, residual standard deviation, R² and analysis
// of variance, and the cases that get a word instead of a number.
#include "inference/fit_details.h"
#include "data/workspace.h"
#include "fitting/multivariate.h"
#include "reports/fit_details_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace chengheng {
namespace {

struct Certified {
  std::vector<double> estimate, std_error;
  double sigma = 0, r_squared = 0, regression_ss = 0, residual_ss = 0, f = 0;
  bool f_infinite = false;
  std::vector<std::vector<double>> rows;  // y, x1, x2, ...
};

Certified Load(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/nist/" + name + ".dat");
  Certified c;
  std::string line;
  bool after_residual = false;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (number <= 60) {
      std::string second;
      if (first.size() >= 2 && first[0] == 'B' && std::isdigit(static_cast<unsigned char>(first[1]))) {
        double est = 0, sd = 0;
        words >> est >> sd;
        c.estimate.push_back(est);
        c.std_error.push_back(sd);
      } else if (first == "Residual" && !(words >> second)) {
        after_residual = true;  // "Residual" alone: the standard deviation follows
      } else if (first == "Standard" && after_residual) {
        words >> second >> c.sigma;
        after_residual = false;
      } else if (first == "R-Squared") {
        words >> c.r_squared;
      } else if (first == "Regression") {
        std::string f;
        double df = 0, ms = 0;
        words >> df >> c.regression_ss >> ms >> f;
        c.f_infinite = f == "Infinity";
        if (!c.f_infinite) c.f = std::stod(f);
      } else if (first == "Residual") {
        std::istringstream again(line);
        std::string word;
        double df = 0;
        again >> word >> df >> c.residual_ss;
      }
    } else if (!first.empty()) {
      std::vector<double> row{std::stod(first)};
      for (double v; words >> v;) row.push_back(v);
      c.rows.push_back(row);
    }
  }
  return c;
}

// Log relative error, capped at 15.
double Lre(double x, double c) {
  const double err = std::fabs(x - c) / std::fabs(c);
  return err == 0 ? 15 : std::min(15.0, -std::log10(err));
}

struct NistCase {
  const char* name;
  int degree;  // > 0: a polynomial in the one x column, its powers computed in doubles
  double floor;
};

TEST(FitDetails, NistCertifiedStatistics) {
  for (const NistCase& set : {NistCase{"Norris", 0, 13}, NistCase{"Pontius", 2, 13}, NistCase{"Longley", 0, 13},
                              NistCase{"Wampler1", 5, 13}, NistCase{"Wampler2", 5, 13}, NistCase{"Wampler3", 5, 13},
                              NistCase{"Wampler4", 5, 13}, NistCase{"Wampler5", 5, 13}, NistCase{"Filip", 10, 7}}) {
    SCOPED_TRACE(set.name);
    const Certified c = Load(set.name);
    // The route a user takes: the multivariate window on a table of Y and
    // the regressors (a polynomial's powers pasted as columns of their own).
    const int m = static_cast<int>(c.rows.size());
    const int p = set.degree > 0 ? set.degree : static_cast<int>(c.rows[0].size()) - 1;
    Workspace ws;
    ws.RowCount = m;
    ws.ValidColumnCount = p + 1;
    double max_y = 0;
    for (int i = 1; i <= m; ++i) {
      const auto& row = c.rows[static_cast<std::size_t>(i) - 1];
      ws.ValueMatrix(i, 1) = row[0];
      max_y = std::max(max_y, std::fabs(row[0]));
      for (int j = 1; j <= p; ++j) {
        ws.ValueMatrix(i, j + 1) = set.degree > 0 ? std::pow(row[1], j) : row[static_cast<std::size_t>(j)];
      }
    }
    const MultivariateTable table = PrepareMultivariateData(ws);
    ColumnChoices choices{};
    for (int col = 1; col <= p + 1; ++col) choices[static_cast<std::size_t>(col)].selected = true;
    const MultivariateRun run = RunMultivariateAnalysis(table, 1, choices, 0.15);
    ASSERT_EQ(run.outcome, MultivariateOutcome::kSolved);
    const FitDetails d = MultivariateDetails(table, 1, run.model, 0.95, true).details;
    ASSERT_EQ(d.status, DetailsStatus::kReady);
    ASSERT_EQ(d.parameters.size(), c.std_error.size());
    const auto score = [&](double shown, double certified, const char* what) {
      if (certified == 0) {
        EXPECT_LE(std::fabs(shown), 1e-13 * max_y) << what;
      } else {
        EXPECT_GE(Lre(shown, certified), set.floor) << what << " " << shown << " vs " << certified;
      }
    };
    for (std::size_t k = 0; k < c.std_error.size(); ++k) {
      score(d.parameters[k].estimate, c.estimate[k], "estimate");
      score(d.parameters[k].std_error, c.std_error[k], "standard error");
    }
    score(d.summary.sigma, c.sigma, "residual standard deviation");
    score(d.summary.r_squared, c.r_squared, "R²");
    score(d.summary.rss, c.residual_ss, "residual SS");
    if (c.f_infinite && d.summary.rss == 0) {
      // A perfect fit on the doubles held: no F, t or likelihood.
      EXPECT_FALSE(d.summary.has_f);
      EXPECT_FALSE(d.summary.has_likelihood);
      EXPECT_FALSE(d.parameters[1].has_test);
    } else if (c.f_infinite) {
      // Perfect in decimal, not quite in the doubles held (0.1 is not a
      // double): F is finite and enormous.
      ASSERT_TRUE(d.summary.has_f);
      EXPECT_GT(d.summary.f, 1e25);
    } else {
      ASSERT_TRUE(d.summary.has_f);
      score(d.summary.f, c.f, "F");
    }
    EXPECT_EQ(d.summary.degrees_of_freedom, m - p - 1);
    ASSERT_EQ(d.points.size(), static_cast<std::size_t>(m));
    // The leverages sum to the number of parameters.
    double leverage = 0;
    for (const auto& pt : d.points) leverage += pt.leverage;
    EXPECT_NEAR(leverage, p + 1, 1e-9 * (p + 1));
  }
}


// A model given by its rows: y, then the regressors.
struct Table {
  Matrix x;
  std::vector<double> y;
};
Table Rows(const std::vector<std::vector<double>>& rows) {
  const int m = static_cast<int>(rows.size());
  const int p = static_cast<int>(rows[0].size()) - 1;
  Table t{Matrix(m + 1, p + 1), std::vector<double>(static_cast<std::size_t>(m) + 1)};
  for (int i = 1; i <= m; ++i) {
    t.y[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i) - 1][0];
    for (int j = 1; j <= p; ++j) t.x(i, j) = rows[static_cast<std::size_t>(i) - 1][static_cast<std::size_t>(j)];
  }
  return t;
}

void ExpectClose(double shown, double expected, const char* what) {
  EXPECT_NEAR(shown, expected, 1e-12 * std::fabs(expected)) << what;
}

// A straight line through six points; the expected figures were computed
// from the stored doubles in exact rational arithmetic (Python's fractions)
// and, for the roots, the t and F tails and the t quantile, with mpmath at
// 40 digits.
TEST(FitDetails, StraightLineAgainstExactRationalArithmetic) {
  const Table t = Rows({{2.1, 1}, {3.9, 2}, {6.2, 3}, {7.8, 4}, {10.1, 5}, {12.2, 6}});
  const FitDetails d = ComputeFitDetails({6, 1, true, t.y, &t.x}, 0.95, true);
  ASSERT_EQ(d.status, DetailsStatus::kReady);
  const ParameterDetails& b0 = d.parameters[0];
  const ParameterDetails& b1 = d.parameters[1];
  ExpectClose(b0.estimate, -0.019999999999999662, "b0");
  ExpectClose(b0.std_error, 0.16653327995729064, "se b0");
  ExpectClose(b0.t, -0.12009611535381331, "t b0");
  ExpectClose(b0.p_value, 0.91019754203272272, "p b0");
  ExpectClose(b0.lower, -0.48237050998995321, "lower b0");
  ExpectClose(b0.upper, 0.44237050998995389, "upper b0");
  ExpectClose(b1.estimate, 2.0199999999999999, "b1");
  ExpectClose(b1.std_error, 0.042761798705987907, "se b1");
  ExpectClose(b1.t, 47.238424508021001, "t b1");
  ExpectClose(b1.p_value, 1.2013602560215745e-6, "p b1");
  ExpectClose(b1.lower, 1.9012742132933064, "lower b1");
  ExpectClose(b1.upper, 2.1387257867066934, "upper b1");
  EXPECT_FALSE(b0.has_vif);
  EXPECT_FALSE(b1.has_vif);  // one regressor inflates nothing
  const FitSummary& s = d.summary;
  EXPECT_EQ(s.n, 6);
  EXPECT_EQ(s.parameters, 2);
  EXPECT_EQ(s.degrees_of_freedom, 4);
  ExpectClose(s.rss, 0.12800000000000003, "RSS");
  ExpectClose(s.sigma, 0.1788854381999832, "sigma");
  ExpectClose(s.r_squared, 0.99821066610749982, "R²");
  ExpectClose(s.adjusted_r_squared, 0.99776333263437478, "adjusted R²");
  ExpectClose(s.f, 2231.4687499999991, "F");
  ExpectClose(s.f_p_value, 1.2013602560215745e-6, "p of F");
  ExpectClose(s.log_likelihood, 3.0288222536436875, "logL");
  // AIC = −2 logL + 6 cancels: its error is that of the terms.
  EXPECT_NEAR(s.aic, -0.057644507287374922, 1e-12 * 6);
  ExpectClose(s.bic, -0.68236609960320992, "BIC");
  const double leverage[] = {0.52380952380952381, 0.29523809523809524, 0.18095238095238095,
                             0.18095238095238095, 0.29523809523809524, 0.52380952380952381};
  const double standardized[] = {0.81009258730098161, -0.79907040585515039, 0.98830369120352618,
                                 -1.6059934982057268, 0.13317840097585854, 0.81009258730098109};
  const double cook[] = {0.36093749999999918, 0.13374269539810106, 0.10789616008653361,
                         0.28491329772850166, 0.0037150748721694819, 0.36093749999999872};
  // The intervals at a new x, inside the data and beyond it.
  struct AtX {
    double x, fitted, conf_lo, conf_hi, pred_lo, pred_hi;
  };
  for (const AtX& e : {AtX{3.5, 7.0499999999999998, 6.847237118161115, 7.2527628818388846, 6.5135398395395357,
                           7.586460160460464},
                       AtX{10, 20.179999999999999, 19.382089690891219, 20.977910309108778, 19.240139596061347,
                           21.119860403938651}}) {
    const std::vector<double> row = {0, e.x};
    const PointIntervals at = IntervalsAt(d, row);
    ASSERT_TRUE(at.ok);
    ExpectClose(at.fitted, e.fitted, "fitted at x");
    ExpectClose(at.confidence_lower, e.conf_lo, "confidence lower");
    ExpectClose(at.confidence_upper, e.conf_hi, "confidence upper");
    ExpectClose(at.prediction_lower, e.pred_lo, "prediction lower");
    ExpectClose(at.prediction_upper, e.pred_hi, "prediction upper");
  }
  for (int i = 0; i < 6; ++i) {
    const PointDetails& pt = d.points[static_cast<std::size_t>(i)];
    ExpectClose(pt.leverage, leverage[i], "leverage");
    ExpectClose(pt.standardized, standardized[i], "standardised residual");
    ExpectClose(pt.cooks_distance, cook[i], "Cook's distance");
    EXPECT_NEAR(pt.fitted + pt.residual, t.y[static_cast<std::size_t>(i) + 1], 1e-14 * 12.2);
  }
}

// What gets a word rather than a number.
TEST(FitDetails, EdgeCases) {
  {  // a perfect fit: standard errors 0, no test, no F, no likelihood
    const Table t = Rows({{3, 1}, {5, 2}, {7, 3}, {9, 4}});
    const FitDetails d = ComputeFitDetails({4, 1, true, t.y, &t.x}, 0.95, true);
    ASSERT_EQ(d.status, DetailsStatus::kReady);
    EXPECT_EQ(d.parameters[1].estimate, 2.0);
    EXPECT_EQ(d.parameters[1].std_error, 0.0);
    EXPECT_FALSE(d.parameters[1].has_test);
    EXPECT_FALSE(d.summary.has_f);
    EXPECT_FALSE(d.summary.has_likelihood);
    EXPECT_EQ(d.summary.r_squared, 1.0);
    EXPECT_FALSE(d.points[0].has_standardized);
  }
  {  // as many points as parameters: estimates only
    const Table t = Rows({{3, 1}, {5, 2}});
    const FitDetails d = ComputeFitDetails({2, 1, true, t.y, &t.x}, 0.95, false);
    EXPECT_EQ(d.status, DetailsStatus::kNoDegreesOfFreedom);
    EXPECT_EQ(d.parameters[1].estimate, 2.0);
    EXPECT_FALSE(IntervalsAt(d, std::vector<double>{0, 1.5}).ok);
  }
  {  // X constant: no unique fit
    const Table t = Rows({{3, 1}, {5, 1}, {4, 1}});
    EXPECT_EQ(ComputeFitDetails({3, 1, true, t.y, &t.x}, 0.95, false).status, DetailsStatus::kSingular);
  }
  {  // not a model
    const Table t = Rows({{3, 1}, {5, 2}});
    EXPECT_EQ(ComputeFitDetails({2, 1, true, t.y, &t.x}, 1.5, false).status, DetailsStatus::kInvalid);
    EXPECT_EQ(ComputeFitDetails({0, 1, true, t.y, &t.x}, 0.95, false).status, DetailsStatus::kInvalid);
  }
  {  // through the origin: y = b·x, R² about 0 (b = 31/14, RSS = 5/14, R² = 961/966)
    const Table t = Rows({{2, 1}, {4, 2}, {7, 3}});
    const FitDetails d = ComputeFitDetails({3, 1, false, t.y, &t.x}, 0.95, false);
    ASSERT_EQ(d.status, DetailsStatus::kReady);
    ASSERT_EQ(d.parameters.size(), 1u);
    EXPECT_EQ(d.parameters[0].estimate, 31.0 / 14);
    EXPECT_EQ(d.summary.rss, 5.0 / 14);
    EXPECT_EQ(d.summary.r_squared, 961.0 / 966);
    EXPECT_EQ(d.parameters[0].std_error, std::sqrt(5.0 / 392));
    EXPECT_FALSE(d.summary.has_f);
    EXPECT_FALSE(d.parameters[0].has_vif);
  }
}


// The texts: the residual table's CSV and the words in place of figures.
TEST(FitDetailsReport, ResidualCsvAndMissingFigures) {
  const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
  const std::vector<double> y = {0, 2.1, 3.9, 6.2, 7.8, 10.1, 12.2};
  const NamedFitDetails fit = OneVariableDetails(1, 1, 6, y, x, true, 0.95, true, "温度,℃", "产量");
  EXPECT_EQ(fit.subject, "线性函数   Y：产量   X：温度,℃");
  ASSERT_EQ(fit.details.status, DetailsStatus::kReady);
  EXPECT_EQ(fit.parameter_names, (std::vector<std::string>{"A", "B"}));
  const std::string csv = ResidualsCsv(fit);
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF序号,\"温度,℃\",产量,拟合值,残差,标准化残差,杠杆值,Cook距离\r\n1,1,2.1,"))
      << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);

  // A perfect line: no t, p or limits, no F, no likelihood.
  const std::vector<double> exact = {0, 3, 5, 7, 9, 11, 13};
  const std::string text = FitDetailsText(OneVariableDetails(1, 1, 6, exact, x, true, 0.95, false, "X"));
  EXPECT_NE(text.find("A          1         0   —   —    —    —"), std::string::npos) << text;
  EXPECT_NE(text.find("F检验p值    —"), std::string::npos) << text;
  EXPECT_NE(text.find("AIC         —"), std::string::npos) << text;

  // Two points, two parameters: estimates and the reason.
  const std::string two = FitDetailsText(OneVariableDetails(1, 1, 2, exact, x, true, 0.95, false, "X"));
  EXPECT_NE(two.find("没有剩余自由度"), std::string::npos) << two;
  // Form 0 has no details.
  EXPECT_EQ(OneVariableDetails(0, 1, 6, y, x, true, 0.95, false, "X").details.status, DetailsStatus::kInvalid);
}

}  // namespace
}  // namespace chengheng
