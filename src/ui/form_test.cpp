/*
 * Times a fixed number of multiplications or divisions of two typed numbers, either in double
 * precision or through Decimal96, and shows the elapsed time. The constructor builds three
 * labelled boxes and four buttons, and each button calls TimeOperation with its own operation.
 * TimeOperation first runs the operation once through RunOnce, so a fault shows the calculator's
 * error text instead of a timing. Repeat then runs the loop over volatile operands, letting
 * non-input events through between decimal chunks so the window can repaint. The elapsed figure is
 * the difference of two NowInDays readings, formatted by TimingTestText.
 */
#include "ui/form_test.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "data/clock.h"
#include "numeric/decimal96.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"
#include "reports/calculator.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

using Operation = FormTest::Operation;

// 9,990,000 runs, the 999万 of the window title; the constructor copies it into repetitions_.
constexpr int kRepetitions = 9990000;
// The decimal loops take seconds; the window is redrawn between chunks.
constexpr int kDecimalChunk = 1 << 14;

const QColor kDarkBlue(0, 0, 128);

// Decides the longer placeholder that TimeOperation shows while a decimal loop runs.
bool IsDecimal(Operation op) { return op == Operation::kDecimalMultiply || op == Operation::kDecimalDivide; }

// One run of the operation; false when it faults (a result that is not
// finite, a value beyond the decimal range, a zero divisor).
bool RunOnce(Operation op, double a, double b) {
  // For doubles, overflow to infinity, 0/0 or any division by zero all fail isfinite. For example,
  // 1e200 * 1e200 gives inf, so the result is false. For decimals, both conversions must succeed
  // and the operation must return a value.
  switch (op) {
    case Operation::kDoubleMultiply:
      return std::isfinite(a * b);
    case Operation::kDoubleDivide:
      return std::isfinite(a / b);
    case Operation::kDecimalMultiply:
    case Operation::kDecimalDivide: {
      const auto da = Decimal96::FromDouble(a);
      const auto db = Decimal96::FromDouble(b);
      if (!da || !db) return false;
      return (op == Operation::kDecimalMultiply ? Decimal96::Multiply(*da, *db) : Decimal96::Divide(*da, *db))
          .has_value();
    }
  }
  // Reached only when op holds a value outside the four enumerators.
  return false;
}

// The timed loop. The operands are read from volatile storage and every
// result is stored to it, so each repetition is computed anew and none can
// be dropped or hoisted. `between_chunks` runs between chunks of the decimal
// loops.
void Repeat(Operation op, double a, double b, int count, const std::function<void()>& between_chunks) {
  volatile double va = a;
  volatile double vb = b;
  [[maybe_unused]] volatile double sink = 0;
  [[maybe_unused]] volatile std::uint64_t decimal_sink = 0;
  switch (op) {
    case Operation::kDoubleMultiply:
      // The double loops never call between_chunks, so the window is not redrawn while they run.
      for (int i = 0; i < count; ++i) sink = va * vb;
      break;
    case Operation::kDoubleDivide:
      for (int i = 0; i < count; ++i) sink = va / vb;
      break;
    case Operation::kDecimalMultiply:
    case Operation::kDecimalDivide:
      // The outer loop advances one chunk of 16384 runs at a time. For 9,990,000 runs that is 609
      // full chunks plus a last one of 12,144, so between_chunks is called 610 times.
      for (int done = 0; done < count;) {
        const int end = std::min(count, done + kDecimalChunk);
        for (; done < end; ++done) {
          // The unchecked dereferences rely on TimeOperation having called RunOnce with the same
          // operands, which returns false whenever either conversion fails.
          const auto da = Decimal96::FromDouble(va);
          const auto db = Decimal96::FromDouble(vb);
          const auto r =
              op == Operation::kDecimalMultiply ? Decimal96::Multiply(*da, *db) : Decimal96::Divide(*da, *db);
          // The result is consumed by storing its mantissa, or 0 when the operation returns no
          // value.
          decimal_sink = r ? static_cast<std::uint64_t>(r->mantissa()) : 0;
        }
        between_chunks();
      }
      break;
  }
}

// A line edit in the 18-point Song font, already holding its text.
QLineEdit* MakeBox(QWidget* parent, const char* name, const QString& text, double x, double y, double w, double h) {
  auto* e = MakeLineEdit(parent, QString::fromLatin1(name), x, y, w, h);
  e->setFont(SongFont(18));
  e->setText(text);
  return e;
}

}  // namespace

FormTest::FormTest(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTest"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral("Form 测试运算时间  ---  999万次运算"), 12165, 7665);
  BuildControls();
  // Set after the controls are built; until then it keeps the header's 0.
  repetitions_ = kRepetitions;
}

void FormTest::BuildControls() {
  const double label_x = 600;
  const double label_w = 1800;
  const double box_x = 2520;
  const double box_w = 9045;
  const struct {
    const char* label_name;
    const char* label;
    const char* box_name;
    const char* text;
    double y;
  } rows[] = {
      {"Label1", "数字 1", "Text1", "-123.456   输入数字A", 1080},
      {"Label2", "数字 2", "Text2", "-345.678   输入数字B", 2280},
      {"Label3", "显示用时", "Text3", "          显示计算用时间", 5640},
  };
  QLineEdit* boxes[3] = {};
  // Each row places a label and, to its right, a box at the same height.
  for (int i = 0; i < 3; ++i) {
    auto* label =
        MakeLabel(this, rows[i].label_name, QString::fromUtf8(rows[i].label), label_x, rows[i].y, label_w, 720);
    label->setFont(SongFont(15.75));
    boxes[i] = MakeBox(this, rows[i].box_name, QString::fromUtf8(rows[i].text), box_x, rows[i].y, box_w, 720);
  }
  text1_ = boxes[0];
  text2_ = boxes[1];
  text3_ = boxes[2];
  // The third box only shows results.
  text3_->setReadOnly(true);
  SetTextColor(text3_, kDarkBlue);

  const struct {
    const char* name;
    const char* caption;
    Operation op;
  } buttons[] = {
      {"Command1", "Dbl 乘法", Operation::kDoubleMultiply},
      {"Command2", "Dbl 除法", Operation::kDoubleDivide},
      {"Command3", "Dec 乘法", Operation::kDecimalMultiply},
      {"Command4", "Dec 除法", Operation::kDecimalDivide},
  };
  const double gap = 300;
  // (12165 − 2·600 − 3·300) / 4 = 2516.25, so four buttons and three gaps span exactly from x =
  // 600 to 12165 − 600.
  const double width = (12165 - 2 * label_x - 3 * gap) / 4;
  for (int i = 0; i < 4; ++i) {
    auto* button = MakeButton(this, buttons[i].name, QString::fromUtf8(buttons[i].caption),
                              label_x + i * (width + gap), 3660, width, 1080);
    button->setFont(SongFont(21.75, true));
    // A copy of the enumerator is captured, so each button keeps its own operation.
    const Operation op = buttons[i].op;
    connect(button, &QPushButton::clicked, this, [this, op] { TimeOperation(op); });
  }
}

void FormTest::TimeOperation(Operation op) {
  // The placeholder is painted at once by repaint(). The loop that follows holds the event loop,
  // and the double loops never let a paint through.
  text3_->setText(IsDecimal(op) ? QStringLiteral("#############") : QStringLiteral("********"));
  repaint();
  BusyCursor busy;
  // The start time is taken before the boxes are parsed and before the trial run, so the figure
  // includes both.
  const double t0 = NowInDays();
  const double a = ToNumber(S(text1_->text()));
  const double b = ToNumber(S(text2_->text()));
  // A trial run rejects operands that fault before any timing is done.
  if (!RunOnce(op, a, b)) {
    text3_->setText(Q(std::string(kCalculatorErrorText)));
    return;
  }
  // Excluding user input lets repaints and timers run between decimal chunks while clicks and keys
  // are held back. Without that exclusion, another button could start a nested timing in the
  // middle of the loop.
  Repeat(op, a, b, repetitions_, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  text3_->setText(Q(TimingTestText(NowInDays() - t0)));
}

}  // namespace chengheng
