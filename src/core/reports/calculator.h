#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace chengheng {

// The common-function calculator: sixteen functions of one number, angles in
// decimal degrees, with the program's rounded constants
//   r = 0.0174532925199433 (degrees to radians), h = 1.5707963267949,
//   e = 2.71828182845905, L = 2.30258509299405 (ln 10).

enum class CalculatorFunction {
  kSin, kCos, kTan, kCot,
  kArcSin, kArcCos, kArcTan, kArcCot,
  kSec, kCsc, kArcSec, kArcCsc,
  kSinh, kCosh, kLn, kLg,
};

// One button of the 4 x 4 block, in block order (row by row).
struct CalculatorButton {
  CalculatorFunction function;
  std::string_view control_name;  // "Command5", ...
  std::string_view caption;       // "Sin(x)", ...
  std::string_view tooltip;       // "正弦函数", ...
  std::string_view note;          // put into the note label when pressed
  std::string_view short_name;    // "sin", "arccos", "ln", ... (lower case)
};

const std::array<CalculatorButton, 16>& CalculatorButtons();
const CalculatorButton& CalculatorButtonOf(CalculatorFunction f);
// The function of a short name ("sin" .. "lg"), nothing for another text.
std::optional<CalculatorFunction> CalculatorFunctionByName(std::string_view short_name);

// Fixed texts of the window.
inline constexpr std::string_view kCalculatorErrorText = " Error !  数值计算中出现溢出。 ";
inline constexpr std::string_view kCalculatorInitialInput = "                      输入数字";
inline constexpr std::string_view kCalculatorInitialNote = "涉及到角度时，全采用百分制角，例：89.9999接近直角。";
inline constexpr std::string_view kCalculatorFocusNote = "此处显示输入数字的数值......";
inline constexpr std::string_view kCalculatorDecimalsTooltip = "输入数字中小数的实际有效位数";

// The start-up check of the output box: 0.4 * 5 - 2 in double precision;
// "浮点计算 OK OK OK" when it is 0, else "有浮点错误：(0.4 * 5 - 2)=" + its
// general conversion.
std::string FloatingPointCheckText();

// The timing test's result: "用时：" + the elapsed time in days times 100000
// (not 86400) in the pattern "0.000000". Both clock readings are whole
// seconds, so the difference is first snapped to whole seconds and the
// figure is an exact multiple of 100000 / 86400.
std::string TimingTestText(double elapsed_days);

// The value of function f at x (x in degrees for the trigonometric ones,
// inverse functions giving degrees). Nothing outside the domain (|x| > 1 for
// ArcSin / ArcCos, |x| <= 1 for ArcSec / ArcCsc, x <= 0 for the logarithms),
// for an exact zero divisor (Cot, Sec, Csc) and when any step is not finite
// (overflow of Sinh, Cosh, of x^2 for ArcSec / ArcCsc, ...).
//   ArcSin: atan(x / sqrt(1 - x^2)) / r inside (-1, 1); 90 at 1, -90 at -1.
//   ArcCos: atan(sqrt(1 - x^2) / x) / r for x != 0 (negative angles for
//           negative x, as the formula gives); 90 at x = 0, where the
//           formula would divide by zero.
//   ArcCot: (h - atan(x)) / r.  ArcSec: (h - atan(sgn(x) / sqrt(x^2 - 1))) / r.
//   ArcCsc: atan(sgn(x) / sqrt(x^2 - 1)) / r.  Sinh, Cosh: (e^x -/+ e^-x) / 2.
//   lg: ln(x) / L.
std::optional<double> CalculatorFunctionValue(CalculatorFunction f, double x);

// What the window shows: the input box, the output box, the decimals label
// and the note.
struct CalculatorDisplay {
  std::string input;
  std::string output;
  std::string decimals;
  std::string note;
};

// The window as it opens: the initial input, the floating-point check, "0"
// and the initial note.
CalculatorDisplay CalculatorInitialDisplay();

// The display after the input box's text changed to `input`:
//   x = ToNumber(input); output = FormatRounded(x, 10); decimals =
//   CountDecimals(x); note = "Cdec(x) = " + x as the exact decimal type.
// When x is beyond the decimal type's range the output is the error text and
// the note the general conversion of x.
CalculatorDisplay ShowInputNumber(std::string_view input);

// The display after a function button was pressed in `current`:
//   1. note = the button's note;
//   2. x = ToNumber(input); except for lg the input is rewritten as
//      GeneralText(x), and when that changes it the display becomes
//      ShowInputNumber of the new input;
//   3. output = GeneralText(f(x)), or the error text when f fails.
CalculatorDisplay CalcFunctionValue(CalculatorFunction f, const CalculatorDisplay& current);

}  // namespace chengheng
