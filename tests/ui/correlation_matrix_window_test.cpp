/*
 * Tests the correlation-matrix window as it is reached from the main window. The main window first
 * reads its demonstration table, and its matrix button then opens the window modally. Because the
 * dialog blocks, each test registers an OnNextModal callback before the click, performs its checks
 * and clicks inside that callback, and examines the outcome once the click returns. The shared
 * AppState holds the selection that the matrix writes back.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ui/app_state.h"
#include "ui/form_xg_chu_li.h"
#include "ui/form_xg_fen_xi.h"
#include "ui/form_xg_ju_zhen.h"
#include "ui/platform/spreadsheet_grid.h"
#include "picture/twips.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::Find;
using testing_support::OnNextModal;

namespace {

SpreadsheetGrid* Sheet(QWidget* w) { return Find<SpreadsheetGrid>(w, "SheetJuZhen"); }

// Rows and columns are counted from 1, with row 1 and column 1 holding the headers.
QString Cell(QWidget* w, int row, int column) { return Sheet(w)->CellText(row, column); }

// A double-click as the window system delivers it: press and release, then
// the double-click event.
void DoubleClickCell(QWidget* w, int row, int column) {
  QTableView* view = Sheet(w)->findChild<QTableView*>();
  // Grid cells are numbered from 1 and the view's model from 0, hence the minus ones.
  const QRect rect = view->visualRect(view->model()->index(row - 1, column - 1));
  // The single click comes first so the view sees the press and release that precede a real
  // double-click.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// The main window after a read of its demonstration table.
struct MainWindowAfterRead {
  // state is declared before window, so it is constructed before the window that takes it and
  // destroyed after it.
  AppState state;
  FormXgChuLi window{state};
  // Reading in the constructor means each test starts with the demonstration table already loaded.
  MainWindowAfterRead() { Find<QPushButton>(&window, "dcButDuQv")->click(); }
  void OpenMatrix() { Find<QPushButton>(&window, "dcButJuZhen")->click(); }
};

}  // namespace

class CorrelationMatrixWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  // The main window reads its demonstration table; its button opens the
  // matrix of the nine valid columns.
  void opensFromTheMainWindowAfterARead() {
    MainWindowAfterRead main;
    bool seen = false;
    OnNextModal<FormXgJuZhen>([&](FormXgJuZhen* w) {
      seen = true;
      QCOMPARE(w->windowTitle(), QStringLiteral(" 澄衡"));
      // The expected size is given in twips and converted by TwipsToSize before the comparison.
      QCOMPARE(w->size(), TwipsToSize(14970, 8610));
      QCOMPARE(Find<QComboBox>(w, "ComboWei")->currentText(), QStringLiteral("4 位小数"));
      QCOMPARE(Find<QComboBox>(w, "ComboFangFa")->currentText(), QStringLiteral("Pearson 相关系数"));
      // Ten rows: one header row plus one row for each of the nine valid columns.
      QCOMPARE(Sheet(w)->RowCount(), 10);
      QCOMPARE(Cell(w, 1, 1), QStringLiteral("（相关系数）"));
      QCOMPARE(Cell(w, 1, 3), QStringLiteral("第二列"));
      QCOMPARE(Cell(w, 6, 1), QStringLiteral("第五列"));
      QCOMPARE(Cell(w, 2, 2), QStringLiteral("1.0000"));
      QCOMPARE(Cell(w, 2, 3), QStringLiteral("0.9896"));
      QCOMPARE(Cell(w, 6, 3), QStringLiteral("-0.5618"));
      // The tooltip for row 6, column 3 pairs 第五列 with 第二列 and gives n, full-precision r, its
      // strength band, t and p. The cell itself shows r rounded to four places, -0.5618.
      QCOMPARE(Sheet(w)->CellToolTip(6, 3),
               QStringLiteral("第五列 与 第二列\nn = 10\nr = -0.561826730199075\n中度相关 0.5＜R≤0.8，负相关\n"
                              "t = -1.9209\np = 0.0910"));
      QCOMPARE(Find<QLabel>(w, "LabelGongXian")->text(),
               QStringLiteral("第一列 与 第四列 高度共线 (r = 0.998)，多元分析的系数可能不稳定"));

      // Index 1 of ComboWei gives two places, so -0.5618 becomes -0.56. Index 1 of ComboFangFa
      // switches to rank correlation, which renames the corner cell and appends a note on how p is
      // approximated.
      Find<QComboBox>(w, "ComboWei")->setCurrentIndex(1);
      QCOMPARE(Cell(w, 6, 3), QStringLiteral("-0.56"));
      Find<QComboBox>(w, "ComboFangFa")->setCurrentIndex(1);
      QCOMPARE(Cell(w, 1, 1), QStringLiteral("（秩相关系数）"));
      QCOMPARE(Cell(w, 2, 4), QStringLiteral("-0.15"));
      QVERIFY(Sheet(w)->CellToolTip(2, 4).endsWith(QStringLiteral("\n秩相关的 p 值按 t 分布近似计算")));
      Find<QPushButton>(w, "dcButExit")->click();
    });
    main.OpenMatrix();
    QVERIFY(seen);
    QCOMPARE(main.state.selection.PointCount, 0);  // closing chose nothing
  }

  // A double-click on a pair goes on to the one-variable analysis of the
  // cell's row column against its column; the diagonal does nothing.
  void doubleClickOpensTheOneVariableAnalysis() {
    MainWindowAfterRead main;
    bool matrix_still_open = false;
    OnNextModal<FormXgJuZhen>([&](FormXgJuZhen* w) {
      // The diagonal cell (3,3) must leave the matrix open. The cell at row 6, column 3 then picks
      // column 5 as Y and column 2 as X.
      DoubleClickCell(w, 3, 3);
      matrix_still_open = w->isVisible();
      DoubleClickCell(w, 6, 3);
    });
    QString title;
    AnalysisSelection seen;
    // Both callbacks are registered before OpenMatrix, because the whole chain from matrix to
    // analysis window runs inside that one click.
    OnNextModal<FormXgFenXi>([&](FormXgFenXi* w) {
      title = Find<QLabel>(w, "LabelName")->text();
      seen = main.state.selection;
      Find<QPushButton>(w, "dcButExit")->click();
    });
    main.OpenMatrix();
    QVERIFY(matrix_still_open);
    QCOMPARE(title, QStringLiteral("图解一元相关分析"));
    QCOMPARE(seen.YColumn, 5);
    QCOMPARE(seen.XColumn, 2);
    QCOMPARE(QString::fromStdString(seen.YName), QStringLiteral("第五列"));
    QCOMPARE(QString::fromStdString(seen.XName), QStringLiteral("第二列"));
    QCOMPARE(seen.PointCount, 10);
    QCOMPARE(seen.YData[1], 4.32);
    // The main window's Y and X combo boxes are moved to the chosen pair as well.
    QCOMPARE(Find<QComboBox>(&main.window, "ComboYZ")->currentIndex(), 4);
    QCOMPARE(Find<QComboBox>(&main.window, "ComboXZ")->currentIndex(), 2);
  }
};

QTEST_MAIN(CorrelationMatrixWindowTest)
#include "correlation_matrix_window_test.moc"
