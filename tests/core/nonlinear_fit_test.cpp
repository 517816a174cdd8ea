#include "nonlinear/nonlinear_fit.h"
#include "nist_nls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace chengheng {
namespace {

struct NistRun {
  NonlinearFitResult fit;
  double parameters = 15, errors = 15, rss = 15;  // the least LRE of each kind
  bool meets_floors = false;
};

NistRun RunNist(const NistCase& c, int start) {
  const NlsSet set = LoadNlsSet(c.name);
  FormulaError error;
  const auto model = Formula::Parse(c.model, error);
  EXPECT_TRUE(model.has_value()) << c.name << ": " << error.message;
  NistRun run;
  if (!model) return run;
  std::vector<double> b0;
  for (const std::string& name : model->Parameters()) b0.push_back(set.b.at(name)[start - 1]);
  const int n = static_cast<int>(set.y.size()) - 1;
  run.fit = FitNonlinear(*model, n, set.y, set.x, b0);
  if (run.fit.outcome != NonlinearOutcome::kConverged) return run;
  const FitDetails details = NonlinearFitDetails(*model, n, set.y, set.x, run.fit, 0.95, false);
  EXPECT_EQ(details.status, DetailsStatus::kReady) << c.name;
  if (details.status != DetailsStatus::kReady) return run;
  for (std::size_t k = 0; k < model->Parameters().size(); ++k) {
    const auto& certified = set.b.at(model->Parameters()[k]);
    run.parameters = std::min(run.parameters, Lre(details.parameters[k].estimate, certified[2]));
    run.errors = std::min(run.errors, Lre(details.parameters[k].std_error, certified[3]));
  }
  run.rss = Lre(details.summary.rss, set.rss);
  // Lanczos1's residuals lie at the rounding of its data: in doubles its
  // RSS and standard errors keep only a few digits.
  const bool lanczos1 = std::string(c.name) == "Lanczos1";
  run.meets_floors = lanczos1 ? run.parameters >= 6 : run.parameters >= 7 && run.errors >= 5 && run.rss >= 8;
  return run;
}

// Every set from the near start reaches the floors; from the far start at
// least 22 of 26 do, and a run that does not ends in a failure outcome —
// never in a converged-looking answer away from the certified minimum.
TEST(NonlinearNist, BothStartsReachTheCertifiedMinimumOrSayTheyFailed) {
  int far_passes = 0;
  std::ostringstream table;
  for (const NistCase& c : kNist) {
    for (const int start : {1, 2}) {
      const NistRun run = RunNist(c, start);
      const bool converged = run.fit.outcome == NonlinearOutcome::kConverged;
      table << c.name << " start " << start << ": " << (converged ? "converged" : run.fit.message) << " params "
            << run.parameters << " SE " << run.errors << " RSS " << run.rss << " iterations " << run.fit.iterations
            << " polish " << run.fit.polish_steps << "\n";
      // From the far start the damped steps end where b2 is so large that
      // e^(−b2·x) vanishes at every point: a minimum of sorts whose b2 the
      // data do not determine, which must not pass for a result.
      if (std::string(c.name) == "BoxBOD" && start == 1) {
        EXPECT_EQ(run.fit.outcome, NonlinearOutcome::kSingular);
      }
      if (converged) {
        EXPECT_TRUE(run.meets_floors) << c.name << " start " << start << " claims convergence: parameters LRE "
                                      << run.parameters << ", SE " << run.errors << ", RSS " << run.rss;
        // Reached here: every parameter to more than 9.5 digits (the floors
        // above are what a converged claim must meet at the least).
        EXPECT_GE(run.parameters, 9.5) << c.name << " start " << start;
      }
      if (start == 2) {
        EXPECT_TRUE(converged && run.meets_floors) << c.name << ": " << run.fit.message;
      }
      if (start == 1 && converged && run.meets_floors) ++far_passes;
    }
  }
  EXPECT_GE(far_passes, 22);
  std::cout << table.str();
}

Formula Parse(const std::string& text) {
  FormulaError error;
  auto f = Formula::Parse(text, error);
  EXPECT_TRUE(f.has_value()) << error.message;
  return *f;
}

// Each template's start values, computed from noise-free data with known
// parameters, lead the fit to those parameters.
TEST(NonlinearTemplates, StartValuesFromTheDataLeadToTheKnownParameters) {
  const struct {
    const char* key;
    std::vector<double> truth;
    double x0, dx;
  } cases[] = {
      {"exp", {2.5, -0.3}, 0, 0.5},           {"exp-offset", {3, -0.4, 1.5}, 0, 0.5},
      {"power", {1.5, 0.7}, 0.5, 0.5},        {"rise", {10, 0.35}, 0.5, 0.5},
      {"logistic", {8, 1.2, 5}, 0, 0.5},      {"gauss", {4, 6, 1.5}, 1, 0.5},
      {"michaelis-menten", {12, 3}, 0.5, 0.5}, {"hill", {10, 2.5, 4}, 0.5, 0.5},
  };
  const auto templates = NonlinearTemplates();
  ASSERT_EQ(templates.size(), std::size(cases));
  for (std::size_t t = 0; t < templates.size(); ++t) {
    const auto& c = cases[t];
    ASSERT_EQ(std::string(templates[t].key), c.key);
    const Formula model = Parse(templates[t].formula);
    const int n = 24;
    std::vector<double> x{0}, y{0};
    for (int i = 0; i < n; ++i) {
      double v = 0;
      x.push_back(c.x0 + c.dx * i);
      ASSERT_TRUE(model.Evaluate(x.back(), c.truth, v, {}));
      y.push_back(v * (1 + 0.01 * std::sin(3.0 * i)));  // a little noise, so the fit has residuals
    }
    const std::vector<double> start = TemplateStartValues(static_cast<int>(t), n, y, x);
    ASSERT_EQ(start.size(), c.truth.size()) << c.key;
    const NonlinearFitResult fit = FitNonlinear(model, n, y, x, start);
    ASSERT_EQ(fit.outcome, NonlinearOutcome::kConverged) << c.key << ": " << fit.message;
    for (std::size_t k = 0; k < c.truth.size(); ++k) {
      EXPECT_NEAR(fit.parameters[k], c.truth[k], 0.05 * std::fabs(c.truth[k])) << c.key << " parameter " << k;
    }
  }
}

// A model linear in its parameters, typed as a formula: the nonlinear
// details equal the exact linear ones (to the rounding of the Jacobian route).
TEST(NonlinearDetails, AStraightLineMatchesTheExactLinearDetails) {
  const std::vector<double> x{0, 0.2, 1.4, 2.4, 3.3, 4.4, 4.9, 6.6, 7.7, 8.8, 9.9};
  const std::vector<double> y{0, 41.988, 52.993, 65.787, 78.729, 81.983, 96.971, 105.783, 138.724, 146.359, 164.329};
  const int n = 10;
  const Formula model = Parse("a + b*x");
  const NonlinearFitResult fit = FitNonlinear(model, n, y, x, std::vector<double>{1, 1});
  ASSERT_EQ(fit.outcome, NonlinearOutcome::kConverged) << fit.message;
  const FitDetails got = NonlinearFitDetails(model, n, y, x, fit, 0.99, true);
  Matrix design(n + 1, 2);
  for (int i = 1; i <= n; ++i) design(i, 1) = x[static_cast<std::size_t>(i)];
  const FitDetails want = ComputeFitDetails(LinearModel{n, 1, true, y, &design}, 0.99, true);
  ASSERT_EQ(got.status, DetailsStatus::kReady);
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-11 * std::max(1.0, std::fabs(b)); };
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& g = got.parameters[k];
    const auto& w = want.parameters[k];
    for (const auto& [a, b] : {std::pair{g.estimate, w.estimate}, {g.std_error, w.std_error}, {g.t, w.t},
                               {g.p_value, w.p_value}, {g.lower, w.lower}, {g.upper, w.upper}}) {
      EXPECT_TRUE(near(a, b)) << a << " vs " << b;
    }
  }
  const FitSummary& gs = got.summary;
  const FitSummary& ws = want.summary;
  for (const auto& [a, b] : {std::pair{gs.rss, ws.rss}, {gs.sigma, ws.sigma}, {gs.r_squared, ws.r_squared},
                             {gs.adjusted_r_squared, ws.adjusted_r_squared}, {gs.log_likelihood, ws.log_likelihood},
                             {gs.aic, ws.aic}, {gs.bic, ws.bic}}) {
    EXPECT_TRUE(near(a, b)) << a << " vs " << b;
  }
  EXPECT_FALSE(gs.has_f);  // a typed model has no F test
  ASSERT_EQ(got.points.size(), want.points.size());
  for (std::size_t i = 0; i < got.points.size(); ++i) {
    const auto& g = got.points[i];
    const auto& w = want.points[i];
    for (const auto& [a, b] : {std::pair{g.fitted, w.fitted}, {g.residual, w.residual}, {g.leverage, w.leverage},
                               {g.standardized, w.standardized}, {g.cooks_distance, w.cooks_distance}}) {
      EXPECT_TRUE(near(a, b)) << "point " << i << ": " << a << " vs " << b;
    }
  }
}

// The ways a run can fail each say so, with no converged-looking result.
TEST(NonlinearFit, FailuresAreNamed) {
  const std::vector<double> x{0, 1, 2, 3, 4, 5, 6};
  const std::vector<double> y{0, 2.7, 7.4, 20.1, 54.6, 148.4, 403.4};
  const int n = 6;
  const struct {
    const char* model;
    std::vector<double> start;
    int max_iterations;
    NonlinearOutcome outcome;
    const char* message;
  } cases[] = {
      {"a*ln(b*x)", {1, -1}, 1000, NonlinearOutcome::kBadStart, "初值处模型在第1个数据点无定义"},
      {"a*exp(b*x)", {1, 0.1}, 2, NonlinearOutcome::kIterationLimit, "在 2 次迭代内未收敛"},
      // b·c is all the data determine: the Jacobian's columns are dependent.
      {"a*exp(b*c*x)", {1, 0.5, 2}, 1000, NonlinearOutcome::kSingular, "雅可比矩阵奇异"},
      {"a*exp(b*x)", {1}, 1000, NonlinearOutcome::kInvalid, "初值个数"},
  };
  for (const auto& c : cases) {
    const NonlinearFitResult fit = FitNonlinear(Parse(c.model), n, y, x, c.start, c.max_iterations);
    EXPECT_EQ(fit.outcome, c.outcome) << c.model << ": " << fit.message;
    EXPECT_NE(fit.message.find(c.message), std::string::npos) << fit.message;
    EXPECT_EQ(NonlinearFitDetails(Parse(c.model), n, y, x, fit, 0.95, true).status, DetailsStatus::kInvalid);
  }
  // A stop request ends the run.
  const NonlinearFitResult stopped =
      FitNonlinear(Parse("a*exp(b*x)"), n, y, x, std::vector<double>{1, 0.1}, 1000, [] { return true; });
  EXPECT_EQ(stopped.outcome, NonlinearOutcome::kStopped);
}

}  // namespace
}  // namespace chengheng
