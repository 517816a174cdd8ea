/*
 * Builds the text shown for an order-n determinant of the workspace's value matrix.
 * WorkspaceDeterminant picks a fixed-order routine for orders 2 to 6 and the general one
 * otherwise. The checked overload passes that figure to CheckDeterminant, prints the value the
 * check settles on after the order prefix, and appends the recomputation notice when the check
 * mended it.
 */
#include "reports/determinant_message.h"

#include "linalg/determinant.h"
#include "linalg/solve_check.h"
#include "numeric/numeric_error.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "reports/report_common.h"

namespace chengheng {

std::string DeterminantMessagePrefix(int n) {
  static const char* const kOrderWords[] = {"二", "三", "四", "五", "六", "七", "八", "九"};
  if (n < 2 || n > 9) return {};
  // n - 2 maps order 2 to the first word, so n = 9 takes the eighth and last entry.
  return std::string("左上角的 [") + kOrderWords[n - 2] + "阶行列式] 的值 ==  ";
}

double WorkspaceDeterminant(const Workspace& ws, int n) {
  const Matrix& a = ws.ValueMatrix;
  switch (n) {
    case 2: return Determinant2(a);
    case 3: return Determinant3(a);
    case 4: return Determinant4(a);
    case 5: return Determinant5(a);
    case 6: return Determinant6(a);
    default: return Determinant(n, a);
  }
}

std::string DeterminantMessage(int n, double value) {
  return DeterminantMessagePrefix(n) + TrimBlanks(GeneralText(value));
}

std::string DeterminantMessage(const Workspace& ws, int n, bool* fault) {
  const CheckedDeterminant checked = CheckDeterminant(n, ws.ValueMatrix, WorkspaceDeterminant(ws, n));
  // The fault flag follows the checked value, not the expansion's raw figure.
  if (fault != nullptr) *fault = IsNumericError(checked.value);
  std::string text = DeterminantMessage(n, checked.value);
  if (checked.mended) text += std::string(kCrLf) + std::string(kSolveRecomputedNotice);
  return text;
}

}  // namespace chengheng
