/*
 * Exercises SpreadsheetGrid as a user and as the program would drive it: cell text and numbers,
 * range clearing, block text, typing, keyboard moves, clipboard, read-only mode, layered styles,
 * merges and sizes, and long texts. The helpers take 1-based rows and columns and turn them into
 * the view's 0-based model indexes. Keys and input-method commits go to whichever widget has the
 * focus, so typing reaches the cell editor once one opens. Most tests watch CellsChanged with a
 * QSignalSpy, expecting exactly one emission per user edit, carrying the edited range, and none
 * for calls made by the program.
 */
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "picture/scene_painter.h"
#include "ui/platform/app_setup.h"
#include "ui/platform/spreadsheet_grid.h"

namespace chengheng {

// Declared in the grid's namespace so QCOMPARE finds it by argument-dependent lookup and prints a
// range as (top,left)-(bottom,right); QTest frees the returned string.
char* toString(const CellRange& r) {
  return QTest::toString(QStringLiteral("(%1,%2)-(%3,%4)").arg(r.top).arg(r.left).arg(r.bottom).arg(r.right));
}

}  // namespace chengheng

using chengheng::CellRange;
using chengheng::CellStyle;
using chengheng::SpreadsheetGrid;

namespace {

// The grid's view is found as its first QTableView child; the other helpers all reach the cells
// through it.
QTableView* ViewOf(SpreadsheetGrid& grid) { return grid.findChild<QTableView*>(); }

// Waiting for activation before setting focus makes later key events land; the grid hands its
// focus on to the view, hence the retrying check.
void ShowAndFocus(SpreadsheetGrid& grid) {
  grid.resize(640, 400);
  grid.show();
  QVERIFY(QTest::qWaitForWindowActive(&grid));
  grid.setFocus();
  QTRY_VERIFY(ViewOf(grid)->hasFocus());
}

// Rows and columns are 1-based here and 0-based in the model; the click goes to the cell's centre
// in viewport coordinates.
void ClickCell(SpreadsheetGrid& grid, int row, int column, Qt::KeyboardModifiers modifiers = {}) {
  QTableView* view = ViewOf(grid);
  const QRect rect = view->visualRect(view->model()->index(row - 1, column - 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// Keys go where a user's keys go: to the widget that has the focus, which is
// the cell editor once typing has opened one. Chinese characters arrive as an
// input method's commit, as they do from a real input method.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  // Processing events lets the effects of the key finish before the test looks at the grid.
  QCoreApplication::processEvents();
}

// ASCII characters are sent as key clicks; any other character is committed through a
// QInputMethodEvent.
void Type(const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(ch));
      QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
    }
  }
}

// x holds the row and y the column, both 1-based, matching the QPoint values in the test data.
QPoint CurrentCell(SpreadsheetGrid& grid) {
  const QModelIndex current = ViewOf(grid)->currentIndex();
  return {current.row() + 1, current.column() + 1};
}

// The tooltip the grid shows when the pointer rests on a cell.
QString ShownToolTip(SpreadsheetGrid& grid, int row, int column) {
  QTableView* view = ViewOf(grid);
  const QRect cell = view->visualRect(view->model()->index(row - 1, column - 1));
  QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
  QCoreApplication::sendEvent(view->viewport(), &help);
  // An empty string means no tooltip appeared for that cell.
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The first argument of the i-th CellsChanged emission, as a CellRange.
CellRange RangeAt(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<CellRange>(); }

// Reads a role straight from the model, bypassing any painting.
QVariant Role(SpreadsheetGrid& grid, int row, int column, int role) {
  QTableView* view = ViewOf(grid);
  return view->model()->data(view->model()->index(row - 1, column - 1), role);
}

}  // namespace

class SpreadsheetGridTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    chengheng::SubstituteSongFont();
    // Every later text measurement and fitted width uses this 9-point application font.
    QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
  }

  void answersToSheet1InAnyCase() {
    SpreadsheetGrid grid(20, 10);
    QCOMPARE(grid.SheetName(), QStringLiteral("Sheet1"));
    // Only "Sheet1" is answered, in any letter case; any other name, the empty one included, gives
    // nullptr.
    for (const char* name : {"sheet1", "Sheet1", "SHEET1"}) QCOMPARE(grid.Worksheet(QString::fromLatin1(name)), &grid);
    for (const char* name : {"Sheet2", "sheet", ""}) QVERIFY(grid.Worksheet(QString::fromLatin1(name)) == nullptr);
  }

  void programChangesRaiseNoSignal() {
    SpreadsheetGrid grid(30, 10);
    ShowAndFocus(grid);
    // The spy starts after showing, so only the calls below can count, and none of them may emit.
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);

    grid.SetCellText(1, 1, QStringLiteral("序号"));
    grid.SetCellNumber(2, 2, 0.5);
    grid.SetCellNumber(3, 2, -5);
    grid.SetCellNumber(4, 2, 1e20);
    // The cell set here at row 5, column 3 is C5, which the ClearRange call below empties again.
    grid.Edit([](chengheng::CellTable& t) { t.Set(5, 3, "x"); });
    // The reference D6 places "p" at row 6, column 4 and "q" at row 6, column 5.
    grid.PutText(QStringLiteral("p\tq"), QStringLiteral("D6"));
    grid.ClearRange(QStringLiteral("C5"));
    grid.SetStyle({1, 1, 1, 3}, CellStyle{.bold = true});
    grid.Merge({1, 1, 1, 3});

    QCOMPARE(grid.CellText(1, 1), QStringLiteral("序号"));
    QCOMPARE(grid.CellText(2, 2), QStringLiteral("0.5"));
    QCOMPARE(grid.CellText(3, 2), QStringLiteral("-5"));
    // Large numbers are shown in exponent form, as 1E+20.
    QCOMPARE(grid.CellText(4, 2), QStringLiteral("1E+20"));
    QCOMPARE(grid.CellText(5, 3), QString());
    QCOMPARE(grid.CellText(6, 5), QStringLiteral("q"));
    QCOMPARE(grid.Table().Raw(1, 1), std::string("序号"));
    QCOMPARE(Role(grid, 2, 2, Qt::DisplayRole).toString(), QStringLiteral("0.5"));
    // A text of megabytes is kept whole but drawn cut, on a character's end.
    const QString huge = QStringLiteral("标").repeated(1 << 20);
    grid.SetCellText(7, 1, huge);
    QCOMPARE(grid.CellText(7, 1), huge);
    QCOMPARE(Role(grid, 7, 1, Qt::EditRole).toString(), huge);
    const QString shown = Role(grid, 7, 1, Qt::DisplayRole).toString();
    QVERIFY(shown.size() < 1000);
    QCOMPARE(shown, QStringLiteral("标").repeated(shown.size() - 1) + QChar(0x2026));
    // Row 31 lies beyond the grid's 30 rows and reads as empty.
    QCOMPARE(grid.CellText(31, 1), QString());
    QCOMPARE(spy.count(), 0);
  }

  void clearRangeEmptiesOnlyTheRange_data() {
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("clears");
    // Corner order and letter case do not matter; a malformed reference or row 0 clears nothing.
    QTest::newRow("A1:Z2000") << "A1:Z2000" << true;
    QTest::newRow("corners reversed") << "Z2000:A1" << true;
    QTest::newRow("lower case") << "a1:z2000" << true;
    QTest::newRow("not a range") << "A1-Z2000" << false;
    QTest::newRow("row 0") << "A0:Z2000" << false;
  }

  void clearRangeEmptiesOnlyTheRange() {
    QFETCH(QString, range);
    QFETCH(bool, clears);
    // 2001 rows and 27 columns leave cells just outside A1:Z2000, in row 2001 and column AA, for
    // checking the edge.
    SpreadsheetGrid grid(2001, 27);
    const QList<QPoint> inside = {{1, 1}, {1, 26}, {2000, 1}, {2000, 26}, {1000, 13}};
    const QList<QPoint> outside = {{1, 27}, {2001, 1}, {2001, 26}, {2000, 27}};
    for (const QPoint& p : inside + outside) grid.SetCellText(p.x(), p.y(), QStringLiteral("v"));

    grid.ClearRange(range);

    for (const QPoint& p : inside) QCOMPARE(grid.CellText(p.x(), p.y()), clears ? QString() : QStringLiteral("v"));
    for (const QPoint& p : outside) QCOMPARE(grid.CellText(p.x(), p.y()), QStringLiteral("v"));
  }

  void putTextFillsRowsAndColumnsFromACell() {
    SpreadsheetGrid grid(5, 5);
    grid.SetCellText(3, 1, QStringLiteral("keep"));
    // With no reference the block starts at A1; tabs split columns and CR LF splits rows, and
    // cells the block does not cover, such as A3, keep their text.
    grid.PutText(QStringLiteral("a\t1\r\nb\t2"));
    QCOMPARE(grid.CellText(1, 1), QStringLiteral("a"));
    QCOMPARE(grid.CellText(1, 2), QStringLiteral("1"));
    QCOMPARE(grid.CellText(2, 1), QStringLiteral("b"));
    QCOMPARE(grid.CellText(2, 2), QStringLiteral("2"));
    QCOMPARE(grid.CellText(3, 1), QStringLiteral("keep"));

    // In a 5 x 5 grid a 3 x 3 block at D4 can land only its top-left 2 x 2, and those are the
    // cells checked.
    grid.PutText(QStringLiteral("1\t2\t3\r\n4\t5\t6\r\n7\t8\t9"), QStringLiteral("D4"));
    QCOMPARE(grid.CellText(4, 4), QStringLiteral("1"));
    QCOMPARE(grid.CellText(4, 5), QStringLiteral("2"));
    QCOMPARE(grid.CellText(5, 4), QStringLiteral("4"));
    QCOMPARE(grid.CellText(5, 5), QStringLiteral("5"));
  }

  void typingEditsTheCurrentCell_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("finish");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QPoint>("next");
    QTest::addColumn<int>("changes");
    // Columns: typed text, finishing key (0 means clicking another cell), expected text, next
    // current cell as (row, column), and expected number of change signals.
    QTest::newRow("Enter commits and moves down") << "12.5" << int(Qt::Key_Return) << "12.5" << QPoint(3, 2) << 1;
    QTest::newRow("keypad Enter") << "第一列" << int(Qt::Key_Enter) << "第一列" << QPoint(3, 2) << 1;
    QTest::newRow("Tab commits and moves right") << "x1" << int(Qt::Key_Tab) << "x1" << QPoint(2, 3) << 1;
    QTest::newRow("Down commits and moves down") << "-3" << int(Qt::Key_Down) << "-3" << QPoint(3, 2) << 1;
    QTest::newRow("Escape cancels") << "zz" << int(Qt::Key_Escape) << "old" << QPoint(2, 2) << 0;
    QTest::newRow("click elsewhere commits") << "7" << 0 << "7" << QPoint(5, 4) << 1;
    // Committing the same text emits no change.
    QTest::newRow("same text is no change") << "old" << int(Qt::Key_Return) << "old" << QPoint(3, 2) << 0;
  }

  void typingEditsTheCurrentCell() {
    QFETCH(QString, typed);
    QFETCH(int, finish);
    QFETCH(QString, expected);
    QFETCH(QPoint, next);
    QFETCH(int, changes);
    SpreadsheetGrid grid(20, 10);
    grid.SetCellText(2, 2, QStringLiteral("old"));
    ShowAndFocus(grid);
    ClickCell(grid, 2, 2);
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);

    Type(typed);
    // Until the edit is finished the cell keeps its old text; the typed text stays in the editor.
    QCOMPARE(grid.CellText(2, 2), QStringLiteral("old"));
    if (finish == 0)
      ClickCell(grid, 5, 4);
    else
      Press(Qt::Key(finish));

    // Retries, because the commit may happen after the key or click has been handled.
    QTRY_COMPARE(grid.CellText(2, 2), expected);
    QCOMPARE(CurrentCell(grid), next);
    QCOMPARE(spy.count(), changes);
    if (changes == 1) QCOMPARE(RangeAt(spy, 0), (CellRange{2, 2, 2, 2}));
    // The view gets the focus back once the editor closes.
    QVERIFY(ViewOf(grid)->hasFocus());
  }

  void enterAndTabMoveWithoutEditing() {
    SpreadsheetGrid grid(20, 10);
    ShowAndFocus(grid);
    ClickCell(grid, 2, 2);
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);
    Press(Qt::Key_Return);
    QCOMPARE(CurrentCell(grid), QPoint(3, 2));
    Press(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(CurrentCell(grid), QPoint(2, 2));
    Press(Qt::Key_Tab);
    QCOMPARE(CurrentCell(grid), QPoint(2, 3));

    // From (2, 3) two Down presses stop at the merged cell's top-left (4, 3); Return then leaves
    // the merge below its last row and reaches row 6.
    grid.Merge({4, 3, 5, 4});
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    QCOMPARE(CurrentCell(grid), QPoint(4, 3));
    Press(Qt::Key_Return);
    QCOMPARE(CurrentCell(grid), QPoint(6, 3));
    QCOMPARE(spy.count(), 0);
  }

  // Tab stays in the grid; Ctrl+Tab and Ctrl+Shift+Tab leave it.
  void controlTabLeavesTheGrid() {
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* grid = new SpreadsheetGrid(5, 5, &window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    // The three widgets are created in order before, grid, after, so the grid's neighbours in the
    // focus chain are the two line edits.
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(grid), static_cast<QWidget*>(after)}) layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QTRY_VERIFY(ViewOf(*grid)->hasFocus());
    Press(Qt::Key_Tab);
    QVERIFY(ViewOf(*grid)->hasFocus());
    Press(Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(after->hasFocus());
    grid->setFocus();
    QTRY_VERIFY(ViewOf(*grid)->hasFocus());
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(before->hasFocus());
  }

  void pasteFillsTheBlockAtTheCurrentCell_data() {
    QTest::addColumn<QString>("clip");
    // Every line-end form, with or without a trailing line end, must give the same 2 x 2 block and
    // no extra empty row.
    QTest::newRow("CR LF, trailing line end") << "x\ty\r\n1\t2\r\n";
    QTest::newRow("CR LF") << "x\ty\r\n1\t2";
    QTest::newRow("LF, trailing line end") << "x\ty\n1\t2\n";
    QTest::newRow("CR") << "x\ty\r1\t2\r";
  }

  void pasteFillsTheBlockAtTheCurrentCell() {
    QFETCH(QString, clip);
    SpreadsheetGrid grid(20, 10);
    // The "keep" cells in row 4 and at (2, 4) border the block pasted at B2:C3 and must stay
    // untouched.
    grid.PutText(QStringLiteral("keep\tkeep\tkeep"), QStringLiteral("B4"));
    grid.SetCellText(2, 4, QStringLiteral("keep"));
    ShowAndFocus(grid);
    ClickCell(grid, 2, 2);
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);

    QGuiApplication::clipboard()->setText(clip);
    Press(Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(grid.CellText(2, 2), QStringLiteral("x"));
    QCOMPARE(grid.CellText(2, 3), QStringLiteral("y"));
    QCOMPARE(grid.CellText(3, 2), QStringLiteral("1"));
    QCOMPARE(grid.CellText(3, 3), QStringLiteral("2"));
    QCOMPARE(grid.CellText(4, 2), QStringLiteral("keep"));
    QCOMPARE(grid.CellText(2, 4), QStringLiteral("keep"));
    QCOMPARE(spy.count(), 1);
    // The whole pasted block is reported as one change.
    QCOMPARE(RangeAt(spy, 0), (CellRange{2, 2, 3, 3}));
  }

  void pasteIsClippedAtTheEdge() {
    SpreadsheetGrid grid(5, 5);
    ShowAndFocus(grid);
    ClickCell(grid, 4, 4);
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3\r\n4\t5\t6\r\n7\t8\t9\r\n"));
    Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(grid.CellText(4, 4), QStringLiteral("1"));
    QCOMPARE(grid.CellText(5, 5), QStringLiteral("5"));
    QCOMPARE(spy.count(), 1);
    // The reported range covers only the cells actually written, not the clipped part.
    QCOMPARE(RangeAt(spy, 0), (CellRange{4, 4, 5, 5}));
  }

  void largePasteIsOneChange() {
    SpreadsheetGrid grid(2000, 74);
    ShowAndFocus(grid);
    QString clip;
    for (int r = 1; r <= 1000; ++r) {
      // Each value is r * 100 + c, so the last cell, (1000, 24), holds 100024.
      for (int c = 1; c <= 24; ++c) clip += QString::number(r * 100 + c) + (c < 24 ? u'\t' : u'\n');
    }
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);
    QGuiApplication::clipboard()->setText(clip);
    Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(spy.count(), 1);
    // 24 000 cells still give one change signal covering exactly the block.
    QCOMPARE(RangeAt(spy, 0), (CellRange{1, 1, 1000, 24}));
    QCOMPARE(grid.CellText(1000, 24), QStringLiteral("100024"));
    QCOMPARE(grid.CellText(1001, 1), QString());
    QCOMPARE(grid.CellText(1, 25), QString());
  }

  void copyPutsTheSelectionAsTabText() {
    SpreadsheetGrid grid(20, 10);
    grid.PutText(QStringLiteral("a\tb\tc\r\nd\t序号\t\r\ng\th\ti"), QStringLiteral("A1"));
    ShowAndFocus(grid);
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);

    ClickCell(grid, 2, 2);
    ClickCell(grid, 3, 3, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    // Every row ends in CR LF, the last one included; the empty cell at (2, 3) leaves a trailing
    // tab.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("序号\t\r\nh\ti\r\n"));

    ClickCell(grid, 1, 1);
    // Shift+Right extends the selection from A1 to B1.
    Press(Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\r\n"));

    ClickCell(grid, 3, 1);
    Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("g\r\n"));
    QCOMPARE(spy.count(), 0);
  }

  void readOnlyGridCopiesButTakesNoEdits() {
    SpreadsheetGrid grid(5, 5);
    grid.PutText(QStringLiteral("a\tb\r\nc\td"));
    grid.SetReadOnly(true);
    grid.SetCellToolTip(2, 2, QStringLiteral("d 的说明"));
    ShowAndFocus(grid);
    QSignalSpy changes(&grid, &SpreadsheetGrid::CellsChanged);
    QSignalSpy double_clicks(&grid, &SpreadsheetGrid::CellDoubleClicked);
    // Snapshot of the whole table, compared after every attempted edit below.
    const std::string before = grid.Table().CopyText(1, 1, 5, 5);

    ClickCell(grid, 1, 1);
    ClickCell(grid, 2, 2, Qt::ShiftModifier);
    Type(QStringLiteral("7序"));
    Press(Qt::Key_Delete);
    Press(Qt::Key_X, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty"));
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    // Copying still works in read-only mode and returns A1:B2 unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\r\nc\td\r\n"));

    // A double-click as the window system delivers it: press and release,
    // then the double-click event.
    QTableView* view = ViewOf(grid);
    ClickCell(grid, 2, 1);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    // In read-only mode a double-click opens no editor, so the view keeps the focus.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));  // no editor opened
    QCOMPARE(grid.Table().CopyText(1, 1, 5, 5), before);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(double_clicks.count(), 1);
    // The signal carries the 1-based row 2 and column 1 of the cell clicked.
    QCOMPARE(double_clicks.at(0).at(0).toInt(), 2);
    QCOMPARE(double_clicks.at(0).at(1).toInt(), 1);
    QCOMPARE(grid.CellToolTip(2, 2), QStringLiteral("d 的说明"));
    QCOMPARE(ShownToolTip(grid, 2, 2), QStringLiteral("d 的说明"));
    QCOMPARE(grid.CellToolTip(1, 2), QString());
  }

  void clearingTheSelection_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("copies");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << false;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier) << true;
  }

  void clearingTheSelection() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, copies);
    SpreadsheetGrid grid(20, 10);
    grid.PutText(QStringLiteral("1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n13\t14\t15\t16"));
    ShowAndFocus(grid);
    // The clipboard is preset, so an unchanged "before" shows the key copied nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ClickCell(grid, 2, 2);
    ClickCell(grid, 3, 3, Qt::ShiftModifier);
    QSignalSpy spy(&grid, &SpreadsheetGrid::CellsChanged);

    Press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Only B2:C3 is emptied; CopyText ends every row, the last one included, with CR LF.
    QCOMPARE(grid.Table().CopyText(1, 1, 4, 4), std::string("1\t2\t3\t4\r\n5\t\t\t8\r\n9\t\t\t12\r\n13\t14\t15\t16\r\n"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(RangeAt(spy, 0), (CellRange{2, 2, 3, 3}));
    QCOMPARE(QGuiApplication::clipboard()->text(), copies ? QStringLiteral("6\t7\r\n10\t11\r\n") : QStringLiteral("before"));
  }

  void stylesLayerCellOverRowOverColumn() {
    SpreadsheetGrid grid(50, 10);
    grid.PutText(QStringLiteral("序号\t12\tabc\r\nD01\t-0.5\t3kg"));
    // Three layers: column 1 is aligned, row 1 is coloured, and cell A1 gets font and text colour.
    grid.SetStyle({1, 1, 50, 1}, CellStyle{.alignment = Qt::AlignHCenter});
    grid.SetStyle({1, 1, 1, 10}, CellStyle{.background = QColor(0xAD, 0xD8, 0xE6)});
    grid.SetStyle({1, 1, 1, 1}, CellStyle{.fontPointSize = 14, .bold = true, .textColor = QColor(Qt::red)});

    // The vertical centring appears in the alignment role even though the style sets only the
    // horizontal part.
    QCOMPARE(Role(grid, 1, 1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(Role(grid, 2, 1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(Role(grid, 1, 1, Qt::BackgroundRole).value<QColor>(), QColor(0xAD, 0xD8, 0xE6));
    QCOMPARE(Role(grid, 1, 5, Qt::BackgroundRole).value<QColor>(), QColor(0xAD, 0xD8, 0xE6));
    // A role left unset by every layer stays invalid rather than taking a default value.
    QVERIFY(!Role(grid, 2, 1, Qt::BackgroundRole).isValid());
    QCOMPARE(Role(grid, 1, 1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    const QFont font = Role(grid, 1, 1, Qt::FontRole).value<QFont>();
    QVERIFY(font.bold());
    QCOMPARE(font.pointSizeF(), 14.0);
    QVERIFY(!Role(grid, 1, 2, Qt::FontRole).isValid());

    // Unstyled cells: numbers to the right, other texts to the left.
    QCOMPARE(Role(grid, 1, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(Role(grid, 2, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(Role(grid, 1, 3, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(Role(grid, 2, 3, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

    // A later style over a whole column also reaches the cells styled before.
    grid.SetStyle({1, 1, 50, 1}, CellStyle{.textColor = QColor(Qt::blue)});
    // The later column colour replaces A1's red, while A1's bold survives, so layers combine field
    // by field instead of replacing whole styles.
    QCOMPARE(Role(grid, 1, 1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QVERIFY(Role(grid, 1, 1, Qt::FontRole).value<QFont>().bold());
  }

  void layoutMergesSizesAndHeaders() {
    SpreadsheetGrid grid(30, 74);
    QTableView* view = ViewOf(grid);
    QVERIFY(!view->horizontalHeader()->isHidden());
    grid.SetHeadersVisible(false);
    QVERIFY(view->horizontalHeader()->isHidden());
    QVERIFY(view->verticalHeader()->isHidden());

    grid.Merge({1, 2, 1, 3});
    grid.Merge({26, 2, 26, 18});
    // The view's spans are 0-based: {1, 2, 1, 3} spans 2 columns from index (0, 1), and {26, 2,
    // 26, 18} spans 17.
    QCOMPARE(view->columnSpan(0, 1), 2);
    QCOMPARE(view->columnSpan(25, 1), 17);
    QCOMPARE(view->rowSpan(0, 1), 1);

    grid.SetDefaultColumnWidth(155);
    grid.SetColumnWidth(1, 60);
    grid.SetDefaultRowHeight(32);
    grid.SetRowHeight(1, 40);
    // A width or height set for one column or row overrides the default; the others, up to the
    // last index, keep the default.
    QCOMPARE(view->columnWidth(0), 60);
    QCOMPARE(view->columnWidth(73), 155);
    QCOMPARE(view->rowHeight(0), 40);
    QCOMPARE(view->rowHeight(29), 32);
  }

  // Fitted columns show numbers whole; a text beyond the widest column is
  // cut with a mark and keeps its whole text in the tooltip.
  void longTextsShowWholeOrMarked() {
    SpreadsheetGrid grid(20, 6);
    grid.SetDefaultColumnWidth(72);
    grid.FitColumnsToText(chengheng::kFittedColumnDigits);
    grid.Merge({5, 3, 5, 4});
    const QString number = QStringLiteral("-68.796268320652");
    const QString long_name = QString(60, u'x');
    // The empty lines and two tabs put the second long name in row 5, column 3, the merged cell's
    // top-left.
    grid.PutText(number + u'\t' + long_name + QStringLiteral("\r\n\r\n\r\n\r\n\t\t") + long_name);
    grid.resize(1200, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QTableView* view = ViewOf(grid);
    const QFontMetricsF metrics(view->font());
    const auto room = [view](int row, int column) {
      return view->visualRect(view->model()->index(row - 1, column - 1)).width();
    };
    // The fitted first column holds the whole number plus a margin of more than 6 pixels.
    QVERIFY(room(1, 1) > metrics.horizontalAdvance(number) + 6);
    // Fitting stops short of the 60-character name but still gives the column room for more than
    // 22 digits.
    QVERIFY(room(1, 2) < metrics.horizontalAdvance(long_name));
    QVERIFY(room(1, 2) > metrics.horizontalAdvance(QString(22, u'0')));
    QCOMPARE(view->columnWidth(2), 72);  // a merged cell widens no column

    // A text shown whole gets no tooltip; cut texts, the merged cell's included, show their whole
    // text there.
    QCOMPARE(ShownToolTip(grid, 1, 1), QString());
    QCOMPARE(ShownToolTip(grid, 1, 2), long_name);
    QCOMPARE(ShownToolTip(grid, 5, 3), long_name);

    // Emptied columns return to their set width.
    grid.ClearRange(QStringLiteral("A1:F20"));
    QCOMPARE(view->columnWidth(0), 72);
    QCOMPARE(view->columnWidth(1), 72);
  }
};

QTEST_MAIN(SpreadsheetGridTest)
#include "spreadsheet_grid_test.moc"
