/*
 * Tests the calculator: CalculatorFunctionValue takes angles in degrees and gives no value on a
 * domain fault, a zero divisor or an overflow. GeneralText formats the result for display.
 * ShowInputNumber and CalcFunctionValue each return a new CalculatorDisplay whose input, output,
 * note and decimals fields track what the window shows. Other checks cover the button table's name
 * lookup and TimingTestText's elapsed-time text.
 */
#include "reports/calculator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "numeric/number_text.h"

namespace chengheng {
namespace {

using F = CalculatorFunction;

// The expected texts keep the last-digit error from rounded constants, for example lg 1000 shows
// 2.99999999999999 and not 3. sin 30 = 0.5 shows that inputs are in degrees.
TEST(Calculator, FunctionValuesAsShown) {
  const struct {
    F f;
    double x;
    const char* shown;
  } cases[] = {
      {F::kArcTan, 1, "45"},
      {F::kArcCot, 1, "45.0000000000002"},  // the rounded quarter turn and degree factor
      {F::kArcSec, 2, "60.0000000000002"},
      {F::kArcCsc, 2, "30"},
      {F::kLg, 1000, "2.99999999999999"},  // divided by the rounded ln 10
      {F::kLn, 2.718281828459045, "1"},
      {F::kArcCos, 0.5, "60"},
      {F::kArcCos, -0.5, "-60"},
      {F::kArcCos, 1, "0"},
      {F::kArcCos, -1, "0"},
      {F::kArcCos, 0, "90"},  // where the formula would divide by zero
      {F::kArcSin, 1, "90"},
      {F::kArcSin, -1, "-90"},
      {F::kArcSin, 0.5, "30"},
      {F::kSinh, 1, "1.1752011936438"},
      {F::kCosh, 1, "1.54308063481525"},
      {F::kSin, 30, "0.5"},
      {F::kCos, 0, "1"},
      {F::kSec, 0, "1"},
  };
  for (const auto& c : cases) {
    const auto y = CalculatorFunctionValue(c.f, c.x);
    ASSERT_TRUE(y.has_value()) << CalculatorButtonOf(c.f).caption << " " << c.x;
    EXPECT_EQ(GeneralText(*y), c.shown) << CalculatorButtonOf(c.f).caption << " " << c.x;
  }
  // 90 degrees lands just past the quarter turn: huge, not a fault.
  EXPECT_LT(*CalculatorFunctionValue(F::kTan, 90), -2.6E+15);
  EXPECT_NEAR(*CalculatorFunctionValue(F::kCot, 90), -3.8E-16, 0.1E-16);
}

TEST(Calculator, FaultsGiveNoValue) {
  const struct {
    F f;
    double x;
  } cases[] = {
      {F::kArcSec, 1},  {F::kArcCsc, -1}, {F::kArcSec, 0.5}, {F::kArcCos, 1.5}, {F::kArcSin, -1.0001},
      {F::kLn, 0},      {F::kLg, -5},     {F::kCot, 0},      {F::kCsc, 0},      {F::kCsc, 180 * 0},
      {F::kSinh, 1000}, {F::kCosh, -1000}, {F::kArcSec, 1E+200},
  };
  // Each case is a fault: an argument outside the domain, a zero divisor, or sinh and cosh
  // overflowing at ±1000. The caption and argument are printed on failure.
  for (const auto& c : cases) {
    EXPECT_FALSE(CalculatorFunctionValue(c.f, c.x).has_value()) << CalculatorButtonOf(c.f).caption << " " << c.x;
  }
}

// decimals counts the digits after the point in the general form: 12.3400 becomes 12.34, so 2, and
// 1E-20 written out gives 20. An overflowing input instead shows the error text, keeps the raw
// input as the note, and gives decimals 0.
TEST(Calculator, InputBoxShowsTheNumberAsRead) {
  const CalculatorDisplay d = ShowInputNumber("12.3400");
  EXPECT_EQ(d.output, "12.34");
  EXPECT_EQ(d.decimals, "2");
  EXPECT_EQ(d.note, "Cdec(x) = 12.34");

  const CalculatorDisplay tiny = ShowInputNumber("1E-20");
  EXPECT_EQ(tiny.note, "Cdec(x) = 0.00000000000000000001");
  EXPECT_EQ(tiny.decimals, "20");

  const CalculatorDisplay big = ShowInputNumber("1E+30");
  EXPECT_EQ(big.output, " Error !  数值计算中出现溢出。 ");
  EXPECT_EQ(big.note, "1E+30");
  EXPECT_EQ(big.decimals, "0");
}

// When the input is not in general form, the button first rewrites it, and that rewrite brings the
// Cdec note and the decimals with it.
TEST(Calculator, ButtonRewritesTheInputAndShowsTheValue) {
  CalculatorDisplay d = ShowInputNumber("12.3400");
  d = CalcFunctionValue(F::kSin, d);
  EXPECT_EQ(d.input, "12.34");
  EXPECT_EQ(d.note, "Cdec(x) = 12.34");  // the rewrite ran the input's change handling
  EXPECT_EQ(d.decimals, "2");
  EXPECT_EQ(d.output, GeneralText(*CalculatorFunctionValue(F::kSin, 12.34)));

  // Already in general form: the note stays the button's note.
  d = CalcFunctionValue(F::kArcCot, d);
  EXPECT_EQ(d.note, "ArcCot(X) 反余切函数，输出角度值");

  // A failure keeps input and note and shows the error text.
  CalculatorDisplay z = ShowInputNumber("0");
  // ln 0 fails, so only the output changes to the error text, and the input and the button's note
  // stay.
  z = CalcFunctionValue(F::kLn, z);
  EXPECT_EQ(z.input, "0");
  EXPECT_EQ(z.output, " Error !  数值计算中出现溢出。 ");
  EXPECT_EQ(z.note, "Ln(X) 以科学自然数为底的对数，X应大于0");

  // lg never rewrites the input.
  CalculatorDisplay l = ShowInputNumber("1000.0");
  l = CalcFunctionValue(F::kLg, l);
  EXPECT_EQ(l.input, "1000.0");
  EXPECT_EQ(l.output, "2.99999999999999");
  EXPECT_EQ(l.note, "Lg(X) 求以10为底的对数，X应大于0 ");

  // From the window's first state: the placeholder input reads as 0.
  CalculatorDisplay first = CalculatorInitialDisplay();
  EXPECT_EQ(first.output, "浮点计算 OK OK OK");
  first = CalcFunctionValue(F::kCos, first);
  EXPECT_EQ(first.input, "0");
  EXPECT_EQ(first.output, "1");
  EXPECT_EQ(first.note, "Cdec(x) = 0");
}

// Each button's short name must look up its own function. The set shows 16 distinct functions, and
// a name that no button has gives no value.
TEST(Calculator, ButtonTable) {
  std::set<F> functions;
  for (const auto& b : CalculatorButtons()) {
    functions.insert(b.function);
    EXPECT_EQ(CalculatorFunctionByName(b.short_name), b.function) << b.short_name;
  }
  EXPECT_EQ(functions.size(), 16u);
  EXPECT_EQ(CalculatorButtons()[0].control_name, "Command5");
  EXPECT_EQ(CalculatorButtonOf(F::kSec).note, "正割： Sec(x)= 1 / cos(x)  余弦的倒数");
  EXPECT_FALSE(CalculatorFunctionByName("tanh").has_value());
}

// Elapsed time is given as a fraction of a day and shown as whole seconds × 100000 / 86400. One
// second gives 1.157407, 1.4 seconds snaps down to the same text, and a whole day gives 100000.
TEST(TimingTest, ElapsedTextSnapsToWholeSeconds) {
  EXPECT_EQ(TimingTestText(0), "用时：0.000000");
  EXPECT_EQ(TimingTestText(1.0 / 86400), "用时：1.157407");
  EXPECT_EQ(TimingTestText(1.4 / 86400), "用时：1.157407");  // the clock reads whole seconds
  EXPECT_EQ(TimingTestText(86400.0 / 86400), "用时：100000.000000");
}

}  // namespace
}  // namespace chengheng
