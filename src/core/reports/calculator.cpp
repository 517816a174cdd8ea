/*
 * Holds the function calculator's logic apart from any window: a fixed table of sixteen buttons,
 * the value of each function with angles in degrees, and the display states the window moves
 * through. CalcFunctionValue reads the input with ToNumber and may first normalize it through
 * ShowInputNumber. It then calls CalculatorFunctionValue and formats the result with GeneralText.
 * Domain failures and non-finite steps come back as an empty optional, which becomes the fixed
 * error text.
 */
#include "reports/calculator.h"

#include <cmath>

#include "numeric/decimal96.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"

namespace chengheng {
namespace {

constexpr double kDegree = 0.0174532925199433;
constexpr double kQuarterTurn = 1.5707963267949;
constexpr double kE = 2.71828182845905;
constexpr double kLn10 = 2.30258509299405;

using F = CalculatorFunction;

// The entries follow the 4 x 4 block row by row, not the enum's order, and the lookups below scan
// the table linearly.
constexpr std::array<CalculatorButton, 16> kButtons{{
    {F::kSin, "Command5", "Sin(x)", "正弦函数", "Sin(X) 正弦函数：直角的对边比斜边，输出值从-1至+1", "sin"},
    {F::kCos, "Command6", "Cos(x)", "余弦函数", "Cos(X) 余弦函数：直角的下边比斜边，输出值从-1至+1", "cos"},
    {F::kTan, "Command7", "Tan(x)", "正切函数", "Tan(X) 正切函数：直角的对边比下边", "tan"},
    {F::kCot, "Command8", "Cot(x)", "余切函数", "Cot(X) 余切函数：直角的下边比对边", "cot"},
    {F::kArcSin, "Command1", "ArcSin(x)", "反正弦函数", "ArcSin(X) 反正弦函数，输入值从 -1 至 +1，输出角度值", "arcsin"},
    {F::kArcCos, "Command2", "ArcCos(x)", "反余弦函数", "ArcCos(X) 反余弦函数，输入值从 -1 至 +1，输出角度值", "arccos"},
    {F::kArcTan, "Command3", "ArcTan(x)", "反正切函数", "ArcTan(X) 反正切函数，输出角度值", "arctan"},
    {F::kArcCot, "Command4", "ArcCot(x)", "反余切函数", "ArcCot(X) 反余切函数，输出角度值", "arccot"},
    {F::kSec, "Command16", "Sec(x)", "正割", "正割： Sec(x)= 1 / cos(x)  余弦的倒数", "sec"},
    {F::kCsc, "Command15", "Csc(x)", "余割", "余割： Csc(x) = 1 / sin(x)  正弦的倒数", "csc"},
    {F::kArcSec, "Command14", "ArcSec(x)", "反正割", "反正割： ArcSec(x)  为正割的反函数", "arcsec"},
    {F::kArcCsc, "Command13", "ArcCsc(x)", "反余割", "反余割： ArcCsc(x)   为余割的反函数", "arccsc"},
    {F::kSinh, "Command11", "Sinh(x)", "双曲正弦", "双曲正弦：Sinh(X) = ( e^X - e^(-X)) / 2 ", "sinh"},
    {F::kCosh, "Command12", "Cosh(x)", "双曲余弦", "双曲余弦： Cosh(X) = ( e^X + e^(-X)) / 2 ", "cosh"},
    {F::kLn, "Command9", "ln(x)", "自然对数", "Ln(X) 以科学自然数为底的对数，X应大于0", "ln"},
    {F::kLg, "Command10", "lg(x)", "常用对数", "Lg(X) 求以10为底的对数，X应大于0 ", "lg"},
}};

// Tracks whether every step of a computation stayed finite.
struct Steps {
  bool ok = true;
  // Passes each value through unchanged. ok latches false at the first non-finite value and is
  // never reset.
  double operator()(double v) {
    if (!std::isfinite(v)) ok = false;
    return v;
  }
};

double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

}  // namespace

const std::array<CalculatorButton, 16>& CalculatorButtons() { return kButtons; }

const CalculatorButton& CalculatorButtonOf(CalculatorFunction f) {
  for (const auto& b : kButtons) {
    if (b.function == f) return b;
  }
  // All sixteen enumerators are listed, so this fallback to the first button is reached only for a
  // value outside them.
  return kButtons[0];
}

std::optional<CalculatorFunction> CalculatorFunctionByName(std::string_view short_name) {
  for (const auto& b : kButtons) {
    // The match is exact and case-sensitive, so "Sin" finds nothing.
    if (b.short_name == short_name) return b.function;
  }
  return std::nullopt;
}

std::string FloatingPointCheckText() {
  volatile double four_tenths = 0.4;  // computed at run time, as the window does
  const double r = four_tenths * 5 - 2;
  if (r == 0) return "浮点计算 OK OK OK";
  return "有浮点错误：(0.4 * 5 - 2)=" + GeneralText(r);
}

std::optional<double> CalculatorFunctionValue(CalculatorFunction f, double x) {
  Steps s;
  double y = 0;
  switch (f) {
    // Sin and Cos skip s because their results are bounded. A non-finite x still fails at the
    // final isfinite test, since sin of infinity is NaN.
    case F::kSin: y = std::sin(x * kDegree); break;
    case F::kCos: y = std::cos(x * kDegree); break;
    case F::kTan: y = s(std::tan(x * kDegree)); break;
    case F::kCot: {
      const double t = std::tan(x * kDegree);
      // Only an exact zero tangent is refused. A tangent that is merely tiny still passes and
      // yields a very large cotangent.
      if (t == 0) return std::nullopt;
      y = s(1 / t);
      break;
    }
    case F::kSec: {
      const double c = std::cos(x * kDegree);
      if (c == 0) return std::nullopt;
      y = s(1 / c);
      break;
    }
    case F::kCsc: {
      const double c = std::sin(x * kDegree);
      if (c == 0) return std::nullopt;
      y = s(1 / c);
      break;
    }
    case F::kArcSin:
      // The ends are handled first because 1 - x * x = 0 would make the formula below divide by
      // zero.
      if (x == 1) return 90.0;
      if (x == -1) return -90.0;
      if (!(x > -1 && x < 1)) return std::nullopt;
      // For x = 0.5: 0.5 / sqrt(0.75) ≈ 0.57735, whose atan is ≈ 0.5236 radians, or about 30
      // degrees.
      y = std::atan(x / std::sqrt(1 - x * x)) / kDegree;
      break;
    case F::kArcCos:
      if (!(x >= -1 && x <= 1)) return std::nullopt;
      if (x == 0) return 90.0;
      // For x = -0.5: sqrt(0.75) / -0.5 ≈ -1.732, whose atan is ≈ -1.0472, giving about -60 rather
      // than 120.
      y = std::atan(std::sqrt(1 - x * x) / x) / kDegree;
      break;
    case F::kArcTan: y = std::atan(x) / kDegree; break;
    // For example, ArcCot(0) = 90 and ArcCot(1) = 45, because atan(1) is a quarter of
    // kQuarterTurn's double.
    case F::kArcCot: y = (kQuarterTurn - std::atan(x)) / kDegree; break;
    case F::kArcSec:
    case F::kArcCsc: {
      // The negated test also refuses NaN, and |x| exactly 1 is refused as well.
      if (!(std::abs(x) > 1)) return std::nullopt;
      // x * x can overflow for very large x, and s records it. For x = 2, root = sqrt(3), the
      // angle is 30 degrees, ArcCsc is 30 and ArcSec is 90 - 30 = 60.
      const double root = std::sqrt(s(s(x * x) - 1));
      const double angle = std::atan(Sign(x) / root);
      y = f == F::kArcSec ? (kQuarterTurn - angle) / kDegree : angle / kDegree;
      break;
    }
    case F::kSinh:
    case F::kCosh: {
      // For large |x| one of the powers overflows to infinity. s records that, so Sinh and Cosh
      // give nothing instead of infinity.
      const double up = s(std::pow(kE, x));
      const double down = s(std::pow(kE, -x));
      y = s(f == F::kSinh ? (up - down) / 2 : (up + down) / 2);
      break;
    }
    case F::kLn:
      if (!(x > 0)) return std::nullopt;
      y = std::log(x);
      break;
    case F::kLg:
      if (!(x > 0)) return std::nullopt;
      // For example, lg(100) = ln(100) / kLn10 ≈ 2.
      y = std::log(x) / kLn10;
      break;
  }
  // This also catches a NaN from a non-finite x, and any result that never went through s.
  if (!s.ok || !std::isfinite(y)) return std::nullopt;
  return y;
}

CalculatorDisplay CalculatorInitialDisplay() {
  return CalculatorDisplay{std::string(kCalculatorInitialInput), FloatingPointCheckText(), "0",
                           std::string(kCalculatorInitialNote)};
}

CalculatorDisplay ShowInputNumber(std::string_view input) {
  CalculatorDisplay d;
  d.input = std::string(input);
  const double x = ToNumber(input);
  // output, decimals and note are all filled from x first. When x fits the decimal type, only the
  // note is replaced. When it does not, the output becomes the error text and the note keeps
  // GeneralText(x).
  d.output = FormatRounded(x, 10);
  d.decimals = std::to_string(CountDecimals(x));
  d.note = GeneralText(x);
  if (const auto dec = Decimal96::FromDouble(x)) {
    d.note = "Cdec(x) = " + dec->ToText();
  } else {
    d.output = std::string(kCalculatorErrorText);
  }
  return d;
}

CalculatorDisplay CalcFunctionValue(CalculatorFunction f, const CalculatorDisplay& current) {
  CalculatorDisplay d = current;
  d.note = std::string(CalculatorButtonOf(f).note);
  const double x = ToNumber(d.input);
  // x comes from the old input, and the rewrite is GeneralText of that same x, so f is still
  // evaluated at x. For lg the input stays as typed.
  if (f != F::kLg) {
    const std::string rewritten = GeneralText(x);
    if (rewritten != d.input) d = ShowInputNumber(rewritten);
  }
  const auto y = CalculatorFunctionValue(f, x);
  d.output = y ? GeneralText(*y) : std::string(kCalculatorErrorText);
  return d;
}

std::string TimingTestText(double elapsed_days) {
  // The span is snapped to whole seconds first. For example, 0.0000116 days is 1.002 s, which
  // rounds to 1 s and shows as ≈ 1.157407.
  const double elapsed = std::round(elapsed_days * 86400.0) / 86400.0 * 100000;
  return "用时：" + FormatByPattern(elapsed, "0.000000");
}

}  // namespace chengheng
