/*
 * Turns fitting outcomes into the user's messages and formats the combination window's texts.
 * DomainMessage builds the domain failure text for two callers: TransformDomainMessage adds the
 * sentence saying the choice falls back to 线性函数, and RunDomainMessage leaves it out. The outcome
 * functions map each enum value to a fixed text, and some values map to an empty string.
 */
#include "reports/regression_messages.h"

#include "numeric/number_text.h"

namespace chengheng {

namespace {

// DomainFailure::None returns an empty TitledMessage, with both title and text empty.
TitledMessage DomainMessage(int column, const DomainCheckResult& failure, int transform, bool with_fallback) {
  const TransformEntry& t = Transform(transform);
  const std::string& name = t.TransformName;
  std::string second;
  switch (failure.Failure) {
    case DomainFailure::Range:
      // The range message quotes the transform's own DomainFrom and DomainTo.
      second = "[" + name + "]要求 " + GeneralText(t.DomainFrom) + " 至 " + GeneralText(t.DomainTo) +
               "，数值超出范围错误？";
      break;
    case DomainFailure::Zero:
      second = "[" + name + "]要求数据不能为零，数值为零错误？";
      break;
    case DomainFailure::Computation:
      second = "在计算其[" + name + "]时，超出了程序可计算范围，发生溢出错误？";
      break;
    case DomainFailure::None:
      return {};
  }
  TitledMessage m;
  m.title = DomainFailureText(failure.Failure);
  // The text names the column, the row and the offending value, then the reason after an empty
  // line.
  m.text = "对于第 " + std::to_string(column) + " 列、第 " + std::to_string(failure.Row) + " 行的数据 X= " +
           GeneralText(failure.Value) + " 的值，" + "\r\n\r\n" + second;
  if (with_fallback) m.text += "\r\n\r\n你当前的函数选项被取消了！程序自动选择[线性函数]！";
  return m;
}

}  // namespace

TitledMessage TransformDomainMessage(int column, const DomainCheckResult& failure, int transform) {
  return DomainMessage(column, failure, transform, true);
}

TitledMessage RunDomainMessage(int column, const DomainCheckResult& failure, int transform) {
  return DomainMessage(column, failure, transform, false);
}

// kSolved, kDomain and kStopped leave the switch and get an empty string.
std::string MultivariateMessage(MultivariateOutcome outcome) {
  switch (outcome) {
    case MultivariateOutcome::kNoRegressor:
      return kMultivariateNoRegressor;
    case MultivariateOutcome::kNoY:
      return kMultivariateNoY;
    case MultivariateOutcome::kReadFault:
      return kMultivariateReadFault;
    case MultivariateOutcome::kFitFault:
      return kMultivariateFitFault;
    case MultivariateOutcome::kSolved:
    case MultivariateOutcome::kDomain:
    case MultivariateOutcome::kStopped:
      break;
  }
  return std::string();
}

// kOtherFault and kDomain leave the switch and receive the general error text at the end.
std::string CombinationMessage(CombinationOutcome outcome) {
  switch (outcome) {
    case CombinationOutcome::kSolved:
      return std::string();
    case CombinationOutcome::kAssembleFault:
      return "Error！提取及合并数组数据过程中出现错误，某些数据可能存在溢出错误或除零错误！";
    case CombinationOutcome::kNormalEquationsFault:
      return "第四步：数据转换行列式时出错了，有可能两数据列相同或成比例等因素导致为零错误？";
    case CombinationOutcome::kSingular:
      return "第四步：有可能两数据列相同或成比例等因素导致为零错误？";
    case CombinationOutcome::kConstantFault:
      return "第五步：转换行列式溢出错误？";
    case CombinationOutcome::kCoefficientFault:
      return "第六步：转换行列式溢出错误？";
    case CombinationOutcome::kStopped:  // the caller stopped the run and says nothing
      return std::string();
    case CombinationOutcome::kOtherFault:
    case CombinationOutcome::kDomain:  // a titled message of its own: RunDomainMessage
      break;
  }
  return "Error！相关回归分析过程中出现错误，可能存在溢出错误或除零错误！";
}

// For example, t = 0.95 gives "95.00％".
std::string PercentText(double t) { return FormatByPattern(t * 100, "0.00######") + "％"; }

std::string CombinationTermText(const CombinationTerm& term) {
  const std::string bare = Transform(term.transform).TransformBareTerm;
  // For example, column 3 becomes "X03", and it replaces every X in the bare term.
  const std::string column = "X" + FormatByPattern(term.column, "00");
  std::string out;
  for (char c : bare) {
    if (c == 'X') {
      out += column;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string CombinationGroupText(const std::string& letter, const std::array<std::string, 3>& terms,
                                 const std::string& o1, bool set1, const std::string& o2, bool set2) {
  std::string text;
  // When both operators are set, the text is "( t0 o1 t1 )" then o2 then t2. With only o2 set,
  // terms[1] is skipped. With neither set, only terms[0] is shown.
  if (set2 && set1) {
    text = "( " + terms[0] + o1 + terms[1] + " )" + o2 + terms[2];
  } else if (set2) {
    text = terms[0] + o2 + terms[2];
  } else if (set1) {
    text = terms[0] + o1 + terms[1];
  } else {
    text = terms[0];
  }
  return letter + " = " + text + "\r\n";
}

CombinationResultTexts FormatCombinationResult(const CombinationResult& r) {
  CombinationResultTexts t;
  // All four coefficients, A to D, are formatted whether or not the run used C and D.
  for (std::size_t i = 0; i < 4; ++i) t.coefficients[i] = FormatByPattern(r.coefficients[i], kCombinationResultPattern);
  t.R = FormatByPattern(r.R, kCombinationResultPattern);
  t.S = FormatByPattern(r.S, kCombinationResultPattern);
  t.T = PercentText(r.T);
  return t;
}

}  // namespace chengheng
