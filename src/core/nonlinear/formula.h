#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chengheng {

// A nonlinear model typed as text: an expression in the variable x with
// named parameters, such as "b1*(1-exp(-b2*x))" or "a*x^b".
//
//   expression := term {("+" | "-") term}
//   term       := signed {("*" | "/") signed}
//   signed     := ("+" | "-") signed | power
//   power      := operand [("^" | "**") signed]       (right-associative)
//   operand    := number | "pi" | "x" | parameter | function "(" expression ")" | "(" expression ")"
//
// So "^" binds tighter than a sign ("-x^2" is −(x²), "2^-x" is 2^(−x)).
// Numbers are plain decimals: digits with an optional point (".5", "5.",
// "5.5") and an optional exponent "E" or "e" with an optional sign. The
// functions (one argument, radians) are exp, ln, log (also natural), log10,
// sqrt, sin, cos, tan and arctan. Names are [A-Za-z_][A-Za-z0-9_]*; function
// names, "pi" and the variable (x or X) are matched in any case, every other
// name is a parameter, case-sensitive. Blanks and TABs between tokens are
// ignored.

// The most parameters a formula may have, its longest text in characters,
// and its deepest nesting of parentheses, signs and exponents.
inline constexpr int kMaxFormulaParameters = 20;
inline constexpr int kMaxFormulaLength = 2000;
inline constexpr int kMaxFormulaNesting = 200;

// Why a text is not a formula.
struct FormulaError {
  int position = 0;     // 1-based character (code point) in the text given, 0 when it concerns the whole formula
  std::string message;  // the full message, position included
};

// The message of an error: "第5个字符处：" + body, or body alone when
// position is 0.
std::string FormulaErrorMessage(int position, std::string_view body);

// A parsed formula: a postfix program over a stack of values and their
// gradients with respect to the parameters (forward-mode derivatives, exact
// to rounding). Subexpressions of numbers alone are computed once at parse
// time; a subexpression that does not depend on a parameter carries no
// gradient.
class Formula {
 public:
  // Parses text (UTF-8); on failure returns nothing and fills error, whose
  // position counts the characters of text as given (before trimming). At
  // the end of the text the position is the one after its last character.
  static std::optional<Formula> Parse(std::string_view text, FormulaError& error);

  // The parameters (at least one) in the natural order of their names:
  // a, b, c; b1, b2, ..., b10, whatever order the formula uses them in.
  const std::vector<std::string>& Parameters() const { return parameters_; }
  // The text as typed, without leading and trailing blanks.
  const std::string& Text() const { return text_; }

  // The model's value at x for the parameter values b (one per parameter)
  // and, when gradient is not empty (one element per parameter), its partial
  // derivatives with respect to each parameter. False when the sizes do not
  // match or when a value or a needed derivative on the way is not a finite
  // real number: a logarithm of a number <= 0, the square root of a negative
  // number, a division by 0, a negative base to a non-integer power (to any
  // power that depends on a parameter), an overflow, an infinite derivative
  // (the square root at 0 of an argument that moves with a parameter). A
  // parameter that does not move an argument at this point does not move the
  // result either, whatever the function's slope there (so "sqrt(b*x)" at
  // x = 0 has the derivative 0).
  bool Evaluate(double x, std::span<const double> b, double& value, std::span<double> gradient) const;

  // The values at the points x(0..n−1) into values(0..n−1) and, when
  // jacobian is not empty, the derivatives into jacobian (n × parameters,
  // row-major). False, with the 0-based index of the first failing point in
  // failed_at (−1 for mismatched sizes), when a point fails as Evaluate
  // would; the outputs are then partly written.
  bool EvaluateMany(std::span<const double> x, std::span<const double> b, std::span<double> values,
                    std::span<double> jacobian, int& failed_at) const;

 private:
  enum class Op : std::uint8_t {
    kConstant, kX, kParameter,
    kAdd, kSubtract, kMultiply, kDivide, kPower, kNegate,
    kExp, kLn, kLog10, kSqrt, kSin, kCos, kTan, kArcTan,
  };
  // One step of the program. A binary operation takes its left operand from
  // the stack below its right one and leaves its result in the left one's
  // place; a function or a sign replaces the top. The masks name the
  // parameters (bit j for parameter j) each operand depends on: only those
  // derivatives are carried, the others are 0.
  struct Instruction {
    Op op = Op::kConstant;
    std::uint32_t left = 0;   // the parameters of the (only or left) operand
    std::uint32_t right = 0;  // the parameters of the right operand
    int parameter = 0;        // kParameter: its index
    double constant = 0;      // kConstant: its value
  };
  static_assert(kMaxFormulaParameters <= 32, "a parameter mask has 32 bits");
  class Parser;

  Formula() = default;
  // Puts the parameters in natural order, renumbering the program's.
  void SortParameters();
  // Runs the program over the points in blocks; gradients only when jacobian is not empty.
  bool Run(std::span<const double> x, std::span<const double> b, std::span<double> values, std::span<double> jacobian,
           int& failed_at) const;

  std::string text_;
  std::vector<std::string> parameters_;
  std::vector<Instruction> program_;
  int stack_depth_ = 0;
};

}  // namespace chengheng
