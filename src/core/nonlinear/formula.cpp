#include "nonlinear/formula.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <string_view>
#include <system_error>
#include <utility>

namespace chengheng {
namespace {

constexpr std::string_view kEmptyFormula = "请输入模型公式";
constexpr std::string_view kBadNumber = "数字格式不正确";
constexpr std::string_view kMissingOperand = "缺少运算对象";
constexpr std::string_view kMissingOperator = "缺少运算符";
constexpr std::string_view kUnclosedParenthesis = "括号不配对：缺少“)”";
constexpr std::string_view kStrayParenthesis = "括号不配对：多余的“)”";
constexpr std::string_view kNoParameters = "公式中没有待定参数";
constexpr std::string_view kTooLongOrDeep = "公式过长或嵌套过深";
constexpr std::string_view kTooManyParameters = "待定参数不能超过20个";
static_assert(kMaxFormulaParameters == 20, "the message names the limit");

// The points computed together: each step of the program runs over a block,
// so the dispatch costs once per block and the loops are simple.
constexpr std::size_t kBlock = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(p) == lower(q);
  });
}

// The length in bytes of the well-formed UTF-8 character at the start of s
// (not empty), 0 when its bytes are not one.
std::size_t Utf8Length(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(s[k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Characters (code points; a byte that starts no well-formed character counts as one).
std::size_t CountCharacters(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < s.size(); ++count) at += std::max<std::size_t>(1, Utf8Length(s.substr(at)));
  return count;
}

// A derivative by the chain rule: the slope of a function at its argument
// times the argument's derivative. An argument that does not move gives 0
// even where the slope is infinite (the square root at 0).
inline double Chain(double slope, double derivative) { return derivative == 0 ? 0.0 : slope * derivative; }

// base^exponent. With an exponent that depends on a parameter the base must
// be positive (or 0 with a positive exponent); otherwise pow decides, and a
// negative base takes only integer exponents. A square is one rounding.
inline double PowerValue(double base, double exponent, bool exponent_varies) {
  if (exponent_varies && !(base > 0)) return base == 0 && exponent > 0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
  return exponent == 2 ? base * base : std::pow(base, exponent);
}

// d(base^e)/dbase = e·base^(e−1): from the value where that loses nothing,
// else by pow (at base 0 it is 0, 1 or infinite as e is above, at or below 1).
inline double PowerBaseSlope(double base, double exponent, double value) {
  if (exponent == 0) return 0;
  if (exponent == 2) return 2 * base;
  if (base != 0 && value != 0 && std::isfinite(value)) return exponent * value / base;
  return exponent * std::pow(base, exponent - 1);
}

// d(base^e)/de = base^e·ln(base), for a positive base or base 0 (value 0).
inline double PowerExponentSlope(double base, double value) { return base > 0 ? value * std::log(base) : 0.0; }

// The functions of one argument: the value at t, and the slope at t given that value.
struct Exp {
  static double Value(double t) { return std::exp(t); }
  static double Slope(double, double value) { return value; }
};
struct Ln {
  static double Value(double t) { return t > 0 ? std::log(t) : std::numeric_limits<double>::quiet_NaN(); }
  static double Slope(double t, double) { return 1 / t; }
};
struct Log10 {
  static double Value(double t) { return t > 0 ? std::log10(t) : std::numeric_limits<double>::quiet_NaN(); }
  static double Slope(double t, double) { return 1 / (t * std::numbers::ln10); }
};
struct Sqrt {
  static double Value(double t) { return std::sqrt(t); }
  static double Slope(double, double value) { return 0.5 / value; }
};
struct Sin {
  static double Value(double t) { return std::sin(t); }
  static double Slope(double t, double) { return std::cos(t); }
};
struct Cos {
  static double Value(double t) { return std::cos(t); }
  static double Slope(double t, double) { return -std::sin(t); }
};
struct Tan {
  static double Value(double t) { return std::tan(t); }
  static double Slope(double, double value) { return 1 + value * value; }
};
struct ArcTan {
  static double Value(double t) { return std::atan(t); }
  static double Slope(double t, double) { return 1 / (1 + t * t); }
};

// Replaces v[0..m) by F of it, first keeping the slopes when slope is not null.
template <class F>
void Apply(double* v, double* slope, std::size_t m) {
  if (slope == nullptr) {
    for (std::size_t i = 0; i < m; ++i) v[i] = F::Value(v[i]);
    return;
  }
  for (std::size_t i = 0; i < m; ++i) {
    const double value = F::Value(v[i]);
    slope[i] = F::Slope(v[i], value);
    v[i] = value;
  }
}

// Calls body(j) for each bit j set in mask, lowest first.
template <class Body>
void ForEachBit(std::uint32_t mask, Body body) {
  for (; mask != 0; mask &= mask - 1) body(static_cast<std::size_t>(std::countr_zero(mask)));
}

bool Has(std::uint32_t mask, std::size_t j) { return (mask >> j & 1) != 0; }

}  // namespace

std::string FormulaErrorMessage(int position, std::string_view body) {
  if (position <= 0) return std::string(body);
  return "第" + std::to_string(position) + "个字符处：" + std::string(body);
}

// Reads the text token by token and writes the postfix program, reporting
// the first error in reading order.
class Formula::Parser {
 public:
  Parser(std::string_view text, Formula& formula) : text_(text), formula_(formula) {}

  bool ParseAll() {
    if (!Advance()) return false;
    Operand whole;
    if (!ParseExpression(whole)) return false;
    if (token_.kind == Kind::kEnd) return true;
    if (token_.kind == Kind::kClose) return Fail(token_.position, kStrayParenthesis);
    return Fail(token_.position, kMissingOperator);
  }

  const FormulaError& error() const { return error_; }

 private:
  enum class Kind { kEnd, kNumber, kName, kPlus, kMinus, kTimes, kDivide, kPower, kOpen, kClose };
  struct Token {
    Kind kind = Kind::kEnd;
    int position = 0;  // 1-based character
    std::string_view text;
    double number = 0;
    bool call = false;  // a name followed by "("
  };
  // What the parser knows of a subexpression whose program has just been written.
  struct Operand {
    std::uint32_t parameters = 0;  // the parameters it depends on, bit j for parameter j
    bool constant = false;         // is one kConstant instruction
  };

  bool Fail(int position, std::string_view body) {
    error_.position = position;
    error_.message = FormulaErrorMessage(position, body);
    return false;
  }

  // One level deeper (a parenthesis, a sign or an exponent at position).
  bool Enter(int position) {
    if (++depth_ > kMaxFormulaNesting) return Fail(position, kTooLongOrDeep);
    return true;
  }

  // ---- Tokens ----

  char At(std::size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

  // Moves over n ASCII characters.
  void Take(std::size_t n) {
    at_ += n;
    column_ += static_cast<int>(n);
  }

  // Reads the next token into token_.
  bool Advance() {
    while (IsBlank(At(at_))) Take(1);
    token_ = Token{};
    token_.position = column_ + 1;
    if (at_ >= text_.size()) {
      token_.position = end_column_ + 1;
      return true;
    }
    const std::size_t begin = at_;
    const char c = text_[at_];
    if (IsDigit(c) || c == '.') {
      if (!ReadNumber()) return false;
    } else if (IsNameStart(c)) {
      while (IsNameChar(At(at_))) Take(1);
      token_.kind = Kind::kName;
      std::size_t next = at_;
      while (IsBlank(At(next))) ++next;
      token_.call = At(next) == '(';
    } else {
      switch (c) {
        case '+': token_.kind = Kind::kPlus; break;
        case '-': token_.kind = Kind::kMinus; break;
        case '/': token_.kind = Kind::kDivide; break;
        case '^': token_.kind = Kind::kPower; break;
        case '(': token_.kind = Kind::kOpen; break;
        case ')': token_.kind = Kind::kClose; break;
        case '*':
          token_.kind = At(at_ + 1) == '*' ? Kind::kPower : Kind::kTimes;
          if (token_.kind == Kind::kPower) Take(1);
          break;
        default:
          return Fail(token_.position, "无法识别的字符“" + Shown(text_.substr(at_)) + "”");
      }
      Take(1);
    }
    token_.text = text_.substr(begin, at_ - begin);
    end_column_ = column_;
    return true;
  }

  // The character at the start of s as the message shows it: itself, a
  // control character as U+XXXX, bytes that are no UTF-8 character as U+FFFD.
  static std::string Shown(std::string_view s) {
    const std::size_t length = Utf8Length(s);
    const auto lead = static_cast<unsigned char>(s[0]);
    if (length == 0) return "\uFFFD";
    if (lead < 0x20 || lead == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      return std::string("U+00") + kHex[lead >> 4] + kHex[lead & 15];
    }
    return std::string(s.substr(0, length));
  }

  // A plain decimal number: digits with an optional point, then an optional
  // exponent. An "e" not followed by digits ends the number only when a name
  // could start there ("2ex" is 2 and then a name, "2e" and "2e+" are wrong).
  bool ReadNumber() {
    const std::size_t begin = at_;
    int digits = 0;
    int magnitude = 0;  // the decimal exponent of the leading digit, roughly
    bool nonzero = false, after_point = false;
    for (char c = At(at_); IsDigit(c) || (c == '.' && !after_point); c = At(at_)) {
      if (c == '.') {
        after_point = true;
      } else {
        ++digits;
        nonzero = nonzero || c != '0';
        if (nonzero && !after_point) ++magnitude;
        if (!nonzero && after_point) --magnitude;
      }
      Take(1);
    }
    if (digits == 0) return Fail(token_.position, kBadNumber);
    int exponent = 0;
    if (At(at_) == 'e' || At(at_) == 'E') {
      std::size_t next = at_ + 1;
      const bool negative = At(next) == '-';
      if (At(next) == '+' || At(next) == '-') ++next;
      if (IsDigit(At(next))) {
        Take(next - at_);
        for (; IsDigit(At(at_)); Take(1)) exponent = std::min(exponent * 10 + (At(at_) - '0'), 100000);
        if (negative) exponent = -exponent;
      } else if (next != at_ + 1 || !IsNameChar(At(next))) {
        return Fail(token_.position, kBadNumber);
      }
    }
    if (At(at_) == '.') return Fail(token_.position, kBadNumber);
    double value = 0;
    const auto [end, status] = std::from_chars(text_.data() + begin, text_.data() + at_, value);
    if (status == std::errc::result_out_of_range) {
      // Beyond the doubles: too large is no number, too small is 0.
      if (magnitude + exponent > 0) return Fail(token_.position, kBadNumber);
      value = 0;
    } else if (status != std::errc() || end != text_.data() + at_) {
      return Fail(token_.position, kBadNumber);
    }
    token_.kind = Kind::kNumber;
    token_.number = value;
    return true;
  }

  // ---- The grammar ----

  bool ParseExpression(Operand& out) {
    if (!ParseTerm(out)) return false;
    while (token_.kind == Kind::kPlus || token_.kind == Kind::kMinus) {
      const Op op = token_.kind == Kind::kPlus ? Op::kAdd : Op::kSubtract;
      Operand right;
      if (!Advance() || !ParseTerm(right)) return false;
      EmitBinary(op, out, right);
    }
    return true;
  }

  bool ParseTerm(Operand& out) {
    if (!ParseSigned(out)) return false;
    while (token_.kind == Kind::kTimes || token_.kind == Kind::kDivide) {
      const Op op = token_.kind == Kind::kTimes ? Op::kMultiply : Op::kDivide;
      Operand right;
      if (!Advance() || !ParseSigned(right)) return false;
      EmitBinary(op, out, right);
    }
    return true;
  }

  bool ParseSigned(Operand& out) {
    if (token_.kind != Kind::kPlus && token_.kind != Kind::kMinus) return ParsePower(out);
    const bool negative = token_.kind == Kind::kMinus;
    if (!Enter(token_.position) || !Advance() || !ParseSigned(out)) return false;
    --depth_;
    if (negative) EmitUnary(Op::kNegate, out);
    return true;
  }

  bool ParsePower(Operand& out) {
    if (!ParseOperand(out)) return false;
    if (token_.kind != Kind::kPower) return true;
    Operand exponent;
    if (!Enter(token_.position) || !Advance() || !ParseSigned(exponent)) return false;
    --depth_;
    EmitBinary(Op::kPower, out, exponent);
    return true;
  }

  bool ParseOperand(Operand& out) {
    switch (token_.kind) {
      case Kind::kNumber:
        EmitConstant(token_.number, out);
        return Advance();
      case Kind::kName:
        return ParseName(out);
      case Kind::kOpen:
        return ParseParenthesized(out);
      case Kind::kClose:
        return Fail(token_.position, open_parentheses_ > 0 ? kMissingOperand : kStrayParenthesis);
      default:
        return Fail(token_.position, kMissingOperand);
    }
  }

  // "(" expression ")" with token_ at "(".
  bool ParseParenthesized(Operand& out) {
    const int open = token_.position;
    if (!Enter(open) || !Advance()) return false;
    ++open_parentheses_;
    if (!ParseExpression(out)) return false;
    if (token_.kind == Kind::kEnd) return Fail(open, kUnclosedParenthesis);
    if (token_.kind != Kind::kClose) return Fail(token_.position, kMissingOperator);
    --open_parentheses_;
    --depth_;
    return Advance();
  }

  bool ParseName(Operand& out) {
    static constexpr std::pair<std::string_view, Op> kFunctions[] = {
        {"exp", Op::kExp}, {"ln", Op::kLn},   {"log", Op::kLn},  {"log10", Op::kLog10},   {"sqrt", Op::kSqrt},
        {"sin", Op::kSin}, {"cos", Op::kCos}, {"tan", Op::kTan}, {"arctan", Op::kArcTan},
    };
    const Token name = token_;
    const auto* function = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                        [&](const auto& f) { return EqualsIgnoringCase(f.first, name.text); });
    const bool is_function = function != std::end(kFunctions);
    if (name.call) {
      if (!is_function) return Fail(name.position, "未知的函数名“" + std::string(name.text) + "”");
      if (!Advance() || !ParseParenthesized(out)) return false;
      EmitUnary(function->second, out);
      return true;
    }
    if (is_function) return Fail(name.position, "函数“" + std::string(name.text) + "”后应有括号");
    if (EqualsIgnoringCase(name.text, "pi")) {
      EmitConstant(std::numbers::pi, out);
    } else if (name.text == "x" || name.text == "X") {
      formula_.program_.push_back({.op = Op::kX});
      out = Operand{};
    } else {
      auto& parameters = formula_.parameters_;
      auto found = std::find(parameters.begin(), parameters.end(), name.text);
      if (found == parameters.end()) {
        if (static_cast<int>(parameters.size()) == kMaxFormulaParameters) {
          return Fail(name.position, kTooManyParameters);
        }
        found = parameters.emplace(parameters.end(), name.text);
      }
      const auto index = static_cast<int>(found - parameters.begin());
      formula_.program_.push_back({.op = Op::kParameter, .parameter = index});
      out = Operand{.parameters = std::uint32_t{1} << index};
    }
    return Advance();
  }

  // ---- The program ----

  void EmitConstant(double value, Operand& out) {
    formula_.program_.push_back({.op = Op::kConstant, .constant = value});
    out = Operand{.constant = true};
  }

  void EmitUnary(Op op, Operand& operand) {
    formula_.program_.push_back({.op = op, .left = operand.parameters});
    operand.constant = operand.constant && Fold(2);
  }

  void EmitBinary(Op op, Operand& left, const Operand& right) {
    formula_.program_.push_back({.op = op, .left = left.parameters, .right = right.parameters});
    left.constant = left.constant && right.constant && Fold(3);
    left.parameters |= right.parameters;
  }

  // Replaces the last `length` instructions (constants and one operation) by
  // their value, computed as the evaluation would, when it is finite; the
  // evaluation is left to fail at every point otherwise.
  bool Fold(std::size_t length) {
    auto& program = formula_.program_;
    Formula part;
    part.program_.assign(program.end() - static_cast<std::ptrdiff_t>(length), program.end());
    part.stack_depth_ = static_cast<int>(length) - 1;
    const double x = 0;
    double value = 0;
    int failed_at = 0;
    if (!part.Run({&x, 1}, {}, {&value, 1}, {}, failed_at)) return false;
    program.resize(program.size() - length);
    program.push_back({.op = Op::kConstant, .constant = value});
    return true;
  }

  std::string_view text_;
  Formula& formula_;
  std::size_t at_ = 0;  // the next byte to read
  int column_ = 0;      // characters before at_
  int end_column_ = 0;  // characters up to the end of the last token
  int depth_ = 0;       // the nesting of parentheses, signs and exponents
  int open_parentheses_ = 0;
  Token token_;
  FormulaError error_;
};

namespace {

// Names in natural order: runs of digits compare as numbers ("b2" before
// "b10"), everything else character by character.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Without leading zeros the longer run is the larger number.
      std::string_view ra(a.data() + i, ei - i), rb(b.data() + j, ej - j);
      while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
      while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
      if (ra.size() != rb.size()) return ra.size() < rb.size();
      if (ra != rb) return ra < rb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

}  // namespace

void Formula::SortParameters() {
  const std::size_t count = parameters_.size();
  std::vector<int> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<int>(k);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return NaturalLess(parameters_[static_cast<std::size_t>(a)], parameters_[static_cast<std::size_t>(b)]);
  });
  std::vector<int> new_index(count);
  std::vector<std::string> sorted(count);
  for (std::size_t k = 0; k < count; ++k) {
    new_index[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
    sorted[k] = parameters_[static_cast<std::size_t>(order[k])];
  }
  const auto remap = [&](std::uint32_t mask) {
    std::uint32_t out = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if ((mask >> k) & 1U) out |= std::uint32_t{1} << new_index[k];
    }
    return out;
  };
  for (Instruction& step : program_) {
    step.left = remap(step.left);
    step.right = remap(step.right);
    if (step.op == Op::kParameter) step.parameter = new_index[static_cast<std::size_t>(step.parameter)];
  }
  parameters_ = std::move(sorted);
}

std::optional<Formula> Formula::Parse(std::string_view text, FormulaError& error) {
  error = FormulaError{};
  const auto fail = [&](int position, std::string_view body) {
    error.position = position;
    error.message = FormulaErrorMessage(position, body);
    return std::nullopt;
  };
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  const std::string_view trimmed = text.substr(first, last - first);
  if (trimmed.empty()) return fail(0, kEmptyFormula);
  // A character takes at most 4 bytes: a long text is refused before it is counted.
  constexpr auto kMaxLength = static_cast<std::size_t>(kMaxFormulaLength);
  if (trimmed.size() > 4 * kMaxLength || CountCharacters(trimmed) > kMaxLength) return fail(0, kTooLongOrDeep);

  Formula formula;
  Parser parser(text, formula);
  if (!parser.ParseAll()) {
    error = parser.error();
    return std::nullopt;
  }
  if (formula.parameters_.empty()) return fail(0, kNoParameters);
  formula.SortParameters();
  formula.text_ = std::string(trimmed);
  int depth = 0;
  for (const Instruction& step : formula.program_) {
    switch (step.op) {
      case Op::kConstant:
      case Op::kX:
      case Op::kParameter:
        formula.stack_depth_ = std::max(formula.stack_depth_, ++depth);
        break;
      case Op::kAdd:
      case Op::kSubtract:
      case Op::kMultiply:
      case Op::kDivide:
      case Op::kPower:
        --depth;
        break;
      default:  // a function or a sign replaces the top
        break;
    }
  }
  return formula;
}

bool Formula::Evaluate(double x, std::span<const double> b, double& value, std::span<double> gradient) const {
  int failed_at = 0;
  return EvaluateMany({&x, 1}, b, {&value, 1}, gradient, failed_at);
}

bool Formula::EvaluateMany(std::span<const double> x, std::span<const double> b, std::span<double> values,
                           std::span<double> jacobian, int& failed_at) const {
  failed_at = -1;
  if (b.size() != parameters_.size() || values.size() != x.size() ||
      (!jacobian.empty() && jacobian.size() != x.size() * b.size())) {
    return false;
  }
  return Run(x, b, values, jacobian, failed_at);
}

bool Formula::Run(std::span<const double> x, std::span<const double> b, std::span<double> values,
                  std::span<double> jacobian, int& failed_at) const {
  const std::size_t n = x.size();
  if (n == 0) return true;
  const std::size_t p = jacobian.empty() ? 0 : b.size();
  const std::uint32_t carried = p == 0 ? 0 : ~std::uint32_t{0};  // the derivatives computed at all
  const std::size_t block = std::min(n, kBlock);
  const std::size_t depth = static_cast<std::size_t>(stack_depth_);
  // Per block: slot s of the stack holds its values at value_of(s)[0..block)
  // and its derivative with respect to parameter j at gradient_of(s, j);
  // then two rows of slopes for the step at hand.
  std::vector<double> memory((depth * (1 + p) + 2) * block);
  std::vector<unsigned char> bad(block);
  const auto value_of = [&](std::size_t s) { return memory.data() + s * block; };
  const auto gradient_of = [&](std::size_t s, std::size_t j) { return memory.data() + (depth + s * p + j) * block; };
  double* const slope = memory.data() + depth * (1 + p) * block;
  double* const exponent_slope = slope + block;
  std::size_t m = 0;  // the points of the block at hand
  const auto flag_non_finite = [&](const double* v) {
    for (std::size_t i = 0; i < m; ++i) bad[i] |= !std::isfinite(v[i]);
  };

  for (std::size_t start = 0; start < n; start += block) {
    m = std::min(block, n - start);
    std::fill(bad.begin(), bad.end(), 0);
    std::size_t top = 0;       // slots in use
    std::uint32_t result = 0;  // the derivatives the last step's result carries
    for (const Instruction& step : program_) {
      const std::uint32_t left = step.left & carried, right = step.right & carried;
      result = left | right;
      // Every value on the way must be finite. A value that is not stays
      // so through most steps (∞ − ∞, ∞·0, sin ∞ are NaN; NaN passes on), so
      // the result is checked at the end; only the operands of the steps
      // that can turn it into a number again are checked before them:
      // a divisor (1/∞ = 0), the arguments of exp (exp(−∞) = 0) and arctan,
      // and both operands of a power (1^NaN = ∞^0 = 1, 0.5^∞ = 0).
      if (step.op == Op::kPower) flag_non_finite(value_of(top - 2));
      if (step.op == Op::kDivide || step.op == Op::kPower || step.op == Op::kExp || step.op == Op::kArcTan) {
        flag_non_finite(value_of(top - 1));
      }
      switch (step.op) {
        case Op::kConstant:
          std::fill_n(value_of(top++), m, step.constant);
          break;
        case Op::kX:
          std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(start), m, value_of(top++));
          break;
        case Op::kParameter: {
          const auto j = static_cast<std::size_t>(step.parameter);
          std::fill_n(value_of(top), m, b[j]);
          result = carried & std::uint32_t{1} << j;
          if (result != 0) std::fill_n(gradient_of(top, j), m, 1.0);
          ++top;
          break;
        }
        case Op::kNegate: {
          double* v = value_of(top - 1);
          for (std::size_t i = 0; i < m; ++i) v[i] = -v[i];
          ForEachBit(left, [&](std::size_t j) {
            double* g = gradient_of(top - 1, j);
            for (std::size_t i = 0; i < m; ++i) g[i] = -g[i];
          });
          break;
        }
        case Op::kAdd:
        case Op::kSubtract: {
          --top;
          double* u = value_of(top - 1);
          const double* w = value_of(top);
          const double sign = step.op == Op::kAdd ? 1.0 : -1.0;
          for (std::size_t i = 0; i < m; ++i) u[i] += sign * w[i];
          ForEachBit(right, [&](std::size_t j) {
            double* g = gradient_of(top - 1, j);
            const double* h = gradient_of(top, j);
            if (Has(left, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] += sign * h[i];
            } else {
              for (std::size_t i = 0; i < m; ++i) g[i] = sign * h[i];
            }
          });
          break;
        }
        case Op::kMultiply: {
          --top;
          double* u = value_of(top - 1);
          const double* w = value_of(top);
          ForEachBit(left | right, [&](std::size_t j) {
            double* g = gradient_of(top - 1, j);
            const double* h = gradient_of(top, j);
            if (Has(left, j) && Has(right, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] = g[i] * w[i] + u[i] * h[i];
            } else if (Has(left, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] *= w[i];
            } else {
              for (std::size_t i = 0; i < m; ++i) g[i] = u[i] * h[i];
            }
          });
          for (std::size_t i = 0; i < m; ++i) u[i] *= w[i];
          break;
        }
        case Op::kDivide: {
          // (u/w)' = (u' − (u/w)·w') / w
          --top;
          double* u = value_of(top - 1);
          const double* w = value_of(top);
          for (std::size_t i = 0; i < m; ++i) u[i] /= w[i];
          ForEachBit(left | right, [&](std::size_t j) {
            double* g = gradient_of(top - 1, j);
            const double* h = gradient_of(top, j);
            if (Has(left, j) && Has(right, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] = (g[i] - u[i] * h[i]) / w[i];
            } else if (Has(left, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] /= w[i];
            } else {
              for (std::size_t i = 0; i < m; ++i) g[i] = -u[i] * h[i] / w[i];
            }
          });
          break;
        }
        case Op::kPower: {
          --top;
          double* u = value_of(top - 1);
          const double* w = value_of(top);
          const bool exponent_varies = step.right != 0;  // decides the value's domain, derivatives or not
          for (std::size_t i = 0; i < m; ++i) {
            const double value = PowerValue(u[i], w[i], exponent_varies);
            if (left != 0) slope[i] = PowerBaseSlope(u[i], w[i], value);
            if (right != 0) exponent_slope[i] = PowerExponentSlope(u[i], value);
            u[i] = value;
          }
          ForEachBit(left | right, [&](std::size_t j) {
            double* g = gradient_of(top - 1, j);
            const double* h = gradient_of(top, j);
            if (Has(left, j) && Has(right, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] = Chain(slope[i], g[i]) + Chain(exponent_slope[i], h[i]);
            } else if (Has(left, j)) {
              for (std::size_t i = 0; i < m; ++i) g[i] = Chain(slope[i], g[i]);
            } else {
              for (std::size_t i = 0; i < m; ++i) g[i] = Chain(exponent_slope[i], h[i]);
            }
          });
          break;
        }
        default: {
          // A function of the top: its value and, where the argument
          // carries derivatives, its slope times them.
          double* v = value_of(top - 1);
          double* s = left != 0 ? slope : nullptr;
          switch (step.op) {
            case Op::kExp: Apply<Exp>(v, s, m); break;
            case Op::kLn: Apply<Ln>(v, s, m); break;
            case Op::kLog10: Apply<Log10>(v, s, m); break;
            case Op::kSqrt: Apply<Sqrt>(v, s, m); break;
            case Op::kSin: Apply<Sin>(v, s, m); break;
            case Op::kCos: Apply<Cos>(v, s, m); break;
            case Op::kTan: Apply<Tan>(v, s, m); break;
            case Op::kArcTan: Apply<ArcTan>(v, s, m); break;
            default: break;
          }
          ForEachBit(left, [&](std::size_t j) {
            double* g = gradient_of(top - 1, j);
            for (std::size_t i = 0; i < m; ++i) g[i] = Chain(slope[i], g[i]);
          });
          break;
        }
      }
    }
    flag_non_finite(value_of(0));
    // A derivative that is not finite stays so through every later step
    // (∞·0 and ∞ − ∞ are NaN, the chain rule passes NaN on), so the result's
    // derivatives are checked once, here.
    ForEachBit(result, [&](std::size_t j) {
      const double* g = gradient_of(0, j);
      for (std::size_t i = 0; i < m; ++i) bad[i] |= !std::isfinite(g[i]);
    });
    const auto end = bad.begin() + static_cast<std::ptrdiff_t>(m);
    if (const auto first_bad = std::find(bad.begin(), end, 1); first_bad != end) {
      failed_at = static_cast<int>(start + static_cast<std::size_t>(first_bad - bad.begin()));
      return false;
    }
    std::copy_n(value_of(0), m, values.begin() + static_cast<std::ptrdiff_t>(start));
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < p; ++j) jacobian[(start + i) * p + j] = Has(result, j) ? gradient_of(0, j)[i] : 0.0;
    }
  }
  return true;
}

}  // namespace chengheng
