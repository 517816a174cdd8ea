#pragma once

// The NIST StRD nonlinear reference sets as the tests and the benchmark read
// them from tests/data/nist-nls/, with their models as typed here.

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace chengheng {

// A nonlinear reference set: the model's parameters bK with both starts,
// the certified values and standard deviations, the certified RSS, the data.
struct NlsSet {
  std::map<std::string, std::array<double, 4>> b;  // start 1, start 2, certified, certified SD
  double rss = 0;
  std::vector<double> y{0}, x{0};  // from element 1
};

inline NlsSet LoadNlsSet(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/nist-nls/" + name + ".dat");
  NlsSet set;
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (data) {
      set.y.push_back(std::stod(first));
      double x = 0;
      words >> x;
      set.x.push_back(x);
    } else if (first == "Data:") {
      std::string second;
      data = (words >> second) && second == "y";
    } else if (first.size() >= 2 && first[0] == 'b' && std::isdigit(static_cast<unsigned char>(first[1]))) {
      std::string equals;
      std::array<double, 4> v{};
      if ((words >> equals >> v[0] >> v[1] >> v[2] >> v[3]) && equals == "=") set.b[first] = v;
    } else if (first == "Residual" && line.find("Sum of Squares:") != std::string::npos) {
      set.rss = std::stod(line.substr(line.find(':') + 1));
    }
  }
  return set;
}

inline double Lre(double value, double certified) {
  const double err = std::fabs(value - certified) / std::fabs(certified);
  return err == 0 ? 15 : std::min(15.0, -std::log10(err));
}

struct NistCase {
  const char* name;
  const char* model;
};

// The 26 one-predictor sets with their models as typed here (Nelson, whose
// model takes two predictors, is left out).
inline constexpr NistCase kNist[] = {
    {"Misra1a", "b1*(1-exp(-b2*x))"},
    {"Chwirut2", "exp(-b1*x)/(b2+b3*x)"},
    {"Chwirut1", "exp(-b1*x)/(b2+b3*x)"},
    {"Lanczos3", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
    {"Gauss1", "b1*exp(-b2*x) + b3*exp(-(x-b4)**2/b5**2) + b6*exp(-(x-b7)**2/b8**2)"},
    {"Gauss2", "b1*exp(-b2*x) + b3*exp(-(x-b4)**2/b5**2) + b6*exp(-(x-b7)**2/b8**2)"},
    {"DanWood", "b1*x**b2"},
    {"Misra1b", "b1*(1-(1+b2*x/2)**(-2))"},
    {"Kirby2", "(b1 + b2*x + b3*x**2)/(1 + b4*x + b5*x**2)"},
    {"Hahn1", "(b1+b2*x+b3*x**2+b4*x**3)/(1+b5*x+b6*x**2+b7*x**3)"},
    {"MGH17", "b1 + b2*exp(-x*b4) + b3*exp(-x*b5)"},
    {"Lanczos1", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
    {"Lanczos2", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
    {"Gauss3", "b1*exp(-b2*x) + b3*exp(-(x-b4)**2/b5**2) + b6*exp(-(x-b7)**2/b8**2)"},
    {"Misra1c", "b1*(1-(1+2*b2*x)**(-.5))"},
    {"Misra1d", "b1*b2*x*((1+b2*x)**(-1))"},
    {"Roszman1", "b1 - b2*x - arctan(b3/(x-b4))/pi"},
    {"ENSO",
     "b1 + b2*cos(2*pi*x/12) + b3*sin(2*pi*x/12) + b5*cos(2*pi*x/b4) + b6*sin(2*pi*x/b4) + b8*cos(2*pi*x/b7) + "
     "b9*sin(2*pi*x/b7)"},
    {"MGH09", "b1*(x**2+x*b2) / (x**2+x*b3+b4)"},
    {"Thurber", "(b1 + b2*x + b3*x**2 + b4*x**3) / (1 + b5*x + b6*x**2 + b7*x**3)"},
    {"BoxBOD", "b1*(1-exp(-b2*x))"},
    {"Rat42", "b1 / (1+exp(b2-b3*x))"},
    {"MGH10", "b1 * exp(b2/(x+b3))"},
    {"Eckerle4", "(b1/b2) * exp(-0.5*((x-b3)/b2)**2)"},
    {"Rat43", "b1 / ((1+exp(b2-b3*x))**(1/b4))"},
    {"Bennett5", "b1 * (b2+x)**(-1/b3)"},
};

}  // namespace chengheng
