#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QToolTip>
#include <QTest>
#include <QTimer>

#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "fitting/multivariate.h"
#include "numeric/number_text.h"
#include "reports/report_common.h"
#include "ui/app_state.h"
#include "ui/form_ni_he_xiang_qing.h"
#include "ui/form_xg_duo_yuan.h"
#include "ui/form_xg_hun_yuan.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::AnswerNextMessageBox;
using testing_support::Find;

namespace {

void ReadDemo(AppState& state) {
  CellTable grid(kGridRows, 26);
  FillDemonstrationTable(grid);
  ReadGrid(grid, true, state.workspace);
}

// Y = 1 + 2 X1 + 3 X2 exactly, and a column holding 0.
void ReadExact(AppState& state) {
  CellTable grid(kGridRows, 26);
  grid.PutText(1, 1, "Y\tX1\tX2\tZ\r\n9\t1\t2\t0\r\n8\t2\t1\t1\r\n19\t3\t4\t2\r\n18\t4\t3\t3\r\n29\t5\t6\t4\r\n");
  ReadGrid(grid, true, state.workspace);
}

QString Text(QWidget* w, const QString& name) { return w->findChild<QLineEdit*>(name)->text(); }

// A data file of tests/data, read as the load command reads it.
void ReadFile(AppState& state, const char* name) {
  QVERIFY(ReadDataText(ReadTextFile(std::string(TEST_DATA_DIR) + "/" + name), true, ",", state.workspace).empty());
}

const QString kFitNotice = QString::fromUtf8(kFitRecomputedNotice.data(), kFitRecomputedNotice.size());

}  // namespace

class RegressionWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  void multivariateDefaults() {
    AppState state;
    ReadDemo(state);
    FormXgDuoYuan w(state);
    QCOMPARE(w.windowTitle(), QStringLiteral(" 澄衡"));
    QCOMPARE(Find<QLabel>(&w, "Label02")->text(), QStringLiteral("10"));
    QCOMPARE(Find<QLabel>(&w, "Label04")->text(), QStringLiteral("8"));  // columns 2..9 besides Y = column 1
    QVERIFY(Find<QGroupBox>(&w, "FrameXg_9")->isVisibleTo(&w));
    QVERIFY(!Find<QGroupBox>(&w, "FrameXg_10")->isVisibleTo(&w));
    QCOMPARE(Find<QCheckBox>(&w, "CheckYX_1")->text(), QStringLiteral(" Y = "));
    QCOMPARE(Text(&w, "TextName_2"), QStringLiteral("第二列"));
    QCOMPARE(Find<QComboBox>(&w, "ComboFx_3")->count(), 35);
    QCOMPARE(Find<QComboBox>(&w, "ComboCS_3")->itemText(0), QString(4, QChar(0x3000)));
    QCOMPARE(Find<QComboBox>(&w, "ComboWCX")->currentIndex(), -1);

    // The Y column cannot be deselected; a new Y column is selected at once.
    auto* cs1 = Find<QCheckBox>(&w, "CheckCS_1");
    cs1->click();
    QVERIFY(cs1->isChecked());
    Find<QCheckBox>(&w, "CheckCS_5")->click();
    QCOMPARE(Find<QCheckBox>(&w, "CheckCS_5")->text(), QStringLiteral("----"));
    Find<QCheckBox>(&w, "CheckYX_5")->click();
    QVERIFY(Find<QCheckBox>(&w, "CheckCS_5")->isChecked());
    QVERIFY(!Find<QCheckBox>(&w, "CheckYX_1")->isChecked());
    QCOMPARE(Find<QCheckBox>(&w, "CheckYX_1")->text(), QStringLiteral("---"));
    QCOMPARE(Find<QLabel>(&w, "Label04")->text(), QStringLiteral("8"));
  }

  // The fit details open from both windows after a run (Ctrl+D), not
  // before; Y = 1 + 2 X1 + 3 X2 is a perfect fit, so the standard errors
  // are 0 and the tests "—".
  void fitDetailsFromBothWindows() {
    AppState state;
    ReadExact(state);
    const auto open_details = [](QDialog* w) -> QStringList {
      QString estimate, t_value, vif;
      bool opened = false;
      testing_support::OnNextModal<FormNiHeXiangQing>([&](FormNiHeXiangQing* d) {
        opened = true;
        auto* sheet = Find<SpreadsheetGrid>(d, "SheetCanShu");
        estimate = sheet->CellText(3, 2);
        t_value = sheet->CellText(3, 4);
        vif = sheet->CellText(1, 8);
        d->reject();
      });
      QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier);
      if (!QTest::qWaitFor([&] { return opened; })) return {QStringLiteral("the details did not open")};
      return QStringList{estimate, t_value, vif};
    };
    {
      FormXgDuoYuan w(state);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      Find<QCheckBox>(&w, "CheckCS_4")->click();  // leave Z out
      Find<QPushButton>(&w, "dcButFenXi")->click();
      QCOMPARE(open_details(&w), (QStringList{QStringLiteral("2"), QStringLiteral("—"), QStringLiteral("VIF")}));
    }
    FormXgHunYuan h(state);
    h.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h));
    bool opened_before_run = false;
    QTimer::singleShot(200, &h, [&] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &h) {
        opened_before_run = true;
        modal->close();
      }
    });
    QTest::keyClick(&h, Qt::Key_D, Qt::ControlModifier);
    QTest::qWait(300);
    QVERIFY(!opened_before_run);  // no fit yet: nothing opens
    Find<QCheckBox>(&h, "CheckCs_3")->click();
    Find<QComboBox>(&h, "ComboXZ_1")->setCurrentIndex(1);
    Find<QComboBox>(&h, "ComboXZ_4")->setCurrentIndex(2);
    Find<QPushButton>(&h, "dcButFenXi")->click();
    QCOMPARE(open_details(&h), (QStringList{QStringLiteral("2"), QStringLiteral("—"), QStringLiteral("VIF")}));
  }

  void multivariateRunAndDomainRule() {
    AppState state;
    ReadExact(state);
    FormXgDuoYuan w(state);
    Find<QCheckBox>(&w, "CheckCS_4")->click();  // leave Z out
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(Text(&w, "TextCS_1"), QStringLiteral("A= 1"));
    QCOMPARE(Text(&w, "TextCS_2"), QStringLiteral("2"));
    QCOMPARE(Text(&w, "TextCS_3"), QStringLiteral("3"));
    QCOMPARE(Text(&w, "TextRR"), QStringLiteral("1"));
    QCOMPARE(Text(&w, "TextQQ"), QStringLiteral("0"));
    QCOMPARE(Find<QLabel>(&w, "LabelXgShow")->text(), QStringLiteral("显示相关分析结果"));
    const QString report = Find<QPlainTextEdit>(&w, "TextRead")->toPlainText();
    QVERIFY(report.startsWith(QStringLiteral("　　多元线性相关分析报告　　  　<澄衡>")));
    QVERIFY(report.contains(QStringLiteral("Y = 1　+　2 * X02　+　3 * X03")));
    QVERIFY(Find<QLabel>(&w, "LabelMiao")->text().startsWith(QStringLiteral("算时：")));

    // 倒数函数 on the column holding 0: the zero message, and back to 线性函数.
    Find<QCheckBox>(&w, "CheckCS_4")->click();
    auto seen = AnswerNextMessageBox();
    Find<QComboBox>(&w, "ComboFx_4")->setCurrentIndex(7);
    QVERIFY(seen->seen);
    QCOMPARE(seen->title, QStringLiteral("数值为零错误"));
    QVERIFY(seen->text.startsWith(QStringLiteral("对于第 4 列、第 1 行的数据 X= 0 的值，")));
    QCOMPARE(Find<QComboBox>(&w, "ComboFx_4")->currentIndex(), 0);
    QCOMPARE(Text(&w, "TextCS_4"), QStringLiteral("B * X"));

    // No Y column: the message, and the elapsed line reads 0.
    Find<QCheckBox>(&w, "CheckYX_1")->click();
    auto no_y = AnswerNextMessageBox();
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(no_y->text, QStringLiteral("请设定 Y= 项（进行专题分析的数据项）！！！"));
    QCOMPARE(Find<QLabel>(&w, "LabelMiao")->text(), QStringLiteral("算时：0.000"));
  }

  // 23 regressors over 1000 rows take seconds: Escape 200 ms into the run
  // stops the fit at once and keeps the window open with its boxes and
  // choices as they were; a second Escape closes it.
  void escapeMidRunStopsTheFit() {
    AppState state;
    std::string text = "No,Y";  // the first field of a line is its label
    for (int c = 1; c <= 23; ++c) text += ",X" + std::to_string(c);
    text += "\r\n";
    unsigned seed = 12345;
    for (int r = 1; r <= 1000; ++r) {
      text += std::to_string(r);
      for (int c = 0; c <= 23; ++c) {
        seed = seed * 1103515245u + 12345u;
        text += "," + std::to_string((seed >> 8) % 100000 / 1000.0);
      }
      text += "\r\n";
    }
    QVERIFY(ReadDataText(text, true, ",", state.workspace).empty());
    FormXgDuoYuan w(state);
    // Only some columns are taken at first: take them all.
    for (int c = 2; c <= 24; ++c) {
      auto* take = w.findChild<QCheckBox*>(QStringLiteral("CheckCS_%1").arg(c));
      if (!take->isChecked()) take->click();
    }
    QCOMPARE(Find<QLabel>(&w, "Label04")->text(), QStringLiteral("23"));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString constant_before = Text(&w, "TextCS_1");
    QString tip;
    w.findChild<QLineEdit*>(QStringLiteral("TextRR"))->setFocus();
    QElapsedTimer clock;
    qint64 escaped_at = -1;
    bool settings_locked = false;
    QTimer::singleShot(200, &w, [&] {
      settings_locked = !Find<QCheckBox>(&w, "CheckCS_2")->isEnabled() && !Find<QComboBox>(&w, "ComboFx_2")->isEnabled();
      escaped_at = clock.elapsed();
      tip = w.toolTip();
      // Escape reaches the window through whatever control has the focus.
      QWidget* focus = w.focusWidget();
      QVERIFY(focus != nullptr && w.isAncestorOf(focus));
      QTest::keyClick(focus, Qt::Key_Escape);
    });
    auto warning = AnswerNextMessageBox(QMessageBox::Yes);  // the long-run warning
    clock.start();
    Find<QPushButton>(&w, "dcButFenXi")->click();
    const qint64 returned_at = clock.elapsed();
    QVERIFY(warning->seen);
    QVERIFY(escaped_at >= 0);
    QVERIFY2(returned_at - escaped_at < 1000, qPrintable(QString::number(returned_at - escaped_at)));
    QVERIFY(w.isVisible());
    QCOMPARE(tip, QStringLiteral("按 Esc 停止"));
    QCOMPARE(w.toolTip(), QString());
    QCOMPARE(Text(&w, "TextRR"), QString());
    QCOMPARE(Text(&w, "TextCS_1"), constant_before);
    QVERIFY(settings_locked);  // the settings cannot change while the fit runs
    QVERIFY(Find<QCheckBox>(&w, "CheckCS_2")->isEnabled());
    QVERIFY(Find<QCheckBox>(&w, "CheckCS_24")->isChecked());  // the choices stay
    QVERIFY(Find<QGroupBox>(&w, "FrameRead")->isHidden());
    QTest::keyClick(w.focusWidget() != nullptr ? w.focusWidget() : &w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
  }

  // Coefficients too long for their boxes show their start: the sign and
  // the leading digits, not the tail.
  void multivariateBoxesShowTheStartOfTheirFigures() {
    AppState state;
    ReadDemo(state);
    FormXgDuoYuan w(state);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* constant = w.findChild<QLineEdit*>(QStringLiteral("TextCS_1"));
    constant->setFocus();  // even the box the user last clicked
    QTRY_VERIFY(constant->hasFocus());
    AnswerNextMessageBox(QMessageBox::Yes);  // eight regressors: the time warning
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QVERIFY(constant->text().startsWith(QStringLiteral("A= 0.6018920752")));
    QVERIFY(Text(&w, "TextCS_5").startsWith(QStringLiteral("-0.0964413757")));
    QVERIFY(constant->fontMetrics().horizontalAdvance(constant->text()) > constant->width());
    for (const QString name : {"TextCS_1", "TextCS_2", "TextCS_5", "TextCS_9", "TextRR", "TextQQ"}) {
      QVERIFY2(w.findChild<QLineEdit*>(name)->cursorPosition() == 0, qPrintable(name));
    }
    // The cut figure shows whole as the box's tooltip.
    Find<QPushButton>(&w, "dcButMoRen")->setFocus();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), constant->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(constant, &help);
    QTRY_COMPARE(QToolTip::text(), constant->text());
  }

  void combinationWindow() {
    AppState state;
    ReadExact(state);
    FormXgHunYuan w(state);
    QCOMPARE(Find<QPlainTextEdit>(&w, "TextB0")->toPlainText(), QStringLiteral("Y = X01\n"));
    QCOMPARE(Find<QPlainTextEdit>(&w, "TextB2")->toPlainText(), QStringLiteral("V = X02\n"));
    QCOMPARE(Find<QPlainTextEdit>(&w, "TextB3")->toPlainText(), QStringLiteral("W = X03\n"));
    QCOMPARE(Find<QLabel>(&w, "Label6")->text(), QStringLiteral("15％拟合概率 T="));

    // Only U: Y = 1 + 2 X1 + 3 X2 fitted on U = X02 * 2 + ... use U = X02, V = X03.
    Find<QCheckBox>(&w, "CheckCs_3")->click();  // W out of use
    QCOMPARE(Find<QPlainTextEdit>(&w, "TextA0")->toPlainText(), QStringLiteral("Y = A + B * U + C * V "));
    Find<QComboBox>(&w, "ComboXZ_1")->setCurrentIndex(1);
    Find<QComboBox>(&w, "ComboXZ_4")->setCurrentIndex(2);
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(Text(&w, "TextCS_0"), QStringLiteral("1.0000"));
    QCOMPARE(Text(&w, "TextCS_1"), QStringLiteral("2.0000"));
    QCOMPARE(Text(&w, "TextCS_2"), QStringLiteral("3.0000"));
    QCOMPARE(Text(&w, "TextC1"), QStringLiteral("1.0000"));
    QCOMPARE(Text(&w, "TextC3"), QStringLiteral("100.00％"));

    // Operators rebuild the expression text; V unchecked takes W with it.
    Find<QComboBox>(&w, "ComboFuHao_0")->setCurrentIndex(1);
    Find<QComboBox>(&w, "ComboFuHao_1")->setCurrentIndex(2);
    QCOMPARE(Find<QPlainTextEdit>(&w, "TextB1")->toPlainText(), QStringLiteral("U = ( X02 * X01 ) / X01\n"));
    Find<QCheckBox>(&w, "CheckCs_3")->setChecked(true);
    Find<QCheckBox>(&w, "CheckCs_2")->click();
    QVERIFY(!Find<QCheckBox>(&w, "CheckCs_3")->isChecked());
    QCOMPARE(Find<QPlainTextEdit>(&w, "TextA0")->toPlainText(), QStringLiteral("Y = A + B * U "));

    // Dividing by the column holding 0 ends the run with its message.
    Find<QComboBox>(&w, "ComboFuHao_0")->setCurrentIndex(0);
    Find<QComboBox>(&w, "ComboXZ_3")->setCurrentIndex(3);
    auto seen = AnswerNextMessageBox();
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(seen->text, QStringLiteral("Error！提取及合并数组数据过程中出现错误，某些数据可能存在溢出错误或除零错误！"));

    // 自然对数 on the column holding 0: the range message, back to 线性函数.
    auto range = AnswerNextMessageBox();
    Find<QComboBox>(&w, "ComboFx_7")->setCurrentIndex(16);
    QCOMPARE(Find<QComboBox>(&w, "ComboFx_7")->currentIndex(), 16);  // column 3 holds no 0
    Find<QComboBox>(&w, "ComboXZ_7")->setCurrentIndex(3);
    QCOMPARE(range->title, QStringLiteral("超出范围错误"));
    QCOMPARE(Find<QComboBox>(&w, "ComboFx_7")->currentIndex(), 0);
  }

  // A value beyond the range of 线性函数: both windows end the run with the
  // range message, without offering to return to 线性函数.
  void valueBeyondTheLinearRange() {
    AppState state;
    ReadFile(state, "beyond_linear.txt");
    FormXgDuoYuan multi(state);
    auto seen = AnswerNextMessageBox();
    Find<QPushButton>(&multi, "dcButFenXi")->click();
    QCOMPARE(seen->title, QStringLiteral("超出范围错误"));
    QVERIFY(seen->text.startsWith(QStringLiteral("对于第 2 列、第 2 行的数据 X= 1E+301 的值，")));
    QVERIFY(!seen->text.contains(QStringLiteral("线性函数]！")));
    QVERIFY(Text(&multi, "TextRR").isEmpty());

    FormXgHunYuan combo(state);
    Find<QComboBox>(&combo, "ComboXZ_1")->setCurrentIndex(1);  // U = X02
    auto again = AnswerNextMessageBox();
    Find<QPushButton>(&combo, "dcButFenXi")->click();
    QCOMPARE(again->title, seen->title);
    QCOMPARE(again->text, seen->text);
  }

  // Ill-conditioned data: the exact figures, with the notice beside them.
  void recomputedFiguresCarryTheNotice() {
    AppState state;
    ReadFile(state, "longley.txt");
    FormXgDuoYuan multi(state);
    Find<QPushButton>(&multi, "dcButFenXi")->click();
    QCOMPARE(Text(&multi, "TextCS_1"), QStringLiteral("A= -3482258.63459582"));
    QCOMPARE(Text(&multi, "TextRR"), QStringLiteral("0.9977369416"));
    QVERIFY(Find<QPlainTextEdit>(&multi, "TextRead")->toPlainText().contains(kFitNotice));
    // The boxes carry the notice too, on the line above them.
    auto* status = Find<QLabel>(&multi, "LabelRead");
    QCOMPARE(status->text(), QString::fromUtf8(kShortRecomputedNotice.data(), kShortRecomputedNotice.size()));
    QCOMPARE(status->toolTip(), kFitNotice);
    Find<QComboBox>(&multi, "ComboCS_2")->setCurrentIndex(1);  // a new choice clears the figures and the notice
    QVERIFY(status->text().startsWith(QStringLiteral("操作步骤")));
    QVERIFY(status->toolTip().isEmpty());

    AppState pontius;
    ReadFile(pontius, "pontius.txt");
    FormXgHunYuan combo(pontius);
    Find<QCheckBox>(&combo, "CheckCs_3")->click();          // U and V only
    Find<QComboBox>(&combo, "ComboXZ_1")->setCurrentIndex(1);  // U = X02
    Find<QComboBox>(&combo, "ComboFx_4")->setCurrentIndex(1);  // V = X02^2
    auto* hint = Find<QPlainTextEdit>(&combo, "TextRead");
    const QString hint_text = hint->toPlainText();
    Find<QPushButton>(&combo, "dcButFenXi")->click();
    QCOMPARE(Text(&combo, "TextC2"), QStringLiteral("0.0002051774"));
    QCOMPARE(hint->toPlainText(), kFitNotice);
    Find<QComboBox>(&combo, "ComboFx_4")->setCurrentIndex(0);  // a new choice clears the figures and the notice
    QCOMPARE(hint->toPlainText(), hint_text);
  }
};

QTEST_MAIN(RegressionWindowsTest)
#include "regression_windows_test.moc"
