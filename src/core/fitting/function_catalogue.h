#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "numeric/matrix.h"

namespace chengheng {

// One form Y = f(X) of the one-variable catalogue.
struct FunctionEntry {
  std::string FunctionName;
  std::string FormulaText;
  std::string ParameterLetters;  // "", "B", "C" or "CD"
  double DemoYFrom = 0;
  double DemoYTo = 0;
  double DemoXFrom = 0;
  double DemoXTo = 0;
};

inline constexpr int kFunctionCatalogueSize = 101;  // entries 0..100, 0..28 filled
inline constexpr int kFunctionFormCount = 29;

// The catalogue: entries 0..28 filled, 29..100 empty. Filled on first use;
// FillFunctionCatalogue exists so start-up can fill it at a known moment.
const std::array<FunctionEntry, kFunctionCatalogueSize>& FunctionCatalogue();
void FillFunctionCatalogue();

// The first index 0..28 whose name equals `name` exactly; 29 when none does.
int FindFunctionIndex(std::string_view name);

// True for the square-root forms whose curve has a + and a - branch.
bool IsTwoValuedForm(int i);
// True for the forms with the two parameters C and D.
bool IsTwoTermForm(int i);

// The values of one evaluation (slots 1..count; slot 0 unused). On a fault
// count is 0 and slots 1 and 2 hold NumericErrorValue.
struct FormValues {
  int count = 0;
  std::array<double, 10> values{};
};

// Evaluates form i at X with parameters A..D. mode 0 adds the constant A to
// forms 2..28, any other mode adds A + B*X. Forms 10 and 12..15 give two
// values (the + and - branch of C*sqrt(X)); the others one. A fault (domain,
// division by zero, overflow) or an index outside 0..28 gives count 0.
FormValues EvaluateFunction(int i, int mode, double x, double a, double b, double c, double d);

// Fills yfit(1..n) with the value of form i at each X(j); for two-valued
// forms the branch nearer to Y(j) (the lower slot on a tie). A point that
// cannot be evaluated gets NumericErrorValue and makes the result false; the
// other points are still evaluated. yfit is resized to n + 1.
bool EvaluateFunctionAtPoints(int i, int mode, int n, std::span<const double> y,
                              std::span<const double> x, Vector& yfit, double a, double b,
                              double c, double d);

}  // namespace chengheng
