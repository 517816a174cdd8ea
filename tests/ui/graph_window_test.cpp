/*
 * Tests the one-variable graph window in its two modes: function mode, filled by
 * FillFunctionGraphSelection, and data mode, where SelectDemo reads the demonstration table and
 * selects a Y and an X column. Several tests recompute the expected parameters and status line by
 * calling FitOneVariable and the formatters on the same plot data, so those checks follow the
 * fitting code rather than fixed numbers. The plot is checked through the canvas image, by
 * scanning for strong blue or for a band's exact green. Dialogs and menus that block are handled
 * by callbacks or timers set before the action that opens them.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "data/grid_reading.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "fitting/one_variable.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"
#include "ui/platform/ui_helpers.h"
#include "graph/graph_window_texts.h"
#include "ui/app_state.h"
#include "ui/form_xg_chu_li.h"
#include "ui/form_xg_fen_xi.h"
#include "ui/platform/clickable_label.h"
#include "ui/form_ni_he_xiang_qing.h"
#include "ui/platform/plot_canvas.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::AnswerNextMessageBox;
using testing_support::Find;
using testing_support::OnNextModal;

namespace {

// Reads a line edit by object name. Where the exact formatting of a number is not under test,
// callers pass the text through ToNumber.
QString Text(QWidget* w, const char* name) { return Find<QLineEdit>(w, name)->text(); }

// The demonstration table, read, with Y = column y and X = column x.
void SelectDemo(AppState& state, int y, int x) {
  // The grid is kGridRows by 26. Passing x = 0 chooses the frequency-analysis title instead of the
  // correlation one.
  CellTable grid(kGridRows, 26);
  FillDemonstrationTable(grid);
  ReadGrid(grid, true, state.workspace);
  FillAnalysisSelection(state.workspace, y, x, x == 0 ? "一元频数分析" : "一元相关分析", state.selection);
}

// A pixel counts as blue only if blue is above 200 and red and green are both below 80. The scan
// stops at the first such pixel.
bool HasBlue(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) return true;
    }
  }
  return false;
}

}  // namespace

class GraphWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  void functionGraphMode() {
    AppState state;
    FillFunctionGraphSelection(state.selection);
    FormXgFenXi w(state);
    QCOMPARE(Find<QComboBox>(&w, "ComboFx")->currentText(), QStringLiteral("平方函数"));
    QCOMPARE(Find<QComboBox>(&w, "ComboFx")->count(), 29);
    QCOMPARE(Find<QComboBox>(&w, "ComboDieJia")->currentText(), QStringLiteral("水平线  A "));
    QCOMPARE(Find<QLabel>(&w, "LabelFx")->text(), QStringLiteral("C * X * X"));
    // Only parameter boxes 0 and 2 are in use for this form; boxes 1 and 3 are hidden.
    QCOMPARE(ToNumber(S(Text(&w, "TextCS_0"))), 0.0);
    QCOMPARE(ToNumber(S(Text(&w, "TextCS_2"))), 1.0);
    QVERIFY(Find<QLineEdit>(&w, "TextCS_1")->isHidden());
    QVERIFY(Find<QLineEdit>(&w, "TextCS_3")->isHidden());
    QCOMPARE(Text(&w, "TextYo"), QStringLiteral("0"));
    QCOMPARE(Text(&w, "TextY9"), QStringLiteral("100"));
    QCOMPARE(Text(&w, "TextXo"), QStringLiteral("-10"));
    QCOMPARE(Text(&w, "TextX9"), QStringLiteral("10"));
    QCOMPARE(Text(&w, "TextBT"), QStringLiteral("平方函数"));
    QCOMPARE(Text(&w, "TextSuBT"), QStringLiteral("Y"));
    QCOMPARE(Text(&w, "TextHengBT"), QStringLiteral("X"));
    QCOMPARE(Text(&w, "TextShow"), QString::fromStdString(GraphFunctionModeStatus()));
    QCOMPARE(Find<QPushButton>(&w, "dcButFenXi")->text(), QStringLiteral("显示函数图形"));
    QVERIFY(!Find<QPushButton>(&w, "dcButRead")->isEnabled());
    QCOMPARE(Find<QLabel>(&w, "LabelName")->text(), QStringLiteral("图解一元函数"));
    auto* yo = Find<QCheckBox>(&w, "CheckYo");
    // In function mode the axis box is checked and locked, and the report button is disabled.
    QVERIFY(yo->isChecked() && !yo->isEnabled());
    QCOMPARE(yo->text(), QStringLiteral("自定轴"));
    QCOMPARE(Find<QCheckBox>(&w, "CheckCs")->text(), QStringLiteral("定参数"));
    QVERIFY(Find<QLabel>(&w, "LabelQn")->isHidden());
    QVERIFY(HasBlue(Find<PlotCanvas>(&w, "PictSC")->Image()));

    // The user's own parameters: C = 2 draws the steeper curve; the "》" button steps 10 %.
    Find<QPushButton>(&w, "CommMax_2")->click();
    // One press of 》 on C raises it from 1 to 1.1. The run that follows keeps 1.1 instead of
    // replacing it.
    QCOMPARE(Text(&w, "TextCS_2"), QStringLiteral("1.1"));
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(Text(&w, "TextCS_2"), QStringLiteral("1.1"));
  }

  void dataModeFitsTheChosenForm() {
    AppState state;
    // Y is column 2 and X is column 1, giving ten points.
    SelectDemo(state, 2, 1);
    FormXgFenXi w(state);
    QCOMPARE(Find<QComboBox>(&w, "ComboFx")->currentText(), QStringLiteral("线性函数"));
    QCOMPARE(Find<QComboBox>(&w, "ComboDieJia")->currentText(), QStringLiteral("斜线 A+B*X"));
    QCOMPARE(Find<QLabel>(&w, "LabelQn")->text(), QStringLiteral("10"));
    QCOMPARE(Find<QPushButton>(&w, "dcButFenXi")->text(), QStringLiteral("执行数据分析"));
    QCOMPARE(Text(&w, "TextBT"), QStringLiteral("一元相关分析"));
    QCOMPARE(Text(&w, "TextSuBT"), QStringLiteral("第二列"));
    QCOMPARE(Text(&w, "TextHengBT"), QStringLiteral("第一列"));
    // Fitted parameters: the boxes are locked and their step buttons off.
    QVERIFY(Find<QLineEdit>(&w, "TextCS_0")->isReadOnly());
    QVERIFY(!Find<QPushButton>(&w, "CommMax_0")->isEnabled());

    const PlotData plot = LoadPlotData(state.selection, false);
    // The expectation is recomputed with form 1, the 0.15 level and 10-digit rounding, so the
    // window must pass its data through these same calls.
    const OneVariableFit fit = FitOneVariable(1, 1, plot.PointCount, plot.YValues, plot.XValues, true, 0.15);
    QCOMPARE(Text(&w, "TextCS_0"), QString::fromStdString(FormatRounded(fit.params.A, 10)));
    QCOMPARE(Text(&w, "TextCS_1"), QString::fromStdString(FormatRounded(fit.params.B, 10)));
    // The 0.15 level appears in the status line as 15％.
    QCOMPARE(Text(&w, "TextShow"),
             QString::fromStdString(GraphStatusLine(fit.quality.S, fit.quality.T, "15％", "0.000000#########")));
    QVERIFY(Text(&w, "TextShow").startsWith(QStringLiteral("拟合标准差 S = 6.2831950128 ； 15％拟合概率 T = ")));
    QVERIFY(HasBlue(Find<PlotCanvas>(&w, "PictSC")->Image()));

    // Another form: the boxes reset, the run fits it.
    Find<QComboBox>(&w, "ComboFx")->setCurrentIndex(2);
    // Choosing index 2 resets the boxes: C starts as " 1", with a leading space, and box 3 is not
    // shown for this form.
    QCOMPARE(Text(&w, "TextCS_2"), QStringLiteral(" 1"));
    QVERIFY(!Find<QLineEdit>(&w, "TextCS_3")->isVisibleTo(&w));
    Find<QPushButton>(&w, "dcButFenXi")->click();
    // The rerun must match C from a direct fit of form 2.
    const OneVariableFit fit2 = FitOneVariable(2, 1, plot.PointCount, plot.YValues, plot.XValues, true, 0.15);
    QCOMPARE(Text(&w, "TextCS_2"), QString::fromStdString(FormatRounded(fit2.params.C, 10)));

    // Fixed parameters are rated, not fitted.
    Find<QCheckBox>(&w, "CheckCs")->setChecked(true);
    QCOMPARE(Find<QCheckBox>(&w, "CheckCs")->text(), QStringLiteral("定参数"));
    // With fixed parameters checked and all set to 0, the run keeps C at 0 and still reports S for
    // those values.
    Find<QLineEdit>(&w, "TextCS_0")->setText(QStringLiteral("0"));
    Find<QLineEdit>(&w, "TextCS_1")->setText(QStringLiteral("0"));
    Find<QLineEdit>(&w, "TextCS_2")->setText(QStringLiteral("0"));
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(Text(&w, "TextCS_2"), QStringLiteral("0"));
    QVERIFY(Text(&w, "TextShow").startsWith(QStringLiteral("拟合标准差 S = ")));
  }

  // The fit details open from the graph (Ctrl+D) after a fit, show the
  // straight line's figures, follow the level and copy as TAB-separated text.
  void fitDetailsFromTheGraph() {
    AppState state;
    SelectDemo(state, 2, 1);
    FormXgFenXi w(state);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(Find<QLabel>(&w, "LabelGengDuo")->text().contains(QStringLiteral("更多分析…")));
    // RunAnalysis is called directly so that a fit exists before Ctrl+D. The details dialog
    // blocks, so its checks run inside the OnNextModal callback.
    w.RunAnalysis();
    QString estimate, lower95, lower99, copied, residual_header;
    bool opened = false;
    OnNextModal<FormNiHeXiangQing>([&](FormNiHeXiangQing* d) {
      opened = true;
      auto* parameters = Find<SpreadsheetGrid>(d, "SheetCanShu");
      estimate = parameters->CellText(2, 2);
      lower95 = parameters->CellText(2, 6);
      // Moving the level combo to index 2 changes the lower bound, so lower99 must differ from
      // lower95.
      Find<QComboBox>(d, "ComboShuiPing")->setCurrentIndex(2);
      lower99 = parameters->CellText(2, 6);
      residual_header = Find<SpreadsheetGrid>(d, "SheetCanCha")->CellText(1, 4);
      auto* view = parameters->findChild<QTableView*>();
      view->setFocus();
      // Ctrl+A then Ctrl+C copy the whole parameters grid, and the copied text starts with its
      // TAB-separated header row.
      QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
      copied = QGuiApplication::clipboard()->text();
      // reject ends the dialog's modal loop so that the keyClick below returns.
      d->reject();
    });
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY(opened);
    QCOMPARE(estimate, QStringLiteral("34.878606888361"));
    QCOMPARE(lower95, QStringLiteral("26.1745985149419"));
    QVERIFY(lower99 != lower95);
    QCOMPARE(residual_header, QStringLiteral("拟合值"));
    QVERIFY2(copied.startsWith(QStringLiteral("参数\t估计值\t标准误差")), qPrintable(copied));

    // With the order swapped the residual table names X and Y as the plot does.
    Find<QCheckBox>(&w, "CheckShunXu")->setChecked(true);
    w.RunAnalysis();
    // The window is reactivated so that the second Ctrl+D reaches it after the first dialog has
    // closed.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QStringList names;
    OnNextModal<FormNiHeXiangQing>([&](FormNiHeXiangQing* d) {
      auto* residuals = Find<SpreadsheetGrid>(d, "SheetCanCha");
      names << residuals->CellText(1, 2) << residuals->CellText(1, 3);
      d->reject();
    });
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    // With the order swapped, residual columns 2 and 3 read 第二列 then 第一列.
    QTRY_COMPARE(names, (QStringList{QStringLiteral("第二列"), QStringLiteral("第一列")}));
  }

  // The menu's band items: one level at a time, the shown one switches
  // them off again; the prediction band's light green appears and goes.
  void bandsFromTheMenu() {
    AppState state;
    SelectDemo(state, 2, 1);
    FormXgFenXi w(state);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.RunAnalysis();
    auto* canvas = Find<PlotCanvas>(&w, "PictSC");
    // Counts pixels of exactly (140, 210, 140), the prediction band's fill. A count of 0 means no
    // band is drawn.
    const auto green = [canvas] {
      const QImage image = canvas->Image();
      int count = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(140, 210, 140) ? 1 : 0;
      }
      return count;
    };
    QCOMPARE(green(), 0);
    // Opens the canvas's menu, notes which band item is checked and picks one.
    const auto pick = [&](const QString& caption) {
      QStringList checked;
      // The zero-delay timer fires while the emitted signal is still running the menu, which has
      // to block for checked to be filled before the return. It records the checked items, closes
      // the menu and then triggers the chosen action.
      QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
          if (a->isChecked()) checked << a->text();
          if (a->text() == caption) chosen = a;
        }
        QVERIFY(chosen != nullptr && chosen->isEnabled());
        menu->close();
        chosen->trigger();
      });
      emit canvas->customContextMenuRequested(QPoint(10, 10));
      return checked;
    };
    // No band is checked at first. Picking 90 % then finds 99 % checked, and picking the shown 90
    // % again switches it off, so the green count returns to 0.
    QCOMPARE(pick(QStringLiteral("显示99%置信带与预测带")), QStringList());
    const int at99 = green();
    // More than 100 green pixels distinguishes a drawn band from stray pixels.
    QVERIFY(at99 > 100);
    QCOMPARE(pick(QStringLiteral("显示90%置信带与预测带")), QStringList{QStringLiteral("显示99%置信带与预测带")});
    QVERIFY(green() > 100);
    QCOMPARE(pick(QStringLiteral("显示90%置信带与预测带")), QStringList{QStringLiteral("显示90%置信带与预测带")});
    QCOMPARE(green(), 0);
  }

  void swappingAndAxes() {
    AppState state;
    SelectDemo(state, 2, 1);
    FormXgFenXi w(state);
    auto* yo = Find<QCheckBox>(&w, "CheckYo");
    // Checking CheckYo unlocks TextYo and its step button, and one press takes 2.5 to 2.75.
    yo->setChecked(true);
    QVERIFY(Find<QPushButton>(&w, "CommYoDa")->isEnabled());
    QVERIFY(!Find<QLineEdit>(&w, "TextYo")->isReadOnly());
    Find<QLineEdit>(&w, "TextYo")->setText(QStringLiteral("2.5"));
    Find<QPushButton>(&w, "CommYoDa")->click();
    QCOMPARE(Text(&w, "TextYo"), QStringLiteral("2.75"));

    auto* swap = Find<QCheckBox>(&w, "CheckShunXu");
    // Swapping exchanges the axis titles, unchecks CheckYo and relabels it. The next run sizes the
    // X axis from column 2.
    swap->setChecked(true);
    QCOMPARE(swap->text(), QStringLiteral(" 对调原始数据顺序"));
    QCOMPARE(Text(&w, "TextSuBT"), QStringLiteral("第一列"));
    QCOMPARE(Text(&w, "TextHengBT"), QStringLiteral("第二列"));
    QVERIFY(!yo->isChecked());
    QCOMPARE(yo->text(), QStringLiteral("智能化"));
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QCOMPARE(ToNumber(S(Text(&w, "TextXo"))) < 50, true);  // X now runs over column 2 (41..164)
    QVERIFY(ToNumber(S(Text(&w, "TextX9"))) > 160);
  }

  void titleClickTogglesTheBackground() {
    AppState state;
    SelectDemo(state, 2, 1);
    FormXgFenXi w(state);
    auto* canvas = Find<PlotCanvas>(&w, "PictSC");
    // Pixel (2,2) lies in the background: it starts in the start colour, turns white after one
    // title click and returns after a second.
    const QColor start = canvas->Image().pixelColor(2, 2);
    QCOMPARE(start, QColor(255, 224, 192));
    auto* title = Find<ClickableLabel>(&w, "LabelName");
    emit title->clicked();
    QCOMPARE(canvas->Image().pixelColor(2, 2), QColor(Qt::white));
    emit title->clicked();
    QCOMPARE(canvas->Image().pixelColor(2, 2), start);
  }

  void aFailedFitIsReported() {
    AppState state;
    SelectDemo(state, 2, 3);  // column 3 holds negative values
    FormXgFenXi w(state);
    auto seen = AnswerNextMessageBox();
    // Index 18 is the Ln form. Column 3 holds negative values, so the fit fails, and the message
    // box is answered by the handler registered before the click.
    Find<QComboBox>(&w, "ComboFx")->setCurrentIndex(18);  // 自然对数 Ln
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QVERIFY(seen->seen);
    QCOMPARE(seen->text, QStringLiteral("计算数据的相关性时出错了，数据溢出！！！"));
    QCOMPARE(seen->title, QStringLiteral("出错了！！"));
    // After the failure the status line reports S as 0.
    QVERIFY(Text(&w, "TextShow").startsWith(QStringLiteral("拟合标准差 S = 0")));
  }

  void recomputedFitSaysSoInTheStatusLine() {
    AppState state;
    // The file is read as comma-separated text, and the test requires the returned message to be
    // empty.
    QVERIFY(ReadDataText(ReadTextFile(std::string(TEST_DATA_DIR) + "/offset_quadratic.txt"), true, ",",
                         state.workspace).empty());
    FillAnalysisSelection(state.workspace, 1, 2, "一元相关分析", state.selection);
    FormXgFenXi w(state);
    // For the square form the status line ends with a note that the fit was recomputed by the
    // exact method, and the tooltip starts with the reason. Switching to the straight line removes
    // both.
    Find<QComboBox>(&w, "ComboFx")->setCurrentIndex(2);  // 平方函数
    Find<QPushButton>(&w, "dcButFenXi")->click();
    auto* status = Find<QLineEdit>(&w, "TextShow");
    QVERIFY(status->text().endsWith(QStringLiteral("　注：已按精确算法重新计算")));
    QVERIFY(status->toolTip().startsWith(QStringLiteral("注：正规方程与行列式展开的舍入误差过大")));
    Find<QComboBox>(&w, "ComboFx")->setCurrentIndex(1);  // the straight line is well conditioned
    Find<QPushButton>(&w, "dcButFenXi")->click();
    QVERIFY(!status->text().contains(QStringLiteral("注")));
    QVERIFY(status->toolTip().isEmpty());
  }

  void functionByFunctionReport() {
    AppState state;
    SelectDemo(state, 2, 1);
    FormXgFenXi w(state);
    auto* frame = Find<QGroupBox>(&w, "FrameRead");
    QVERIFY(frame->isHidden());
    // The report frame starts hidden. The report button fills and shows it, and dcButYinCang hides
    // it again.
    Find<QPushButton>(&w, "dcButRead")->click();
    QVERIFY(!frame->isHidden());
    const QString report = Find<QPlainTextEdit>(&w, "TextRead")->toPlainText();
    QVERIFY(report.startsWith(QStringLiteral("      按函数逐项进行一元相关分析    ----   ")));
    QVERIFY(report.contains(QStringLiteral("Ｙ代表第2列(第二列)、Ｘ代表第1列(第一列)数据，每列 10 行数据。")));
    QVERIFY(report.contains(QStringLiteral("第01个函数：线性函数  Y = A + B*X")));
    QVERIFY(report.contains(QStringLiteral("第02个函数：平方函数  Y = A + B*X + C * X * X")));
    QVERIFY(report.contains(QStringLiteral("********** 按相关系数(R)由大到小排列数据后，显示如下：**********")));
    QVERIFY(Find<QLabel>(&w, "LabelMiao")->text().startsWith(QStringLiteral("算时：")));
    Find<QPushButton>(&w, "dcButYinCang")->click();
    QVERIFY(frame->isHidden());
  }

  void longDataAsksFirst() {
    AppState state;
    // Ninety rows of the exact line Y = 2X + 1 go straight into the workspace, enough rows for the
    // report button to ask first. Answering No leaves the frame hidden and the report empty.
    state.workspace.RowCount = 90;
    state.workspace.ValidColumnCount = 2;
    for (int r = 1; r <= 90; ++r) {
      state.workspace.ValueMatrix(r, 1) = r;
      state.workspace.ValueMatrix(r, 2) = 2 * r + 1;
    }
    FillAnalysisSelection(state.workspace, 2, 1, "一元相关分析", state.selection);
    FormXgFenXi w(state);
    auto seen = AnswerNextMessageBox(QMessageBox::No);
    Find<QPushButton>(&w, "dcButRead")->click();
    QVERIFY(seen->seen);
    QVERIFY(seen->text.startsWith(QStringLiteral("当数据的行数超过几十行后")));
    QVERIFY(Find<QGroupBox>(&w, "FrameRead")->isHidden());
    QVERIFY(Find<QPlainTextEdit>(&w, "TextRead")->toPlainText().isEmpty());
  }

  void mainWindowOpensTheWindowInBothModes() {
    AppState state;
    FormXgChuLi main(state);
    // The read fills the main window's workspace. dcBut002Yuan then opens the graph window in data
    // mode and dcButHanShu in function mode; each is caught by its own callback and closed with
    // its exit button.
    Find<QPushButton>(&main, "dcButDuQv")->click();
    QString title;
    QString button;
    OnNextModal<FormXgFenXi>([&](FormXgFenXi* w) {
      title = Find<QLabel>(w, "LabelName")->text();
      button = Find<QPushButton>(w, "dcButFenXi")->text();
      Find<QPushButton>(w, "dcButExit")->click();
    });
    Find<QPushButton>(&main, "dcBut002Yuan")->click();
    QCOMPARE(title, QStringLiteral("图解一元相关分析"));
    QCOMPARE(button, QStringLiteral("执行数据分析"));
    OnNextModal<FormXgFenXi>([&](FormXgFenXi* w) {
      title = Find<QLabel>(w, "LabelName")->text();
      Find<QPushButton>(w, "dcButExit")->click();
    });
    Find<QPushButton>(&main, "dcButHanShu")->click();
    QCOMPARE(title, QStringLiteral("图解一元函数"));
  }
};

QTEST_MAIN(GraphWindowTest)
#include "graph_window_test.moc"
