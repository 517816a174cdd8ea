/*
 * These tests cover the FormTest timing window: its start texts, its double multiply and divide
 * buttons, and the error text every failing operation shows. The double rows are clicked on a
 * shown window while a PaintRecorder watches Text3. The recorder must catch "********" in some
 * paint during the work, because by the time click returns that text has been replaced by the time
 * figure. IsWholeSecondsFigure then checks that the final "用时：" figure is a whole number of
 * seconds written as a fraction of a day.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "ui/form_test.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::Find;

namespace {

// The leading and trailing spaces are part of the exact text compared.
const QString kErrorText = QStringLiteral(" Error !  数值计算中出现溢出。 ");

QLineEdit* Box(QWidget* w, const char* name) { return Find<QLineEdit>(w, name); }

// Records the text of a box each time it is painted.
class PaintRecorder : public QObject {
 public:
  // Installs itself as an event filter on the box, so each paint of the box passes through
  // eventFilter first.
  explicit PaintRecorder(QLineEdit* box) : box_(box) { box->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::Paint) texts << box_->text();
    // Returns false, so the box still paints normally.
    return false;
  }

 private:
  QLineEdit* box_;
};

// The clock counts whole seconds and a day is 86400 of them, so the figure
// is k * 100000 / 86400 for a whole k.
bool IsWholeSecondsFigure(const QString& text) {
  // Requires the "用时：" prefix and a number with exactly six decimals.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^用时：(\\d+\\.\\d{6})$")).match(text);
  if (!m.hasMatch()) return false;
  const double shown = m.captured(1).toDouble();
  // Tries 0 to 60 whole seconds. For example, k = 1 gives 1.157407 and k = 2 gives 2.314815; any
  // other figure fails.
  for (int k = 0; k <= 60; ++k) {
    if (QString::number(k * 100000.0 / 86400.0, 'f', 6) == m.captured(1)) return true;
  }
  // Logs the figure that matched no whole second, to help diagnosis.
  qWarning("not a multiple of 1.157407: %f", shown);
  return false;
}

}  // namespace

class TimingWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  void opensWithItsStartTexts() {
    FormTest w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Form 测试运算时间  ---  999万次运算"));
    // The timing window is modal.
    QVERIFY(w.isModal());
    QCOMPARE(Find<QLabel>(&w, "Label1")->text(), QStringLiteral("数字 1"));
    QCOMPARE(Find<QLabel>(&w, "Label2")->text(), QStringLiteral("数字 2"));
    QCOMPARE(Find<QLabel>(&w, "Label3")->text(), QStringLiteral("显示用时"));
    QCOMPARE(Box(&w, "Text1")->text(), QStringLiteral("-123.456   输入数字A"));
    QCOMPARE(Box(&w, "Text2")->text(), QStringLiteral("-345.678   输入数字B"));
    QCOMPARE(Box(&w, "Text3")->text(), QStringLiteral("          显示计算用时间"));
    QCOMPARE(Find<QPushButton>(&w, "Command1")->text(), QStringLiteral("Dbl 乘法"));
    QCOMPARE(Find<QPushButton>(&w, "Command2")->text(), QStringLiteral("Dbl 除法"));
    QCOMPARE(Find<QPushButton>(&w, "Command3")->text(), QStringLiteral("Dec 乘法"));
    QCOMPARE(Find<QPushButton>(&w, "Command4")->text(), QStringLiteral("Dec 除法"));
  }

  // The double loops take milliseconds; the decimal ones seconds, so only
  // their failures are run here.
  void doubleOperationsShowTheTime_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("multiply") << "Command1" << "-123.456   输入数字A" << "-345.678   输入数字B";
    QTest::newRow("divide") << "Command2" << "-123.456   输入数字A" << "-345.678   输入数字B";
    // "abc" reads as 0, and the multiplication still shows a time figure.
    QTest::newRow("text reads as 0") << "Command1" << "abc" << "2";
  }

  void doubleOperationsShowTheTime() {
    QFETCH(QString, button);
    QFETCH(QString, a);
    QFETCH(QString, b);
    FormTest w;
    w.show();
    // The window must be exposed, because an unexposed box receives no paint events and the
    // recorder would see nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Box(&w, "Text1")->setText(a);
    Box(&w, "Text2")->setText(b);
    PaintRecorder recorder(Box(&w, "Text3"));
    Find<QPushButton>(&w, button.toLatin1().constData())->click();
    QVERIFY(recorder.texts.contains(QStringLiteral("********")));
    QVERIFY2(IsWholeSecondsFigure(Box(&w, "Text3")->text()), qPrintable(Box(&w, "Text3")->text()));
  }

  void failingOperationsShowTheErrorText_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("double division by 0") << "Command2" << "1" << "0";
    // "abc" reads as 0, so this divides 0 by 0.
    QTest::newRow("double 0 / 0") << "Command2" << "0" << "abc";
    // 1E200 times 1E200 exceeds the range of a double.
    QTest::newRow("double overflow") << "Command1" << "1E200" << "1E200";
    QTest::newRow("decimal division by 0") << "Command4" << "1" << "0";
    // 1E30 is already outside the decimal range before any operation.
    QTest::newRow("decimal A out of range") << "Command3" << "1E30" << "1";
    // Each factor fits, but the product, 1E40, does not.
    QTest::newRow("decimal product out of range") << "Command3" << "1E20" << "1E20";
  }

  void failingOperationsShowTheErrorText() {
    QFETCH(QString, button);
    QFETCH(QString, a);
    QFETCH(QString, b);
    // The window is never shown here; only the final text of Text3 is checked.
    FormTest w;
    Box(&w, "Text1")->setText(a);
    Box(&w, "Text2")->setText(b);
    Find<QPushButton>(&w, button.toLatin1().constData())->click();
    QCOMPARE(Box(&w, "Text3")->text(), kErrorText);
  }
};

QTEST_MAIN(TimingWindowTest)
#include "timing_window_test.moc"
