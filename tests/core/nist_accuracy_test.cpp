// The NIST StRD linear regression sets, each run through the route a user
// takes (the straight line, the quadratic form, the multivariate window with
// transformed or pasted power columns, the combination window), against the
// certified values in the files' headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/workspace.h"
#include "fitting/combination.h"
#include "fitting/multivariate.h"
#include "fitting/one_variable.h"

namespace chengheng {
namespace {

struct NistSet {
  std::map<std::string, double> certified;  // B0.., "S", "R2"
  std::vector<double> y, x;                 // the first two data columns
  std::vector<std::vector<double>> rows;    // every data column
};

NistSet Load(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/nist/" + name + ".dat");
  NistSet set;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (number < 60) {
      std::string second;
      if (first.size() >= 2 && first[0] == 'B' && std::isdigit(static_cast<unsigned char>(first[1]))) {
        words >> set.certified[first];
      } else if (first == "Standard" && (words >> second) && second == "Deviation") {
        words >> set.certified["S"];
      } else if (first == "R-Squared") {
        words >> set.certified["R2"];
      }
    } else if (number > 60 && !first.empty()) {
      std::vector<double> row{std::stod(first)};
      for (double v; words >> v;) row.push_back(v);
      set.rows.push_back(row);
    }
  }
  for (const auto& r : set.rows) {
    set.y.push_back(r[0]);
    set.x.push_back(r.size() > 1 ? r[1] : 0);
  }
  return set;
}

// What a route shows: the coefficients B0, B1, ... and R and S.
struct Shown {
  bool ok = false;
  std::vector<double> b;
  double R = 0;
  double S = 0;
};

// The log relative error, capped at 15; the absolute error where c = 0.
double Lre(double x, double c) {
  const double err = c == 0 ? std::fabs(x) : std::fabs(x - c) / std::fabs(c);
  return err == 0 ? 15 : std::min(15.0, -std::log10(err));
}

Vector Indexed(const std::vector<double>& v) {
  Vector out{0};
  out.insert(out.end(), v.begin(), v.end());
  return out;
}

Shown StraightLine(const NistSet& s) {
  const int n = static_cast<int>(s.y.size());
  const OneVariableFit f = FitOneVariable(1, 0, n, Indexed(s.y), Indexed(s.x), true, 0.15);
  return {f.ok, {f.params.A, f.params.B}, f.quality.R, f.quality.S};
}

Shown QuadraticForm(const NistSet& s) {
  const int n = static_cast<int>(s.y.size());
  const OneVariableFit f = FitOneVariable(2, 1, n, Indexed(s.y), Indexed(s.x), true, 0.15);
  return {f.ok, {f.params.A, f.params.B, f.params.C}, f.quality.R, f.quality.S};
}

// The multivariate window on a table whose column 1 is Y, the others the
// regressors, each with its transform.
Shown Multivariate(const std::vector<std::vector<double>>& rows, const std::vector<int>& transforms) {
  Workspace ws;
  ws.RowCount = static_cast<int>(rows.size());
  ws.ValidColumnCount = static_cast<int>(rows[0].size());
  for (int r = 1; r <= ws.RowCount; ++r) {
    for (int c = 1; c <= ws.ValidColumnCount; ++c) {
      ws.ValueMatrix(r, c) = rows[static_cast<std::size_t>(r) - 1][static_cast<std::size_t>(c) - 1];
    }
  }
  const MultivariateTable table = PrepareMultivariateData(ws);
  ColumnChoices choices{};
  for (int c = 1; c <= ws.ValidColumnCount; ++c) {
    choices[static_cast<std::size_t>(c)].selected = true;
    choices[static_cast<std::size_t>(c)].transform = transforms[static_cast<std::size_t>(c) - 1];
  }
  MultivariateModel model;
  if (!AssembleModelData(table, 1, choices, model)) return {};
  const MultivariateFitResult f = MultivariateFit(model.m, model.p, model.Y, model.X, 0.15);
  return {f.ok, std::vector<double>(f.coefficients.begin(), f.coefficients.end()), f.R, f.S};
}

// Y and X with the powers X^2 .. X^degree pasted as columns of their own.
Shown PowerColumns(const NistSet& s, int degree) {
  std::vector<std::vector<double>> rows;
  for (std::size_t i = 0; i < s.y.size(); ++i) {
    std::vector<double> row{s.y[i]};
    for (int k = 1; k <= degree; ++k) row.push_back(std::pow(s.x[i], k));
    rows.push_back(row);
  }
  return Multivariate(rows, std::vector<int>(static_cast<std::size_t>(degree) + 1, 0));
}

// Y, X and X again with the 平方函数 transform.
Shown SquaredColumn(const NistSet& s) {
  std::vector<std::vector<double>> rows;
  for (std::size_t i = 0; i < s.y.size(); ++i) rows.push_back({s.y[i], s.x[i], s.x[i]});
  return Multivariate(rows, {0, 0, 1});
}

// The combination window: Y = column 1, U = column 2, V = column 2 squared.
Shown Combination(const NistSet& s) {
  Workspace ws;
  ws.RowCount = static_cast<int>(s.y.size());
  ws.ValidColumnCount = 2;
  for (int r = 1; r <= ws.RowCount; ++r) {
    ws.ValueMatrix(r, 1) = s.y[static_cast<std::size_t>(r) - 1];
    ws.ValueMatrix(r, 2) = s.x[static_cast<std::size_t>(r) - 1];
  }
  CombinationSetup setup;
  setup.y = {1, 0};
  setup.groups[0].terms[0] = {2, 0};
  setup.groups[1].terms[0] = {2, 1};
  setup.term_count = 2;
  const CombinationResult r = RunCombinationFit(ws, setup, 0.15);
  return {r.outcome == CombinationOutcome::kSolved, {r.coefficients[0], r.coefficients[1], r.coefficients[2]}, r.R,
          r.S};
}

struct Case {
  const char* set;
  const char* route;
  std::function<Shown(const NistSet&)> run;
  double min_lre;
};

TEST(NistAccuracy, CertifiedValuesThroughEveryRoute) {
  const auto all = [](const NistSet& s) { return Multivariate(s.rows, std::vector<int>(s.rows[0].size(), 0)); };
  const auto degree = [](int d) { return [d](const NistSet& s) { return PowerColumns(s, d); }; };
  const std::vector<Case> cases = {
      {"Norris", "straight line", StraightLine, 12},
      {"Pontius", "quadratic form", QuadraticForm, 10},
      {"Pontius", "multivariate X, X^2", SquaredColumn, 10},
      {"Pontius", "combination U = X, V = X^2", Combination, 10},
      {"Longley", "multivariate", all, 13},
      {"Wampler1", "multivariate powers", degree(5), 13},
      {"Wampler2", "multivariate powers", degree(5), 13},
      {"Wampler3", "multivariate powers", degree(5), 13},
      {"Wampler4", "multivariate powers", degree(5), 13},
      {"Wampler5", "multivariate powers", degree(5), 13},
      {"Filip", "multivariate powers", degree(10), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " by " + c.route);
    const NistSet s = Load(c.set);
    const Shown shown = c.run(s);
    ASSERT_TRUE(shown.ok);
    for (std::size_t j = 0; j < shown.b.size(); ++j) {
      const double certified = s.certified.at("B" + std::to_string(j));
      EXPECT_GE(Lre(shown.b[j], certified), c.min_lre) << "B" << j << " = " << shown.b[j];
    }
    // R and S are rounded to 10 decimals, which caps their digits.
    const double r = std::sqrt(s.certified.at("R2"));
    const double sd = s.certified.at("S");
    EXPECT_LE(std::fabs(shown.R - r), 1e-9 + 1e-8 * r) << "R = " << shown.R;
    EXPECT_LE(std::fabs(shown.S - sd), 1e-9 + 1e-8 * sd) << "S = " << shown.S;
  }
}

}  // namespace
}  // namespace chengheng
