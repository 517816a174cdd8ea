#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ui/form_fang_cheng.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::AnswerNextMessageBox;
using testing_support::Find;

namespace {

const QString kPlaceholder = QStringLiteral(
    "\r\n\r\n　　此处显示方程组的解。。。。。。  显示方程组的解。。。。。。  显示方程组的解。。。。。。");
const QString kWaiting = QStringLiteral("\r\n　　请等待。。。。。。正在计算中。。。。。。");
const QString kError = QStringLiteral("\r\n\r\n　　Error -- 除数为零或数据溢出，无法得到方程组的唯一解！！！");
const QString kMark = QStringLiteral("。。。。");

SpreadsheetGrid* Grid(QWidget* w) { return Find<SpreadsheetGrid>(w, "SpBiao"); }
QString Cell(QWidget* w, int row, int column) { return Grid(w)->CellText(row, column); }
QString Result(QWidget* w) { return Find<QLabel>(w, "LabelJieGuo")->text(); }
void SelectOrder(QWidget* w, int n) { Find<QComboBox>(w, "ComboFcz")->setCurrentIndex(n - 2); }
void Solve(QWidget* w) { Find<QPushButton>(w, "dcButJiSuan")->click(); }

QVariant Role(QWidget* w, int row, int column, int role) {
  QAbstractItemModel* model = Grid(w)->findChild<QTableView*>()->model();
  return model->data(model->index(row - 1, column - 1), role);
}

// Row r of the grid from column 1 on, as far as `expected` reaches.
void CompareRow(QWidget* w, int row, const QStringList& expected) {
  for (int c = 1; c <= expected.size(); ++c) QCOMPARE(Cell(w, row, c), expected[c - 1]);
}

bool RowEmpty(QWidget* w, int row, int from, int to) {
  for (int c = from; c <= to; ++c) {
    if (!Cell(w, row, c).isEmpty()) return false;
  }
  return true;
}

// Records the text of a label each time it is painted.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) texts << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

}  // namespace

class EquationWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  void opensWithTheExampleOfThreeUnknowns() {
    FormFangCheng w;
    QCOMPARE(w.windowTitle(), QStringLiteral(" 澄衡"));
    QVERIFY(w.isModal());
    QCOMPARE(Find<QLabel>(&w, "LabelName")->text(), QStringLiteral("求 解 线 性 方 程 组"));
    auto* combo = Find<QComboBox>(&w, "ComboFcz");
    QCOMPARE(combo->count(), 23);
    QCOMPARE(combo->itemText(0), QStringLiteral("02 项方程组"));
    QCOMPARE(combo->itemText(22), QStringLiteral("24 项方程组"));
    QCOMPARE(combo->currentText(), QStringLiteral("03 项方程组"));
    QCOMPARE(Result(&w), kPlaceholder);

    QVERIFY(Grid(&w)->Worksheet(QStringLiteral("sheet1")) == Grid(&w));
    CompareRow(&w, 1, {"序号", "Y =", "", "A * X1", "", QStringLiteral("﹢ B * X2"), "", "", QStringLiteral("﹢ C * X3")});
    QCOMPARE(Cell(&w, 1, 72), QStringLiteral("﹢ X * X24"));
    CompareRow(&w, 2, {"1", "5", "=", "1", "* X1", "+", "1", "* X2", "+", "1", "* X3", ""});
    CompareRow(&w, 3, {"2", "9", "=", "1", "* X1", "+", "2", "* X2", "+", "3", "* X3", ""});
    CompareRow(&w, 4, {"3", "122", "=", "1", "* X1", "+", "10", "* X2", "+", "100", "* X3", ""});
    QVERIFY(RowEmpty(&w, 2, 12, 74));
    QVERIFY(RowEmpty(&w, 5, 2, 74));
    QCOMPARE(Cell(&w, 25, 1), QStringLiteral("24"));
    QCOMPARE(Cell(&w, 26, 1), Find<QLabel>(&w, "LabRead")->text());

    QCOMPARE(Role(&w, 1, 4, Qt::BackgroundRole).value<QColor>(), QColor(0xAD, 0xD8, 0xE6));
    QCOMPARE(Role(&w, 2, 2, Qt::ForegroundRole).value<QColor>(), QColor(0x41, 0x69, 0xE1));
    QCOMPARE(Role(&w, 2, 7, Qt::ForegroundRole).value<QColor>(), QColor(0x41, 0x69, 0xE1));
    QCOMPARE(Role(&w, 2, 3, Qt::ForegroundRole).value<QColor>(), QColor(0x69, 0x69, 0x69));
    QCOMPARE(Role(&w, 2, 8, Qt::ForegroundRole).value<QColor>(), QColor(0x69, 0x69, 0x69));
    QCOMPARE(Role(&w, 3, 10, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, int(Qt::AlignHCenter));
  }

  void solvesTheExample() {
    FormFangCheng w;
    Solve(&w);
    QCOMPARE(Result(&w), QStringLiteral("\r\n\r\nX1= 2 ；　X2= 2 ；　X3= 1 ；　"));
  }

  // The waiting text and a mark after each step are painted while the solve
  // runs: reading Y, reading the coefficients, the quick test, D, D1..D3.
  void showsProgressWhileSolving() {
    FormFangCheng w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    PaintRecorder recorder(Find<QLabel>(&w, "LabelJieGuo"));
    Solve(&w);
    QVERIFY(recorder.texts.contains(kWaiting));
    QVERIFY(recorder.texts.contains(kWaiting + kMark.repeated(7)));
    QCOMPARE(Result(&w), QStringLiteral("\r\n\r\nX1= 2 ；　X2= 2 ；　X3= 1 ；　"));
  }

  void twoUnknownsEmptyTheThirdGroupAndRow() {
    FormFangCheng w;
    Solve(&w);
    SelectOrder(&w, 2);
    QCOMPARE(Result(&w), kPlaceholder);
    CompareRow(&w, 2, {"1", "5", "=", "1", "* X1", "+", "1", "* X2", "", "", ""});
    CompareRow(&w, 3, {"2", "9", "=", "1", "* X1", "+", "2", "* X2", "", "", ""});
    QVERIFY(RowEmpty(&w, 4, 2, 74));
    QCOMPARE(Cell(&w, 4, 1), QStringLiteral("3"));
    QCOMPARE(Cell(&w, 1, 9), QStringLiteral("﹢ C * X3"));
    QCOMPARE(Cell(&w, 1, 72), QStringLiteral("﹢ X * X24"));
    Solve(&w);
    QCOMPARE(Result(&w), QStringLiteral("\r\n\r\nX1= 1 ；　X2= 4 ；　"));

    // Back to three: the erased cells come back as 0.
    SelectOrder(&w, 3);
    CompareRow(&w, 2, {"1", "5", "=", "1", "* X1", "+", "1", "* X2", "+", "0", "* X3"});
    CompareRow(&w, 4, {"3", "0", "=", "0", "* X1", "+", "0", "* X2", "+", "0", "* X3"});
  }

  // The solve rewrites each user cell as the number it reads; a number
  // beyond the double range reads as 0, like text that is not a number.
  void solveRewritesTheCellsItReads() {
    FormFangCheng w;
    const struct {
      int row;
      int column;
      QString typed;
      QString shown;
    } cases[] = {
        {2, 2, "1.50", "1.5"},       {3, 7, "", "0"},        {4, 10, "abc", "0"},
        {2, 4, " 2.0E1 x", "20"},    {3, 4, "1E999", "0"},   {4, 7, "-0.000012345", "-1.2345E-05"},
    };
    for (const auto& c : cases) Grid(&w)->SetCellText(c.row, c.column, c.typed);
    Solve(&w);
    for (const auto& c : cases) QCOMPARE(Cell(&w, c.row, c.column), c.shown);
    QVERIFY(Result(&w).contains(QStringLiteral("X3= ")));
  }

  void singularSystemsShowTheErrorText() {
    const struct {
      const char* name;
      int row;
      QStringList cells;  // Y and the three coefficients
    } cases[] = {
        {"equal rows", 3, {"5", "1", "1", "1"}},
        {"zero row", 3, {"9", "0", "0", "0"}},
        {"proportional rows", 4, {"10", "2", "4", "6"}},
    };
    for (const auto& c : cases) {
      FormFangCheng w;
      const int columns[] = {2, 4, 7, 10};
      for (int i = 0; i < 4; ++i) Grid(&w)->SetCellText(c.row, columns[i], c.cells[i]);
      Solve(&w);
      QVERIFY2(Result(&w) == kError, c.name);
    }
  }

  // 2·Xk = 2k for k = 1..24: the result is long enough to need no leading
  // line break.
  void diagonalSystemOfTwentyFourSolves() {
    FormFangCheng w;
    SelectOrder(&w, 24);
    for (int k = 1; k <= 24; ++k) {
      Grid(&w)->SetCellText(k + 1, 2, QString::number(2 * k));
      for (int j = 1; j <= 24; ++j) Grid(&w)->SetCellText(k + 1, 3 * j + 1, j == k ? "2" : "0");
    }
    Solve(&w);
    QString expected;
    for (int k = 1; k <= 24; ++k) expected += QStringLiteral("X%1= %1 ；　").arg(k);
    QCOMPARE(Result(&w), expected);
    QCOMPARE(Cell(&w, 25, 74), QStringLiteral("* X24"));
    QCOMPARE(Cell(&w, 25, 72), QStringLiteral("+"));
  }

  // A dense system of 24 unknowns takes seconds: the window shows its
  // progress marks while it runs. Escape 200 ms in stops the solve and keeps
  // the window open with the system as typed; a close 200 ms into a second
  // run stops it and closes the window at once, its result as it was.
  void stoppingMidSolve() {
    FormFangCheng w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    SelectOrder(&w, 24);
    unsigned seed = 2024;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return QString::number(static_cast<int>((seed >> 16) % 199) - 99);
    };
    for (int k = 1; k <= 24; ++k) {
      Grid(&w)->SetCellText(k + 1, 2, next());
      for (int j = 1; j <= 24; ++j) Grid(&w)->SetCellText(k + 1, 3 * j + 1, next());
    }
    Grid(&w)->SetCellText(2, 2, QStringLiteral("+07.50"));  // as typed, not as the layout writes it
    const QString before = Result(&w);
    PaintRecorder recorder(Find<QLabel>(&w, "LabelJieGuo"));
    QElapsedTimer clock;
    qint64 stopped_at = -1;
    bool order_locked = false;
    QString tip;
    QTimer::singleShot(200, &w, [&] {
      order_locked = !Find<QComboBox>(&w, "ComboFcz")->isEnabled();
      tip = w.toolTip();
      stopped_at = clock.elapsed();
      QTest::keyClick(w.focusWidget() != nullptr ? w.focusWidget() : &w, Qt::Key_Escape);
    });
    clock.start();
    Solve(&w);
    qint64 returned_at = clock.elapsed();
    QVERIFY(stopped_at >= 0);
    QVERIFY2(returned_at - stopped_at < 1000, qPrintable(QString::number(returned_at - stopped_at)));
    QVERIFY(w.isVisible());
    QCOMPARE(tip, QStringLiteral("按 Esc 停止"));
    QCOMPARE(w.toolTip(), QString());
    QCOMPARE(Cell(&w, 2, 2), QStringLiteral("+07.50"));
    QCOMPARE(Result(&w), before);
    QVERIFY(order_locked);  // the system cannot change while it is solved
    QVERIFY(Find<QComboBox>(&w, "ComboFcz")->isEnabled());
    QVERIFY(!recorder.texts.isEmpty() && recorder.texts.last().startsWith(kWaiting + kMark));

    stopped_at = -1;
    QTimer::singleShot(200, &w, [&] {
      stopped_at = clock.elapsed();
      w.close();
    });
    clock.start();
    Solve(&w);
    returned_at = clock.elapsed();
    QVERIFY(stopped_at >= 0);
    QVERIFY2(returned_at - stopped_at < 1000, qPrintable(QString::number(returned_at - stopped_at)));
    QVERIFY(!w.isVisible());
    QCOMPARE(Result(&w), before);
  }

  // Lines of Y and n coefficients pasted anywhere in the grid fill the value
  // cells of the equations, the order following n; the grey cells stay.
  void pastedEquationsLandInTheValueCells() {
    FormFangCheng w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    SelectOrder(&w, 2);
    QTableView* view = Grid(&w)->findChild<QTableView*>();
    auto paste_at = [&](int row, int column, const QString& text) {
      QGuiApplication::clipboard()->setText(text);
      view->setCurrentIndex(view->model()->index(row - 1, column - 1));
      view->setFocus();
      QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    };
    paste_at(3, 3, QStringLiteral("6,1,2,3\r\n14,4,5,-6\r\n-2,7,-8,9\r\n"));  // the companion's format, from an "=" cell
    QCOMPARE(Find<QComboBox>(&w, "ComboFcz")->currentIndex(), 1);  // 3 unknowns
    CompareRow(&w, 2, {"1", "6", "=", "1", "* X1", "+", "2", "* X2", "+", "3", "* X3"});
    CompareRow(&w, 4, {"3", "-2", "=", "7", "* X1", "+", "-8", "* X2", "+", "9", "* X3"});
    Solve(&w);
    QVERIFY2(Result(&w).contains(QStringLiteral("X1= ")) && !Result(&w).contains(QStringLiteral("Error")),
             qPrintable(Result(&w)));

    // A block copied from the grid itself (with its grey cells) pastes cell by cell.
    paste_at(2, 2, QStringLiteral("8\t=\t1"));
    QCOMPARE(Cell(&w, 2, 2), QStringLiteral("8"));
    QCOMPARE(Cell(&w, 2, 3), QStringLiteral("="));

    // More than 24 unknowns: a message, the grid as it was.
    QString wide = QStringLiteral("1");
    for (int k = 1; k <= 25; ++k) wide += QStringLiteral("\t1");
    auto refused = AnswerNextMessageBox();
    paste_at(2, 2, wide);
    QTRY_VERIFY(refused->seen);
    QVERIFY(refused->text.startsWith(QStringLiteral("粘贴的数据每行有 26 个数")));
    QCOMPARE(Cell(&w, 2, 2), QStringLiteral("8"));
  }

  void userEditEmptiesTheResult() {
    FormFangCheng w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Solve(&w);
    QVERIFY(!Result(&w).isEmpty());
    QTableView* view = Grid(&w)->findChild<QTableView*>();
    const QRect cell = view->visualRect(view->model()->index(2, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(Cell(&w, 3, 2), QStringLiteral("7"));
    QCOMPARE(Result(&w), QString());
  }
};

QTEST_MAIN(EquationWindowTest)
#include "equation_window_test.moc"
