/*
 * Drives the function-calculator window with Qt Test the way a user would: it types into the input
 * box, clicks function buttons and reads back the output box, the decimals label and the note
 * label. Each slot builds its own window, so no state carries from one test to the next, and
 * initTestCase runs SetUpProgram before any of them. functionButtons takes one row of
 * functionButtons_data at a time: a typed input, a button name, and the three texts expected after
 * the click.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/form_han_shu_jsq.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::Find;

namespace {

// The exact output text the window shows when a computation fails. The rows below compare against
// it verbatim, including its leading and trailing spaces.
const QString kErrorText = QStringLiteral(" Error !  数值计算中出现溢出。 ");

// These accessors reach widgets by object name: Text1 is the input, Text2 the read-only output,
// LabelWs the decimal count and LabelBeiZhu the note.
QLineEdit* Input(QWidget* w) { return Find<QLineEdit>(w, "Text1"); }
QString Output(QWidget* w) { return Find<QLineEdit>(w, "Text2")->text(); }
QString Decimals(QWidget* w) { return Find<QLabel>(w, "LabelWs")->text(); }
QString Note(QWidget* w) { return Find<QLabel>(w, "LabelBeiZhu")->text(); }

// Replaces the input box's text by typing, as a user would.
void Type(QWidget* w, const QString& text) {
  QLineEdit* input = Input(w);
  // selectAll comes first so that the typed keys replace the whole current text, placeholder
  // included, instead of being inserted into it. keyClicks then sends one key event per character.
  input->selectAll();
  QTest::keyClicks(input, text);
}

}  // namespace

class CalculatorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first slot, so every window below is built after the program setup.
  void initTestCase() { testing_support::SetUpProgram(); }

  // Checks the fresh window's texts exactly, including the space-padded placeholder in the input
  // box. LabelRead and the note start out with the same angle hint.
  void opensWithItsStartTexts() {
    FormHanShuJSQ w;
    QCOMPARE(w.windowTitle(), QStringLiteral(" 澄衡"));
    QVERIFY(w.isModal());
    QCOMPARE(Find<QLabel>(&w, "LabelName")->text(), QStringLiteral("常 用 函 数 计 算 器"));
    QCOMPARE(Input(&w)->text(), QStringLiteral("                      输入数字"));
    QCOMPARE(Output(&w), QStringLiteral("浮点计算 OK OK OK"));
    QVERIFY(Find<QLineEdit>(&w, "Text2")->isReadOnly());
    QCOMPARE(Decimals(&w), QStringLiteral("0"));
    QCOMPARE(Find<QLabel>(&w, "LabelWs")->toolTip(), QStringLiteral("输入数字中小数的实际有效位数"));
    const QString angles = QStringLiteral("涉及到角度时，全采用百分制角，例：89.9999接近直角。");
    QCOMPARE(Find<QLabel>(&w, "LabelRead")->text(), angles);
    QCOMPARE(Note(&w), angles);
  }

  // The sixteen buttons stand row by row in a 4 x 4 block.
  void buttonsFormTheBlock() {
    FormHanShuJSQ w;
    const char* names[16] = {"Command5",  "Command6",  "Command7",  "Command8", "Command1",  "Command2",
                             "Command3",  "Command4",  "Command16", "Command15", "Command14", "Command13",
                             "Command11", "Command12", "Command9",  "Command10"};
    const char* captions[16] = {"Sin(x)", "Cos(x)",    "Tan(x)",    "Cot(x)",    "ArcSin(x)", "ArcCos(x)",
                                "ArcTan(x)", "ArcCot(x)", "Sec(x)",  "Csc(x)",    "ArcSec(x)", "ArcCsc(x)",
                                "Sinh(x)", "Cosh(x)",   "ln(x)",     "lg(x)"};
    const char* tips[16] = {"正弦函数", "余弦函数", "正切函数", "余切函数", "反正弦函数", "反余弦函数",
                            "反正切函数", "反余切函数", "正割", "余割", "反正割", "反余割",
                            "双曲正弦", "双曲余弦", "自然对数", "常用对数"};
    // The grid step is measured rather than fixed: column spacing comes from the first two buttons
    // and row spacing from the first and fifth. For i = 6 (Command3) the expected position is
    // first + (2·step.x, 1·step.y), that is column i % 4 and row i / 4.
    const QPoint first = Find<QPushButton>(&w, names[0])->pos();
    const QPoint step(Find<QPushButton>(&w, names[1])->x() - first.x(), Find<QPushButton>(&w, names[4])->y() - first.y());
    // Positive steps confirm the block runs left to right and top to bottom before any position is
    // compared.
    QVERIFY(step.x() > 0 && step.y() > 0);
    for (int i = 0; i < 16; ++i) {
      auto* b = Find<QPushButton>(&w, names[i]);
      QCOMPARE(b->text(), QString::fromUtf8(captions[i]));
      QCOMPARE(b->toolTip(), QString::fromUtf8(tips[i]));
      QCOMPARE(b->pos(), first + QPoint((i % 4) * step.x(), (i / 4) * step.y()));
    }
  }

  void focusOnTheInputShowsItsNote() {
    FormHanShuJSQ w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The input must not own focus yet; otherwise setFocus would cause no focus change and the
    // note would have nothing to react to.
    QVERIFY(!Input(&w)->hasFocus());
    Input(&w)->setFocus();
    // QTRY_COMPARE polls, so the note may update from the focus event after setFocus has returned.
    QTRY_COMPARE(Note(&w), QStringLiteral("此处显示输入数字的数值......"));
  }

  void typingShowsTheNumberAsRead() {
    FormHanShuJSQ w;
    // Typing 12.3400 shows 12.34 with 2 decimals, so trailing zeros are not counted. The input box
    // keeps exactly what was typed.
    Type(&w, QStringLiteral("12.3400"));
    QCOMPARE(Output(&w), QStringLiteral("12.34"));
    QCOMPARE(Decimals(&w), QStringLiteral("2"));
    QCOMPARE(Note(&w), QStringLiteral("Cdec(x) = 12.34"));
    QCOMPARE(Input(&w)->text(), QStringLiteral("12.3400"));

    // A function button rewrites the input as the number it read. Only the leading digits of the
    // result are checked.
    Find<QPushButton>(&w, "Command5")->click();
    QCOMPARE(Input(&w)->text(), QStringLiteral("12.34"));
    QCOMPARE(Note(&w), QStringLiteral("Cdec(x) = 12.34"));
    QVERIFY(Output(&w).startsWith(QStringLiteral("0.213")));

    // 1E-20 counts as twenty decimal places, and the note spells the number out in full.
    Type(&w, QStringLiteral("1E-20"));
    QCOMPARE(Note(&w), QStringLiteral("Cdec(x) = 0.00000000000000000001"));
    QCOMPARE(Decimals(&w), QStringLiteral("20"));

    // Beyond the decimal type's range: the error text, and the number as read.
    Type(&w, QStringLiteral("1E30"));
    // Past the range, the output shows the error text and the note falls back to the exponent form
    // 1E+30 instead of the Cdec form.
    QCOMPARE(Output(&w), kErrorText);
    QCOMPARE(Note(&w), QStringLiteral("1E+30"));
  }

  // Each row holds the typed text, the button's object name, and then the expected output, input
  // box and note. Values such as 45.0000000000002 pin the window's exact rounding, so any change
  // to number formatting breaks those rows.
  void functionButtons_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("input");  // the input box afterwards
    QTest::addColumn<QString>("note");
    const QString arccot = QStringLiteral("ArcCot(X) 反余切函数，输出角度值");
    const QString lg = QStringLiteral("Lg(X) 求以10为底的对数，X应大于0 ");
    QTest::newRow("ArcTan(1)") << "1" << "Command3" << "45" << "1" << QStringLiteral("ArcTan(X) 反正切函数，输出角度值");
    QTest::newRow("ArcCot(1)") << "1" << "Command4" << "45.0000000000002" << "1" << arccot;
    QTest::newRow("ArcSec(2)") << "2" << "Command14" << "60.0000000000002" << "2"
                               << QStringLiteral("反正割： ArcSec(x)  为正割的反函数");
    // lg leaves the typed 1000.0 as it is. ln rewrites the input as the value it read, cut to
    // 2.71828182845905, the same digits as in its note.
    QTest::newRow("lg keeps the input") << "1000.0" << "Command10" << "2.99999999999999" << "1000.0" << lg;
    QTest::newRow("ln rewrites it") << "2.718281828459045" << "Command9" << "1" << "2.71828182845905"
                                    << "Cdec(x) = 2.71828182845905";
    QTest::newRow("ArcCos(-0.5)") << "-0.5" << "Command2" << "-60" << "-0.5"
                                  << QStringLiteral("ArcCos(X) 反余弦函数，输入值从 -1 至 +1，输出角度值");
    QTest::newRow("Sinh(1)") << "1" << "Command11" << "1.1752011936438" << "1"
                             << QStringLiteral("双曲正弦：Sinh(X) = ( e^X - e^(-X)) / 2 ");
    QTest::newRow("Cosh(1)") << "1" << "Command12" << "1.54308063481525" << "1"
                             << QStringLiteral("双曲余弦： Cosh(X) = ( e^X + e^(-X)) / 2 ");
    QTest::newRow("ArcCos(1.5)") << "1.5" << "Command2" << kErrorText << "1.5"
                                 << QStringLiteral("ArcCos(X) 反余弦函数，输入值从 -1 至 +1，输出角度值");
    // Text that is not a number reads as 0, so ln receives 0 and shows the error text, and the
    // input box becomes 0.
    QTest::newRow("ln(0) from text") << "abc" << "Command9" << kErrorText << "0" << "Cdec(x) = 0";
    QTest::newRow("ArcCsc(-1)") << "-1" << "Command13" << kErrorText << "-1"
                                << QStringLiteral("反余割： ArcCsc(x)   为余割的反函数");
    // Sinh(1000) overflows: the output shows the error text while the input stays 1000.
    QTest::newRow("Sinh overflow") << "1000" << "Command11" << kErrorText << "1000"
                                   << QStringLiteral("双曲正弦：Sinh(X) = ( e^X - e^(-X)) / 2 ");
  }

  void functionButtons() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    FormHanShuJSQ w;
    Type(&w, typed);
    // The button name arrives as a QString from the data row and is turned into Latin-1 bytes for
    // Find. QTEST then compares each value against the named column of the current row.
    Find<QPushButton>(&w, button.toLatin1().constData())->click();
    QTEST(Output(&w), "output");
    QTEST(Input(&w)->text(), "input");
    QTEST(Note(&w), "note");
  }
};

QTEST_MAIN(CalculatorWindowTest)
#include "calculator_window_test.moc"
