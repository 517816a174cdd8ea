/*
 * Drives the main window FormXgChuLi through its buttons, combo boxes and grid as a user would,
 * then checks the widgets and the AppState the window writes into. Each slot builds its own
 * AppState and window, so nothing carries between slots, and initTestCase runs SetUpProgram once
 * before all of them. Modal dialogs and message boxes are answered by handlers from
 * ui_test_support that must be registered before the click that opens them. Some checks depend on
 * others: reads enable the analysis buttons, while edits, loads, clears and restores disable them
 * and record entries in the restore history.
 */
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "data/text_file.h"
#include "ui/app_state.h"
#include "ui/form_xg_chu_li.h"
#include "ui/platform/sheet_choice_dialog.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui_test_support.h"

using chengheng::AppState;
using chengheng::FormXgChuLi;
using chengheng::SheetChoiceDialog;
using chengheng::SpreadsheetGrid;
using testing_support::AnswerNextFileDialog;
using testing_support::AnswerNextMessageBox;
using testing_support::Find;

namespace {

// The six analysis buttons. They are disabled before any read and again after an edit, clear or
// restore, and a successful read enables them, so the tests check them together.
const char* const kAnalysisButtons[] = {"dcBut002Yuan", "dcButWuCha", "dcButDuoYuan",
                                        "dcButTongJi",  "dcButHunYuan", "dcButJuZhen"};

QString LabelText(QWidget* w, const char* name) { return Find<QLabel>(w, name)->text(); }

void Click(QWidget* w, const char* name) { Find<QPushButton>(w, name)->click(); }

// Closes the analysis window the next command opens, as a user would.
void CloseNextWindow() {
  // Registers now and fires on the next modal QDialog. Rejecting it lets the Click that opened the
  // window return.
  testing_support::OnNextModal<QDialog>([](QDialog* d) { d->reject(); });
}

// Every grid check in these tests goes through the SpreadsheetGrid named SheetA.
SpreadsheetGrid* Grid(QWidget* w) { return Find<SpreadsheetGrid>(w, "SheetA"); }

// Puts a table into the grid as the program would, without a user edit.
void SetGrid(QWidget* w, const QString& text) {
  // Clearing a wide range first keeps cells of a larger earlier table from showing outside the new
  // text. PutText then lays the text out from A1, with tabs between cells and line breaks between
  // rows.
  Grid(w)->ClearRange(QStringLiteral("A1:Z2000"));
  Grid(w)->PutText(text, QStringLiteral("A1"));
}

// A user typing into cell (row, column) and pressing Enter.
void TypeIntoCell(QWidget* w, int row, int column, const QString& text) {
  w->show();
  w->activateWindow();  // back from a message box, too
  // Mouse and key events only reach the view once the window is shown and active. After a message
  // box the active window may be elsewhere, hence the activation and the wait.
  QVERIFY(QTest::qWaitForWindowActive(w));
  QTableView* view = Grid(w)->findChild<QTableView*>();
  // Row and column are 1-based as in CellText, so both are shifted to the model's 0-based index,
  // and the click lands at the cell's centre.
  const QRect cell = view->visualRect(view->model()->index(row - 1, column - 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  // Polls because the focus change can lag the click.
  QTRY_VERIFY(view->hasFocus());
  // Keys go to whatever now has focus, the view or an editor it opened. A tab moves to the next
  // cell, so "5\t6" fills two cells, and Return commits the text.
  QTest::keyClicks(QApplication::focusWidget(), text);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  void startState() {
    AppState state;
    FormXgChuLi w(state);
    QCOMPARE(w.windowTitle(), QStringLiteral(" 澄衡"));
    auto* wcx = Find<QComboBox>(&w, "ComboWCX");
    // The error combo holds 58 entries and starts on " 15 ％", which AppState mirrors as 0.15 and
    // as text without the spaces.
    QCOMPARE(wcx->count(), 58);
    QCOMPARE(wcx->currentText(), QStringLiteral(" 15 ％"));
    QCOMPARE(state.error_baseline, 0.15);
    QCOMPARE(QString::fromStdString(state.error_baseline_text), QStringLiteral("15％"));
    for (const char* b : kAnalysisButtons) QVERIFY2(!Find<QPushButton>(&w, b)->isEnabled(), b);
    // dcButHls_0 to dcButHls_7 are the determinant buttons; determinantButtonsFollowTheTableSize
    // shows dcButHls_i works on order i + 2.
    for (int i = 0; i < 8; ++i) QVERIFY(!Find<QPushButton>(&w, QStringLiteral("dcButHls_%1").arg(i).toLatin1())->isEnabled());
    QVERIFY(!Find<QPushButton>(&w, "dcButHuiFu")->isEnabled());
    QCOMPARE(Find<QPushButton>(&w, "dcButHuiFu")->text(), QStringLiteral("恢复前值"));
    for (const char* b : {"dcButFangCheng", "dcButHanShu", "dcButJiSuan", "dcButZhiShi", "dcButTiQu", "dcButBaoCun"}) {
      QVERIFY2(Find<QPushButton>(&w, b)->isEnabled(), b);
    }
    QCOMPARE(LabelText(&w, "Label08"), QStringLiteral("1000"));
    QCOMPARE(LabelText(&w, "Label10"), QStringLiteral("24"));
    QVERIFY(LabelText(&w, "Label02").isEmpty());
    QCOMPARE(LabelText(&w, "LabelVersion").count(QLatin1Char('.')), 2);
    QCOMPARE(Grid(&w)->CellText(1, 1), QStringLiteral("序号"));
    // The same value 55 is found at (6, 11) after the saved demonstration table is loaded back in
    // overwriteQuestionAndLoad.
    QCOMPARE(Grid(&w)->CellText(6, 11), QStringLiteral("55"));
    QVERIFY(!Find<QComboBox>(&w, "ComboFgf")->isEnabled());
    QCOMPARE(w.size(), QSize(1008, 672));

    // The combo writes AppState as soon as its index changes: entry 0, shown as " 0.0 ％", gives
    // error_baseline 0.0 and the text "0.0％".
    wcx->setCurrentIndex(0);  // " 0.0 ％"
    QCOMPARE(state.error_baseline, 0.0);
    QCOMPARE(QString::fromStdString(state.error_baseline_text), QStringLiteral("0.0％"));
  }

  void readTheDemonstrationTable() {
    AppState state;
    FormXgChuLi w(state);
    // Reading the grid fills the labels, with Label02 matching the workspace RowCount of 10. It
    // also rewrites the header of column A with a leading "*".
    Click(&w, "dcButDuQv");
    QCOMPARE(LabelText(&w, "Label02"), QStringLiteral("10"));
    QCOMPARE(LabelText(&w, "Label04"), QStringLiteral("9"));
    QCOMPARE(LabelText(&w, "Label06"), QStringLiteral("1"));
    QCOMPARE(state.workspace.RowCount, 10);
    QCOMPARE(QString::fromStdString(state.workspace.ColumnNames[0]), QStringLiteral("*序号"));
    auto* yz = Find<QComboBox>(&w, "ComboYZ");
    auto* xz = Find<QComboBox>(&w, "ComboXZ");
    // The Y combo starts at column 1, so its index i means column i + 1. The X combo has one more
    // entry, a blank item 0 that means column 0, so its index equals the column: here index 2
    // gives XColumn 2.
    QCOMPARE(yz->count(), 9);
    QCOMPARE(yz->itemText(0), QStringLiteral("X01 -- 第一列"));
    QCOMPARE(xz->count(), 10);
    QCOMPARE(xz->itemText(0), QStringLiteral("\u3000\u3000"));
    QCOMPARE(xz->currentIndex(), 2);
    QCOMPARE(state.selection.YColumn, 1);
    QCOMPARE(state.selection.XColumn, 2);
    for (const char* b : kAnalysisButtons) QVERIFY2(Find<QPushButton>(&w, b)->isEnabled(), b);
    for (int i = 0; i < 8; ++i) QVERIFY(Find<QPushButton>(&w, QStringLiteral("dcButHls_%1").arg(i).toLatin1())->isEnabled());
    // The tidy rewrite.
    QCOMPARE(Grid(&w)->CellText(1, 1), QStringLiteral("*序号"));
    // The tidy rewrite labels the data rows in column A, ending with D10 on row 11, and leaves row
    // 12 empty.
    QCOMPARE(Grid(&w)->CellText(11, 1), QStringLiteral("D10"));
    QCOMPARE(Grid(&w)->CellText(12, 1), QString());
    QVERIFY(Find<QPushButton>(&w, "dcButHuiFu")->isEnabled());
    // A read records one history entry, and the caption names the entry the next restore click
    // brings back, here entry 1.
    QCOMPARE(Find<QPushButton>(&w, "dcButHuiFu")->text(), QStringLiteral("恢复前1值"));

    // A user's edit returns the window to the not-read state.
    TypeIntoCell(&w, 3, 3, QStringLiteral("7"));
    // QTRY because the typed text reaches the grid through the event loop. The edit empties both
    // combos and the labels and disables the analysis buttons.
    QTRY_COMPARE(Grid(&w)->CellText(3, 3), QStringLiteral("7"));
    for (const char* b : kAnalysisButtons) QVERIFY2(!Find<QPushButton>(&w, b)->isEnabled(), b);
    QCOMPARE(yz->count(), 0);
    QCOMPARE(xz->count(), 0);
    QVERIFY(LabelText(&w, "Label02").isEmpty());
    QVERIFY(LabelText(&w, "Label04").isEmpty());
    QVERIFY(LabelText(&w, "Label06").isEmpty());
  }

  void determinantButtonsFollowTheTableSize() {
    AppState state;
    FormXgChuLi w(state);
    // 8 rows of 12 values: orders 2..8 enabled, 9 not.
    QString table;
    for (int r = 1; r <= 8; ++r) {
      // Diagonal cells hold the row number and the others (r + c) % 3. For example, row 2, column
      // 5 holds 7 % 3 = 1.
      for (int c = 1; c <= 12; ++c) table += QString::number(r == c ? r : (r + c) % 3) + (c < 12 ? "\t" : "\r\n");
    }
    SetGrid(&w, table);
    Click(&w, "dcButDuQv");
    QCOMPARE(state.workspace.RowCount, 8);
    QCOMPARE(state.workspace.ValidColumnCount, 12);
    for (int i = 0; i < 8; ++i) {
      // i runs 0 to 7 for orders 2 to 9. With 8 rows, every order up to 8 is enabled and only
      // dcButHls_7 is not.
      QCOMPARE(Find<QPushButton>(&w, QStringLiteral("dcButHls_%1").arg(i).toLatin1())->isEnabled(), i + 2 <= 8);
    }
    // det of [1 1 1; 1 2 3; 1 10 100] = 1·(200−30) − 1·(100−3) + 1·(10−2) = 170 − 97 + 8 = 81, the
    // value the message must show.
    SetGrid(&w, QStringLiteral("1\t1\t1\r\n1\t2\t3\r\n1\t10\t100\r\n"));
    Click(&w, "dcButDuQv");
    // Registered before the click, since the box is modal and the click does not return until it
    // is answered.
    auto seen = AnswerNextMessageBox();
    Click(&w, "dcButHls_1");
    QVERIFY(seen->seen);
    QCOMPARE(seen->text, QStringLiteral("左上角的 [三阶行列式] 的值 ==  81"));
    QCOMPARE(seen->title, QStringLiteral("澄衡"));
  }

  void analysisPreconditionsAndSelection() {
    AppState state;
    FormXgChuLi w(state);
    Click(&w, "dcButDuQv");
    auto* xz = Find<QComboBox>(&w, "ComboXZ");
    // With X set to the blank entry, dcBut002Yuan runs with XColumn 0, named "N", over all 10
    // points.
    xz->setCurrentIndex(0);  // the frequency entry
    CloseNextWindow();
    Click(&w, "dcBut002Yuan");
    QCOMPARE(state.selection.XColumn, 0);
    QCOMPARE(QString::fromStdString(state.selection.XName), QStringLiteral("N"));
    QCOMPARE(QString::fromStdString(state.selection.AnalysisTitle), QStringLiteral("一元频数分析"));
    QCOMPARE(state.selection.PointCount, 10);
    QCOMPARE(state.selection.XData[4], 4.0);
    QCOMPARE(state.selection.YData[2], 1.4);

    auto seen = AnswerNextMessageBox();
    // The same X entry counts as no X column for dcButWuCha, which refuses with a message instead
    // of opening a window.
    Click(&w, "dcButWuCha");
    QVERIFY(seen->seen);
    QCOMPARE(seen->text, QStringLiteral("缺少数据！没有设定 X 值列！"));

    // Y index 1 is the second column and X index 1 is column 1, which dcButWuCha accepts.
    Find<QComboBox>(&w, "ComboYZ")->setCurrentIndex(1);
    xz->setCurrentIndex(1);
    CloseNextWindow();
    Click(&w, "dcButWuCha");
    QCOMPARE(QString::fromStdString(state.selection.AnalysisTitle), QStringLiteral("系统误差分析"));
    QCOMPARE(QString::fromStdString(state.selection.YName), QStringLiteral("第二列"));
    QCOMPARE(state.selection.XData[3], 2.4);

    CloseNextWindow();
    // dcButHanShu opens its window without the read data, so it resets PointCount to 0 and sets
    // its own title.
    Click(&w, "dcButHanShu");
    QCOMPARE(state.selection.PointCount, 0);
    QCOMPARE(QString::fromStdString(state.selection.AnalysisTitle), QStringLiteral("查看函数图形"));
  }

  void overwriteQuestionAndLoad() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.txt"));
    AppState state;
    FormXgChuLi w(state);
    auto save_title = AnswerNextFileDialog(path);
    // The save reads the grid before writing, as Label02 shows, and writes the demonstration table
    // into a file larger than 100 bytes.
    Click(&w, "dcButBaoCun");
    QCOMPARE(*save_title, QStringLiteral("将数据存储为---文本文件"));
    QCOMPARE(LabelText(&w, "Label02"), QStringLiteral("10"));  // the save reads the grid first
    const qint64 size = QFileInfo(path).size();
    QVERIFY(size > 100);

    // Cutting the file to 5 bytes makes it possible to see whether a later save rewrote it.
    QFile::resize(path, 5);
    // After the dialog the program asks whether to replace the file.
    AnswerNextFileDialog(path);
    // Because the file exists, the dialog is followed by an overwrite question. Answering No
    // leaves the 5 bytes, and answering Yes restores the first size, so the same grid saves to the
    // same length.
    auto no = AnswerNextMessageBox(QMessageBox::No);
    Click(&w, "dcButBaoCun");
    QCOMPARE(no->title, QStringLiteral("是否覆盖？"));
    QCOMPARE(no->text, QStringLiteral("该文本文件已经存在！是否覆盖此文件？"));
    QCOMPARE(QFileInfo(path).size(), qint64(5));
    AnswerNextFileDialog(path);
    AnswerNextMessageBox(QMessageBox::Yes);
    Click(&w, "dcButBaoCun");
    QCOMPARE(QFileInfo(path).size(), size);

    // A save the file refuses tells why on a second line, and leaves the
    // file as it was.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The read-only file makes the write fail after the overwrite question is answered Yes.
    AnswerNextFileDialog(path);
    // The refusal box only appears after the question box is answered, so its handler is
    // registered inside the question's handler. The outer pointer lets the test see that handler's
    // result once QTRY finds it set.
    auto refused = std::make_shared<std::shared_ptr<testing_support::BoxSeen>>();
    testing_support::OnNextModal<QMessageBox>([refused](QMessageBox* box) {
      *refused = AnswerNextMessageBox();  // the box after the overwrite question
      box->button(QMessageBox::Yes)->click();
    });
    Click(&w, "dcButBaoCun");
    QTRY_VERIFY(*refused && (*refused)->seen);
    QCOMPARE((*refused)->title, QStringLiteral("存储异常"));
    QCOMPARE((*refused)->text, QStringLiteral("将数据存储至文件时出现异常！\n文件只读"));
    QCOMPARE(QFileInfo(path).size(), size);
    // Gives write back to the owner before the file is used again.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Replacing the grid first shows that the cells checked below come from the file.
    SetGrid(&w, QStringLiteral("x\t1"));
    auto title = AnswerNextFileDialog(path);
    Click(&w, "dcButTiQu");
    QCOMPARE(*title, QStringLiteral("提取文本文件中的数据"));
    // The loaded header in column A reads "*ID". The rows end at D10, and the values match the
    // saved table, e.g. ValueMatrix(2, 2) is 52.993.
    QCOMPARE(Grid(&w)->CellText(1, 1), QStringLiteral("*ID"));
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("第一列"));
    QCOMPARE(Grid(&w)->CellText(11, 1), QStringLiteral("D10"));
    QCOMPARE(Grid(&w)->CellText(6, 11), QStringLiteral("55"));
    QCOMPARE(state.workspace.RowCount, 10);
    QCOMPARE(state.workspace.ValueMatrix(2, 2), 52.993);
    // The loaded data is analysed after the next read.
    QVERIFY(!Find<QPushButton>(&w, "dcBut002Yuan")->isEnabled());
    Click(&w, "dcButDuQv");
    QCOMPARE(LabelText(&w, "Label04"), QStringLiteral("9"));
  }

  void loadReadsGbkAndRefusesWhatIsNotAFile() {
    QTemporaryDir dir;
    AppState state;
    FormXgChuLi w(state);
    // A FIFO: the load message at once, the grid as it was.
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    // The FIFO lets the test check that the load refuses at once, leaving the grid as it was,
    // rather than waiting on the pipe.
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    AnswerNextFileDialog(fifo);
    auto refused = AnswerNextMessageBox();
    Click(&w, "dcButTiQu");
    QCOMPARE(refused->text, QStringLiteral("提取文件中数据时出现异常！"));
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("第一列"));

    // GBK whose bytes are also valid UTF-8 reads as the GBK it is.
    const QString gbk = dir.filePath(QStringLiteral("gbk.txt"));
    QFile file(gbk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds GB18030 bytes for a header and one data row, and the load must turn them back
    // into the same characters.
    file.write(QByteArray::fromStdString(chengheng::EncodeGb18030("*ID,水位,时\r\nD01,1.5,2\r\n")));
    file.close();
    AnswerNextFileDialog(gbk);
    Click(&w, "dcButTiQu");
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("水位"));
    QCOMPARE(Grid(&w)->CellText(1, 3), QStringLiteral("时"));
  }

  void readsAndRestoresWalkTheHistory() {
    AppState state;
    FormXgChuLi w(state);
    const QString tables[] = {QStringLiteral("t1\t1"), QStringLiteral("t2\t2"), QStringLiteral("t3\t3")};
    for (const QString& t : tables) {
      SetGrid(&w, t);
      // Three reads record three entries, t1 to t3.
      Click(&w, "dcButDuQv");
    }
    auto* restore = Find<QPushButton>(&w, "dcButHuiFu");
    const QString captions[] = {QStringLiteral("恢复前2值"), QStringLiteral("恢复前3值"), QStringLiteral("恢复前1值"),
                                QStringLiteral("恢复前2值")};
    const QString restored[] = {QStringLiteral("t3"), QStringLiteral("t2"), QStringLiteral("t1"), QStringLiteral("t3")};
    // Each click restores the entry the caption named and moves on, wrapping after the oldest:
    // entries 1, 2, 3 give t3, t2, t1, and then entry 1 gives t3 again.
    for (int i = 0; i < 4; ++i) {
      restore->click();
      QCOMPARE(restore->text(), captions[i]);
      QCOMPARE(Grid(&w)->CellText(1, 1), restored[i]);
    }

    // Clearing records the grid first, so a restore brings it back.
    SetGrid(&w, QStringLiteral("keep\t5"));
    // Clearing records the grid as the newest entry, so the caption goes back to entry 1.
    Click(&w, "dcButClear");
    QCOMPARE(Grid(&w)->CellText(1, 1), QString());
    QCOMPARE(restore->text(), QStringLiteral("恢复前1值"));
    restore->click();
    QCOMPARE(Grid(&w)->CellText(1, 1), QStringLiteral("keep"));
    // Clearing an empty grid records nothing.
    SetGrid(&w, QString());
    // Nothing is recorded here, so the caption stays at entry 2, where the last restore left it.
    Click(&w, "dcButClear");
    QCOMPARE(restore->text(), QStringLiteral("恢复前2值"));
  }

  // A read that finds no data row leaves what was typed on screen and
  // restorable; a load keeps the grid it replaces, typed or read.
  void typedDataIsNeverLost() {
    // Clearing first leaves row 1 blank above the typed rows, and the read then finds no data row.
    AppState state;
    FormXgChuLi w(state);
    auto* restore = Find<QPushButton>(&w, "dcButHuiFu");
    Click(&w, "dcButClear");
    TypeIntoCell(&w, 2, 1, QStringLiteral("5\t6"));
    TypeIntoCell(&w, 3, 1, QStringLiteral("7\t8"));
    auto told = AnswerNextMessageBox();
    Click(&w, "dcButDuQv");
    // The grid keeps the typed cells and the analysis buttons stay disabled, but the read still
    // recorded the grid, so restore is enabled.
    QCOMPARE(told->text, QStringLiteral("未读到任何数据行，表格保持原样。"));
    QCOMPARE(Grid(&w)->CellText(2, 1), QStringLiteral("5"));
    QCOMPARE(Grid(&w)->CellText(3, 2), QStringLiteral("8"));
    QVERIFY(!Find<QPushButton>(&w, "dcBut002Yuan")->isEnabled());
    // The typed table is in the history (below a blank first row) ...
    QVERIFY(restore->isEnabled());
    // Emptying the grid shows that the restore brings back the typed table, blank first row
    // included.
    SetGrid(&w, QString());
    restore->click();
    QCOMPARE(Grid(&w)->CellText(1, 1), QString());
    QCOMPARE(Grid(&w)->CellText(2, 2), QStringLiteral("6"));
    QCOMPARE(Grid(&w)->CellText(3, 1), QStringLiteral("7"));

    // ... and an edit after a read survives a load.
    SetGrid(&w, QStringLiteral("*ID\tA\tB\r\nD01\t1\t2\r\nD02\t3\t4"));
    // An edit after a read is then overwritten by a load. The load records the edited grid as the
    // newest entry, entry 1, and restoring it returns the typed 9.
    Click(&w, "dcButDuQv");
    TypeIntoCell(&w, 2, 2, QStringLiteral("9"));
    AnswerNextFileDialog(QStringLiteral(TEST_DATA_DIR "/demo.txt"));
    Click(&w, "dcButTiQu");
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("第一列"));
    QCOMPARE(restore->text(), QStringLiteral("恢复前1值"));
    restore->click();
    QCOMPARE(Grid(&w)->CellText(2, 2), QStringLiteral("9"));
  }

  // Clear and restore put other content into the grid than was read: like a
  // load, they leave the not-read state, and drop the selection.
  void clearAndRestoreLeaveTheNotReadState() {
    // Each step reads, selects cells (2, 2) to (4, 4), then clears or restores, and checks the
    // not-read state, including that the selection is gone.
    AppState state;
    FormXgChuLi w(state);
    QTableView* view = Grid(&w)->findChild<QTableView*>();
    const auto read_and_select = [&] {
      Click(&w, "dcButDuQv");
      QVERIFY(Find<QPushButton>(&w, "dcBut002Yuan")->isEnabled());
      view->selectionModel()->select(QItemSelection(view->model()->index(1, 1), view->model()->index(3, 3)),
                                     QItemSelectionModel::ClearAndSelect);
    };
    const auto expect_not_read = [&](const char* command) {
      for (const char* b : kAnalysisButtons) QVERIFY2(!Find<QPushButton>(&w, b)->isEnabled(), command);
      QCOMPARE(Find<QComboBox>(&w, "ComboYZ")->count(), 0);
      QVERIFY(LabelText(&w, "Label02").isEmpty());
      QVERIFY2(!view->selectionModel()->hasSelection(), command);
    };
    read_and_select();
    Click(&w, "dcButClear");
    expect_not_read("dcButClear");
    // This restores the demonstration table that the clear recorded.
    Click(&w, "dcButHuiFu");  // the demonstration table again
    read_and_select();
    Click(&w, "dcButHuiFu");
    expect_not_read("dcButHuiFu");
  }

  // The dialog's second filter opens workbooks and CSV files: a workbook of
  // several sheets asks which, a cut sheet says so, a bad one says why. The
  // cells a read took as numbers are tinted, with what they held as tooltip,
  // through a read that changes nothing, until an edit.
  void loadsSheetsAndMarksWhatReadingTook() {
    AppState state;
    FormXgChuLi w(state);
    // Chooses the dialog's second filter, which the filter check below shows is the spreadsheet
    // one.
    auto dialog = testing_support::AnswerNextFileDialogWithFilter(QStringLiteral(TEST_DATA_DIR "/workbooks/book.xlsx"), 1);
    QStringList sheets;
    testing_support::OnNextModal<SheetChoiceDialog>([&sheets](SheetChoiceDialog* d) {
      auto* list = d->findChild<QListWidget*>();
      for (int i = 0; i < list->count(); ++i) sheets << list->item(i)->text();
      // The workbook has two sheets and the second is chosen; that sheet has 30 columns, of which
      // only the first 25 are read.
      list->setCurrentRow(1);
      d->accept();
    });
    auto cut = AnswerNextMessageBox();
    Click(&w, "dcButTiQu");
    QCOMPARE(dialog->filters, (QStringList{QStringLiteral("文本文件( .txt) (*.txt)"),
                                            QStringLiteral("电子表格 (*.xlsx *.xls *.ods *.csv *.tsv)")}));
    // The dialog opens on the text filter, even though the spreadsheet one was chosen last time.
    QCOMPARE(dialog->first_choice, dialog->filters.value(0));
    QCOMPARE(sheets, (QStringList{QStringLiteral("观测"), QStringLiteral("宽表")}));
    QVERIFY2(cut->text.startsWith(QStringLiteral("工作表共 3 行 30 列，只读入了前 25 列")), qPrintable(cut->text));
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("C1"));
    QCOMPARE(Grid(&w)->CellText(3, 25), QStringLiteral("240"));
    // One fewer than the 25 columns read counts as valid.
    QCOMPARE(state.workspace.ValidColumnCount, 24);

    AnswerNextFileDialog(QStringLiteral(TEST_DATA_DIR "/workbooks/corrupt.xlsx"));
    auto refused = AnswerNextMessageBox();
    Click(&w, "dcButTiQu");
    // A broken workbook gives the load message with the reason on a later line, and the grid keeps
    // the previous sheet.
    QCOMPARE(refused->text, QStringLiteral("提取文件中数据时出现异常！\n\n不是 xlsx、ods 或 xls 工作簿，或者文件已经损坏"));
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("C1"));

    // One sheet, nothing cut: no question, no message.
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("marks.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // "6.2O" ends in a letter O and "n/a" is not a number, so these two cells are the only ones
    // the load has to take as numbers.
    file.write("地点,水位,流量\n上游,12.5,6.2O\n中游,n/a,980\n");
    file.close();
    AnswerNextFileDialog(csv);
    Click(&w, "dcButTiQu");
    QTableView* view = Grid(&w)->findChild<QTableView*>();
    const auto tint = [&](int row, int column) {
      // An invalid QColor means the cell has no tint.
      return view->model()->index(row - 1, column - 1).data(Qt::BackgroundRole).value<QColor>();
    };
    const auto expect_marks = [&](const QString& b3, const QString& c2) {
      QCOMPARE(Grid(&w)->CellToolTip(3, 2), b3);
      QCOMPARE(Grid(&w)->CellToolTip(2, 3), c2);
      QCOMPARE(tint(3, 2).isValid(), !b3.isEmpty());
      QCOMPARE(tint(2, 3).isValid(), !c2.isEmpty());
      QVERIFY(!tint(2, 2).isValid());
      // LabelRead shows its usual steps text only when nothing is marked; otherwise it reports the
      // marked cells.
      QCOMPARE(LabelText(&w, "LabelRead").startsWith(QStringLiteral("操作步骤")), b3.isEmpty() && c2.isEmpty());
    };
    QCOMPARE(Grid(&w)->CellText(1, 2), QStringLiteral("水位"));
    // The load puts 0 in place of "n/a" and marks the cell with what it held.
    QCOMPARE(Grid(&w)->CellText(3, 2), QStringLiteral("0"));
    expect_marks(QStringLiteral("“n/a” 按 0 读取"), QStringLiteral("“6.2O” 按 6.2 读取"));
    QVERIFY(LabelText(&w, "LabelRead").contains(QStringLiteral("2 个数值格")));
    // A read that changes nothing keeps the marks, and it takes C2 as 6.2.
    Click(&w, "dcButDuQv");
    QCOMPARE(state.workspace.ValueMatrix(1, 2), 6.2);
    expect_marks(QStringLiteral("“n/a” 按 0 读取"), QStringLiteral("“6.2O” 按 6.2 读取"));
    TypeIntoCell(&w, 3, 2, QStringLiteral("x"));
    QTRY_COMPARE(Grid(&w)->CellText(3, 2), QStringLiteral("x"));
    // Any edit drops every mark, not only the one on the edited cell. The next read then marks
    // just the new "x".
    expect_marks(QString(), QString());
    Click(&w, "dcButDuQv");
    expect_marks(QStringLiteral("“x” 按 0 读取"), QString());
  }

  void readShowsLongNumbersWhole() {
    AppState state;
    FormXgChuLi w(state);
    SetGrid(&w, QStringLiteral("序号\t甲\r\nD01\t-68.796268320652\r\n"));
    Click(&w, "dcButDuQv");
    QCOMPARE(Grid(&w)->CellText(2, 2), QStringLiteral("-68.796268320652"));
    QTableView* view = Grid(&w)->findChild<QTableView*>();
    const int room = view->visualRect(view->model()->index(1, 1)).width();
    // The column must fit the whole number plus a 6-pixel margin, so the read does not shorten or
    // elide it.
    QVERIFY(room > QFontMetricsF(view->font()).horizontalAdvance(QStringLiteral("-68.796268320652")) + 6);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
