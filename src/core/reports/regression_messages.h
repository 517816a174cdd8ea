#pragma once

#include <array>
#include <string>

#include "fitting/combination.h"
#include "fitting/multivariate.h"
#include "fitting/transform_catalogue.h"

namespace chengheng {

// The message shown when a column's values do not suit the chosen transform:
// the title is the failure word ("超出范围错误", ...), the text names the
// column, the row and the value and says that the choice returns to 线性函数.
struct TitledMessage {
  std::string title;
  std::string text;
};
TitledMessage TransformDomainMessage(int column, const DomainCheckResult& failure, int transform);

// The same message for a value that fails when an analysis runs, with the
// transform kept: without the closing sentence about returning to 线性函数
// (which cannot help when 线性函数 itself is the transform that failed).
TitledMessage RunDomainMessage(int column, const DomainCheckResult& failure, int transform);

// The messages of the multivariate window.
inline constexpr const char* kMultivariateNoRegressor = "请选择X1--Xn数据项，至少需要选择一个自变量！！！";
inline constexpr const char* kMultivariateNoY = "请设定 Y= 项（进行专题分析的数据项）！！！";
inline constexpr const char* kMultivariateLongWarning =
    "当选定数据的列数超过9列后，计算时间将逐渐成倍增加，可能从几分钟逐步增加到几小时。请你耐心等待！";
inline constexpr const char* kMultivariateReadFault = " Error -- 读取数据时出现异常！！！";
inline constexpr const char* kMultivariateFitFault = " Error -- 除数为零或数据溢出，无法得到计算结果！！！";

// The message of a multivariate run that ended without a fit (empty for
// kSolved, kStopped and kDomain, which has a titled message of its own:
// RunDomainMessage).
std::string MultivariateMessage(MultivariateOutcome outcome);

// The message of a failed combination run (empty for kSolved).
std::string CombinationMessage(CombinationOutcome outcome);

// A term as the expression boxes write it: the transform's bare term with
// every X replaced by X + the column in two digits ("Ln(X03)").
std::string CombinationTermText(const CombinationTerm& term);

// The text of an expression box: letter + " = " + the terms joined by the
// operators that are set, the first pair in brackets when both are, then
// CR LF: "U = ( X01 * X02^2 ) / Ln(X03)". o1 and o2 are the operator texts
// as the lists show them.
std::string CombinationGroupText(const std::string& letter, const std::array<std::string, 3>& terms,
                                 const std::string& o1, bool set1, const std::string& o2, bool set2);

// The number pattern of the combination window's result boxes.
inline constexpr const char* kCombinationResultPattern = "0.0000#########";

// T as the combination and multivariate windows show it: T x 100 in
// "0.00######" followed by "％".
std::string PercentText(double t);

// What the result boxes of the combination window show for a run: A..D and
// R, S in the result pattern, T as a percentage.
struct CombinationResultTexts {
  std::array<std::string, 4> coefficients;
  std::string R, S, T;
};
CombinationResultTexts FormatCombinationResult(const CombinationResult& result);

}  // namespace chengheng
