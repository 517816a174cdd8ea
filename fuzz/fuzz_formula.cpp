// Fuzz target: the model formula parser and its evaluation on arbitrary
// bytes. Parsing may not crash or hang; a refusal names a position within
// the text (or one past its end); a formula has 1 to 20 parameters, parses
// again from its own text to the same parameters, and an evaluation that
// succeeds gives finite numbers, the same at one point as over many.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "nonlinear/formula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  chengheng::FormulaError error;
  const std::optional<chengheng::Formula> formula = chengheng::Formula::Parse(text, error);
  if (!formula) {
    if (error.message.empty() || error.position < 0 || static_cast<std::size_t>(error.position) > size + 1) std::abort();
    return 0;
  }
  const std::size_t p = formula->Parameters().size();
  if (p < 1 || p > static_cast<std::size_t>(chengheng::kMaxFormulaParameters)) std::abort();
  chengheng::FormulaError again_error;
  const auto again = chengheng::Formula::Parse(formula->Text(), again_error);
  if (!again || again->Parameters() != formula->Parameters()) std::abort();

  const std::vector<double> x = {-2.5, -1, 0, 0.5, 1, 3, 1e6};
  std::vector<double> b(p);
  for (std::size_t j = 0; j < p; ++j) b[j] = 0.5 + 0.75 * static_cast<double>(j);
  std::vector<double> values(x.size()), jacobian(x.size() * p);
  int failed_at = 0;
  const bool all = formula->EvaluateMany(x, b, values, jacobian, failed_at);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double value = 0;
    std::vector<double> gradient(p);
    const bool ok = formula->Evaluate(x[i], b, value, gradient);
    if (!all && ok != (static_cast<int>(i) < failed_at) && static_cast<int>(i) <= failed_at) std::abort();
    if (!ok) continue;
    if (!std::isfinite(value) || (all && value != values[i])) std::abort();
    for (std::size_t j = 0; j < p; ++j) {
      if (!std::isfinite(gradient[j]) || (all && gradient[j] != jacobian[i * p + j])) std::abort();
    }
  }
  return 0;
}
