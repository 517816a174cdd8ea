// The model formulas: values and parameter derivatives against closed forms,
// precedence, the messages and positions of every kind of error, the domain
// failures, and hostile lengths and nesting.
#include "nonlinear/formula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace chengheng {
namespace {

using std::numbers::pi;

// When parsing fails this records a nonfatal failure with the parser's message and returns the
// parse of the one-parameter formula a instead, so the caller still gets a usable Formula and the
// rest of the test runs.
Formula MustParse(const std::string& text) {
  FormulaError error;
  std::optional<Formula> formula = Formula::Parse(text, error);
  EXPECT_TRUE(formula.has_value()) << text << ": " << error.message;
  return formula ? *formula : *Formula::Parse("a", error);
}

// The tolerance is relative with a floor: an expected 12 allows 4.8e-14, and an expected 0 still
// allows 4e-15.
void ExpectClose(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 4e-15 * std::max(1.0, std::fabs(expected))) << what;
}

// Each case checks the names, the value and every partial derivative, then evaluates again without
// a gradient and must get the identical value. In the first case b2*x = 0.5*2 = 1, so the value is
// 3*(1-e^-1), d/db1 is 1-e^-1 and d/db2 is b1*x*e^-1 = 3*2*e^-1.
TEST(Formula, ValuesAndDerivativesMatchClosedForms) {
  const double e1 = std::exp(-1.0);
  // These are the square root of 4 and tan 0.5 for the sqrt(a)*Tan(b) case, whose derivatives are
  // t/(2s) in a and s*(1+t²) in b.
  const double s = std::sqrt(4.0), t = std::tan(0.5);
  const struct {
    const char* text;
    std::vector<std::string> parameters;
    double x;
    std::vector<double> b;
    double value;
    std::vector<double> gradient;
  } cases[] = {
      {"b1*(1-exp(-b2*x))", {"b1", "b2"}, 2, {3, 0.5}, 3 * (1 - e1), {1 - e1, 3 * 2 * e1}},
      // Parameters listed in natural order whatever order they are used in.
      {"b10*x + b2", {"b2", "b10"}, 2, {1, 3}, 7, {1, 2}},
      {"a*x^b", {"a", "b"}, 2, {1.5, 3}, 12, {8, 12 * std::log(2.0)}},
      // base 4, exponent −1/2: d/db3 = b1·4^(−1/2)·ln 4 / b3²
      {"b1*(b2+x)**(-1/b3)", {"b1", "b2", "b3"}, 1, {2, 3, 2}, 1, {0.5, -0.125, 0.25 * std::log(4.0)}},
      {"b1/(1+exp(b2-b3*x))", {"b1", "b2", "b3"}, 1, {2, 1, 1}, 1, {0.5, -0.5, 0.5}},
      {"exp(-b1*x)/(b2+b3*x)", {"b1", "b2", "b3"}, 1, {std::log(2.0), 1, 1}, 0.25, {-0.25, -0.125, -0.125}},
      {"b1 + b2*cos(2*pi*x/12) + b3*sin(2*pi*x/b4)", {"b1", "b2", "b3", "b4"}, 2, {1, 2, 3, 12},
       1 + 2 * 0.5 + 3 * std::sin(pi / 3), {1, 0.5, std::sin(pi / 3), 3 * std::cos(pi / 3) * (-2 * pi * 2 / 144)}},
      {"-x^2+a", {"a"}, 3, {1}, -8, {1}},
      {"2^-a*x", {"a"}, 3, {1}, 1.5, {-1.5 * std::log(2.0)}},
      {"1.5E-3*a", {"a"}, 0, {2}, 0.003, {0.0015}},
      {"EXP(k*X)", {"k"}, 1, {0.5}, std::exp(0.5), {std::exp(0.5)}},
      {"Pi*r^2", {"r"}, 0, {2}, 4 * pi, {4 * pi}},
      {"ln(a*x) + LOG(x) + log10(a)", {"a"}, 2, {5}, std::log(10.0) + std::log(2.0) + std::log10(5.0),
       {1 / 5.0 + 1 / (5 * std::log(10.0))}},
      {"sqrt(a)*Tan(b) + arctan(c*x)", {"a", "b", "c"}, 2, {4, 0.5, 1.5}, s * t + std::atan(3.0),
       {t / (2 * s), s * (1 + t * t), 2 / (1 + 9.0)}},
      // A negative base to a constant integer power, and a parameter that
      // does not move the argument where the slope is infinite.
      {"(a*x)^3 + 0*b", {"a", "b"}, -2, {1, 7}, -8, {3 * 4 * -2, 0}},
      {"sqrt(b*x) + x^c", {"b", "c"}, 0, {2, 0.5}, 0, {0, 0}},
      {"(b*x)^0.5 * a", {"a", "b"}, 0, {3, 2}, 0, {0, 0}},
      {"\t+a -  -x ", {"a"}, 4, {1}, 5, {1}},
      {"a + A*x + x_1", {"A", "a", "x_1"}, 2, {2, 1, 3}, 8, {2, 1, 1}},
  };
  for (const auto& c : cases) {
    const Formula f = MustParse(c.text);
    // The listed order is also the index order of b and of the gradient, so the derivative checks
    // below rely on it.
    EXPECT_EQ(f.Parameters(), c.parameters) << c.text;
    double value = 0;
    std::vector<double> gradient(c.b.size());
    ASSERT_TRUE(f.Evaluate(c.x, c.b, value, gradient)) << c.text;
    ExpectClose(value, c.value, c.text);
    for (std::size_t j = 0; j < gradient.size(); ++j) {
      ExpectClose(gradient[j], c.gradient[j], c.text + (" d" + c.parameters[j]));
    }
    double value_only = 0;
    ASSERT_TRUE(f.Evaluate(c.x, c.b, value_only, {})) << c.text;
    EXPECT_EQ(value_only, value) << c.text;
  }
}

// The values are exact in doubles, hence EXPECT_EQ. ^ and ** group from the right, so 2^3^2 is 2^9
// = 512 rather than 64. A leading minus applies after the power, so -x^2 at x = 3 is -9. A sign
// may follow an operator, as in a^-x and 2*-a.
TEST(Formula, PrecedenceAndAssociativity) {
  const struct {
    const char* text;
    double x, a, value;
  } cases[] = {
      {"a*2^3^2", 0, 1, 512},  {"a*2**3**2", 0, 1, 512}, {"-x^2*a", 3, 1, -9},    {"-a^2", 0, 3, -9},
      {"a^-x", 1, 2, 0.5},     {"2*-a", 0, 3, -6},       {"a-x-1", 3, 10, 6},      {"a/x/2", 3, 12, 2},
      {"a+x*2", 3, 10, 16},    {"(a+x)*2", 3, 10, 26},   {"a*x^2/4", 2, 3, 3},    {"--a", 0, 5, 5},
      {".5*a+5.*x", 1, 2, 6},  {"a*1e2+x*2E+1", 1, 1, 120},
  };
  for (const auto& c : cases) {
    double value = 0;
    const double b[] = {c.a};
    ASSERT_TRUE(MustParse(c.text).Evaluate(c.x, b, value, {})) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Surrounding blanks are dropped and inner spacing stays. A parameter used twice is listed once,
// and names sort with their digits read as numbers, so b2 and b9 come before b10.
TEST(Formula, KeepsTheTrimmedText) {
  EXPECT_EQ(MustParse(" \t b2*x + b1 + b2  ").Text(), "b2*x + b1 + b2");
  EXPECT_EQ(MustParse(" \t b2*x + b1 + b2  ").Parameters(), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(MustParse("b10*x + k + b2 + a^b9").Parameters(), (std::vector<std::string>{"a", "b2", "b9", "b10", "k"}));
}

// Errors about the formula as a whole carry position 0, and the others give a 1-based position.
// The 21st distinct parameter is reported where it starts: p1 to p9 with their plus signs take 27
// characters, p10 to p20 take 44 more and p1* three more, so p21 begins at 75.
TEST(Formula, ErrorsGiveTheirMessageAndPosition) {
  const struct {
    const char* text;
    int position;
    const char* message;
  } cases[] = {
      {"", 0, "请输入模型公式"},
      {" \t ", 0, "请输入模型公式"},
      {"a*（x+1)", 3, "第3个字符处：无法识别的字符“（”"},
      {"a＊x", 2, "第2个字符处：无法识别的字符“＊”"},
      {"参数*x", 1, "第1个字符处：无法识别的字符“参”"},
      {"a*\xff", 3, "第3个字符处：无法识别的字符“\uFFFD”"},
      {"a*\nx", 3, "第3个字符处：无法识别的字符“U+000A”"},
      {"1.2.3*a", 1, "第1个字符处：数字格式不正确"},
      {"a*1e", 3, "第3个字符处：数字格式不正确"},
      {"a*1e+", 3, "第3个字符处：数字格式不正确"},
      {"a*1e+x", 3, "第3个字符处：数字格式不正确"},
      {"a*1e999", 3, "第3个字符处：数字格式不正确"},
      {"a*. 5", 3, "第3个字符处：数字格式不正确"},
      {"foo(x)*a", 1, "第1个字符处：未知的函数名“foo”"},
      {"b(x)", 1, "第1个字符处：未知的函数名“b”"},
      {"a*pi (x)", 3, "第3个字符处：未知的函数名“pi”"},
      {"a*exp x", 3, "第3个字符处：函数“exp”后应有括号"},
      {"a*EXP", 3, "第3个字符处：函数“EXP”后应有括号"},
      {"b*", 3, "第3个字符处：缺少运算对象"},
      {"b*   ", 3, "第3个字符处：缺少运算对象"},
      {"*b", 1, "第1个字符处：缺少运算对象"},
      {"b+*x", 3, "第3个字符处：缺少运算对象"},
      {"a*()", 4, "第4个字符处：缺少运算对象"},
      {"a*exp()", 7, "第7个字符处：缺少运算对象"},
      {"b x", 3, "第3个字符处：缺少运算符"},
      {"  2b", 4, "第4个字符处：缺少运算符"},
      {"2ex", 2, "第2个字符处：缺少运算符"},
      {"(a)(x)", 4, "第4个字符处：缺少运算符"},
      {"a*(x+1", 3, "第3个字符处：括号不配对：缺少“)”"},
      {"a*((x+1)", 3, "第3个字符处：括号不配对：缺少“)”"},
      {"a*x)", 4, "第4个字符处：括号不配对：多余的“)”"},
      {")a", 1, "第1个字符处：括号不配对：多余的“)”"},
      {"2*x+1", 0, "公式中没有待定参数"},
      {"2*PI*X", 0, "公式中没有待定参数"},
      {"p1+p2+p3+p4+p5+p6+p7+p8+p9+p10+p11+p12+p13+p14+p15+p16+p17+p18+p19+p20+p1*p21", 75,
       "第75个字符处：待定参数不能超过20个"},
  };
  for (const auto& c : cases) {
    FormulaError error;
    EXPECT_FALSE(Formula::Parse(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error.position, c.position) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

// Up to 200 levels of parentheses, signs or chained powers are accepted, and the 201st is refused
// at its own position. In powers(201) the k-th ^ sits at 2k, so the 201st is at 402. Over-long
// text is refused at position 0, even a million opening parentheses, so the length check comes
// before any nesting is counted.
TEST(Formula, LongAndDeepInputIsRefusedWithoutCrashing) {
  const auto nested = [](int levels) { return std::string(levels, '(') + "a" + std::string(levels, ')'); };
  const auto signs = [](int count) { return std::string(count, '-') + "a"; };
  const auto powers = [](int count) {
    std::string text = "a";
    for (int i = 0; i < count; ++i) text += "^a";
    return text;
  };
  // aa is one parameter, and 2 + 999*2 gives 2000 characters, which must equal kMaxFormulaLength.
  // So longest sits exactly at the limit, and one more *a goes past it.
  std::string longest = "aa";
  for (int i = 0; i < 999; ++i) longest += "+a";
  ASSERT_EQ(longest.size(), static_cast<std::size_t>(kMaxFormulaLength));

  for (const std::string& ok : {nested(200), signs(200), powers(200), longest}) {
    FormulaError error;
    EXPECT_TRUE(Formula::Parse(ok, error).has_value()) << ok.size() << ": " << error.message;
  }
  const struct {
    std::string text;
    int position;
  } refused[] = {
      {nested(201), 201}, {signs(201), 201}, {powers(201), 402}, {longest + "*a", 0},
      {std::string(1 << 20, '('), 0}, {std::string(1 << 20, '-') + "a", 0},
  };
  for (const auto& c : refused) {
    FormulaError error;
    EXPECT_FALSE(Formula::Parse(c.text, error).has_value()) << c.text.size();
    EXPECT_EQ(error.position, c.position) << c.text.size();
    EXPECT_EQ(error.message, FormulaErrorMessage(c.position, "公式过长或嵌套过深")) << c.text.size();
  }
  double value = 0;
  const double b[] = {2};
  // Evaluation copes with the same depth: with a = 2 the 200-level formula gives 2.
  ASSERT_TRUE(MustParse(nested(200)).Evaluate(0, b, value, {}));
  EXPECT_EQ(value, 2);
}

// Evaluate must return false in every case: logarithms of zero or less, division by zero, a
// fractional power of a negative number, a negative base under a parameter exponent even when it
// is 2, zero to a negative power, overflow and a NaN X. The last three fail although exp(-inf),
// arctan(inf) and 0.5^inf are finite, so an infinity in an intermediate step is enough.
TEST(Formula, FailsOutsideTheDomain) {
  const struct {
    const char* text;
    double x, a;
    bool with_gradient;
  } cases[] = {
      {"ln(a*x)", 0, 1, false},        {"log10(x)*a", -1, 1, false},   {"sqrt(a*x)", -1, 1, false},
      {"a/x", 0, 1, false},            {"x^a", -8, 1.0 / 3, false},    {"(-8)^(1/3)*a", 0, 1, false},
      {"x^a", -2, 2, false},           {"x^a", 0, -1, false},          {"a*x^-1", 0, 1, false},
      {"exp(a*x)", 1000, 1, false},    {"a/(1+exp(x))", 1000, 1, false}, {"a*1e300*x", 1e10, 1, false},
      {"a*ln(0)", 1, 1, false},        {"sqrt(a)", 0, 0, true},         {"a*x", NAN, 1, false},
      // An infinity on the way that a later step would turn into a number.
      {"exp(-a*exp(x))", 1000, 1, false}, {"arctan(exp(x))*a", 1000, 1, false}, {"0.5^exp(x)*a", 1000, 1, false},
  };
  for (const auto& c : cases) {
    const Formula f = MustParse(c.text);
    double value = 0, gradient = 0;
    const double b[] = {c.a};
    EXPECT_FALSE(f.Evaluate(c.x, b, value, c.with_gradient ? std::span<double>(&gradient, 1) : std::span<double>()))
        << c.text << " at " << c.x;
  }
  // The infinite slope of the square root at 0 matters only to the derivative.
  double value = 1;
  const double zero[] = {0};
  // value starts at 1, so reading 0 afterwards shows the call wrote it.
  EXPECT_TRUE(MustParse("sqrt(a)").Evaluate(0, zero, value, {}));
  EXPECT_EQ(value, 0);
}

// EvaluateMany fills values and a row-major Jacobian, with point i's derivative by parameter j at
// i*4 + j here, and must match Evaluate bit for bit. On failure failed_at names the first failing
// point, or is -1 when no single point is at fault, as with a parameter vector of the wrong size.
TEST(Formula, EvaluateManyMatchesPointByPointAndNamesTheFirstFailure) {
  const Formula f = MustParse("b1 + b2*cos(2*pi*x/12) + b3*sin(2*pi*x/b4) + b1/x");
  const std::vector<double> b = {1, 2, 3, 11};
  std::vector<double> x(150);  // more than one block
  // Every X is positive, so b1/x is defined until points 100 and 120 are zeroed.
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.25 + 0.37 * static_cast<double>(i);
  std::vector<double> values(x.size()), jacobian(x.size() * b.size());
  int failed_at = 7;
  ASSERT_TRUE(f.EvaluateMany(x, b, values, jacobian, failed_at));
  for (std::size_t i = 0; i < x.size(); ++i) {
    double value = 0;
    std::vector<double> gradient(b.size());
    ASSERT_TRUE(f.Evaluate(x[i], b, value, gradient));
    EXPECT_EQ(values[i], value) << i;
    for (std::size_t j = 0; j < b.size(); ++j) EXPECT_EQ(jacobian[i * b.size() + j], gradient[j]) << i << ' ' << j;
  }
  std::vector<double> values_only(x.size());
  ASSERT_TRUE(f.EvaluateMany(x, b, values_only, {}, failed_at));
  EXPECT_EQ(values_only, values);

  // Both zeros divide b1 by zero, and only the first, 100, is reported.
  x[100] = 0;
  x[120] = 0;
  EXPECT_FALSE(f.EvaluateMany(x, b, values, jacobian, failed_at));
  EXPECT_EQ(failed_at, 100);
  EXPECT_FALSE(f.EvaluateMany(x, std::vector<double>{1, 2}, values, jacobian, failed_at));
  EXPECT_EQ(failed_at, -1);
}

}  // namespace
}  // namespace chengheng
