/*
 * These tests check the statistics window FormTongJi, the error report window FormWuCha and the
 * knowledge page FormZhiShi. Each test fills an AppState workspace, either from the demonstration
 * table through ReadDemo or by hand through ReadThirds, and then builds the window on that state.
 * The decimals combo starts with no entry and reaches "4 位小数" only later, so the tests wait for it
 * with QTRY before reading results. Expected cells and report text are rebuilt with
 * StatisticsTable and BuildErrorReport, so the windows must show exactly what the report code
 * computes. Address opening is routed through QDesktopServices into UrlRecorder.
 */
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "data/clock.h"
#include "data/grid_reading.h"
#include "numeric/numeric_error.h"
#include "reports/error_report.h"
#include "reports/statistics_table.h"
#include "ui/app_state.h"
#include "ui/form_tong_ji.h"
#include "ui/form_wu_cha.h"
#include "ui/form_zhi_shi.h"
#include "ui/platform/open_url.h"
#include "ui/platform/spreadsheet_grid.h"
#include "picture/twips.h"
#include "ui/platform/ui_helpers.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::Find;
using testing_support::OnNextModal;

namespace {

// Fills a kGridRows by kGridColumns CellTable with the demonstration data and reads it into the
// workspace; the tests then expect 10 rows under the names 第一列 and 第二列.
void ReadDemo(AppState& state) {
  CellTable grid(kGridRows, kGridColumns);
  FillDemonstrationTable(grid);
  ReadGrid(grid, true, state.workspace);
}

// Columns "甲" = 0, 0, 1 (mean 1/3) and "乙" = -1, 0, 1 (mean 0).
void ReadThirds(AppState& state) {
  // ValueMatrix is indexed from 1, so values[r - 1][c - 1] goes to row r and column c; for
  // example, values[2][0] = 1 lands at (3, 1).
  Workspace& ws = state.workspace;
  const double values[3][2] = {{0, -1}, {0, 0}, {1, 1}};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 2; ++c) ws.ValueMatrix(r, c) = values[r - 1][c - 1];
  }
  // ReadGrid is not used here, so the counts are set by hand; with two valid columns, the grid's
  // third placeholder column keeps its template text.
  ws.RowCount = 3;
  ws.ValidColumnCount = 2;
  ws.MaxColumnCount = 2;
  ws.ColumnNames[1] = "甲";
  ws.ColumnNames[2] = "乙";
}

// Reads the text shown in the SheetB grid. Row 1 holds the column names and column 1 holds the
// item names, so data column c appears in grid column c + 1.
QString Cell(QWidget* w, int row, int column) { return Find<SpreadsheetGrid>(w, "SheetB")->CellText(row, column); }

// The report is built with \r\n line ends, while the text box returns \n, so the expected text is
// converted before comparing.
QString Lf(const std::string& crlf) { return Q(crlf).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Copies the selection and the error baseline out of the state, so a test can rebuild the report
// the window shows at any number of decimals. The date comes from Today(), the same as in the
// window's own report.
ErrorReportInput InputFor(const AppState& state, int decimals) {
  ErrorReportInput in;
  in.point_count = state.selection.PointCount;
  in.y = state.selection.YData;
  in.x = state.selection.XData;
  in.y_name = state.selection.YName;
  in.x_name = state.selection.XName;
  in.error_baseline = state.error_baseline;
  in.error_baseline_text = state.error_baseline_text;
  in.decimals = decimals;
  in.date = Today();
  return in;
}

// Records the addresses the program asks the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Holds the addresses in the order they were requested.
  QList<QUrl> opened;

 public slots:
  // Must stay a slot named Open, because setUrlHandler finds it by that name.
  void Open(const QUrl& url) { opened.append(url); }
};

// Clicks at the centre of the label, so whatever reacts to a mouse press inside it receives the
// click.
void ClickLabel(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center()); }

}  // namespace

class StatisticsWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Program set-up runs once, before every test in this class.
  void initTestCase() { testing_support::SetUpProgram(); }

  void statisticsTemplateThenFourDecimals() {
    AppState state;
    ReadDemo(state);
    FormTongJi w(state);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral(" 澄衡"));
    // TwipsToSize turns the form's twip size into pixels.
    QCOMPARE(w.size(), TwipsToSize(14970, 8610));
    auto* combo = Find<QComboBox>(&w, "ComboWei");
    QCOMPARE(combo->count(), 10);
    QCOMPARE(combo->itemText(9), QStringLiteral("最大位数"));
    // -1 means no entry is chosen yet; the template below is what shows before the default is
    // applied.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(Cell(&w, 1, 1), QStringLiteral("（统计项目）"));
    QCOMPARE(Cell(&w, 12, 1), QStringLiteral("总体变异系数(C)"));
    QCOMPARE(Cell(&w, 1, 3), QStringLiteral("第二列"));
    QVERIFY(Cell(&w, 2, 2).isEmpty());

    // Once the default is applied, grid column 2 shows the first data column at 4 decimals,
    // starting with its name and the count 10.
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QStringLiteral("4 位小数"), 2000);
    const QStringList column_b = {"第一列", "10", "9.9000", "0.2000", "4.9600", "49.6000"};
    for (int r = 1; r <= column_b.size(); ++r) QCOMPARE(Cell(&w, r, 2), column_b[r - 1]);
    // The table is indexed [column][row] from 1. Every valid column and every statistics row is
    // compared against the grid.
    const auto table = StatisticsTable(state.workspace, 4);
    for (int c = 1; c <= state.workspace.ValidColumnCount; ++c) {
      for (int r = 1; r <= kStatisticsRows; ++r) {
        QCOMPARE(Cell(&w, r, c + 1), Q(table[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]));
      }
    }
    // Column 11 lies beyond all the data and stays empty.
    QVERIFY(Cell(&w, 1, 11).isEmpty());
    QVERIFY(Cell(&w, 5, 11).isEmpty());
  }

  void statisticsDecimalsEntries_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("mean");
    QTest::addColumn<QString>("variation");
    // The entry index is one less than the number of decimals, except index 9, which is the
    // maximum. The mean of 甲 is 1/3, so it shows as 0.3, 0.3333, 0.333333333 or 15 significant
    // digits. The error text is given only for the maximum, where NumericErrorValue prints as the
    // largest double.
    QTest::newRow("1 位小数") << 0 << "0.3" << "";
    QTest::newRow("4 位小数") << 3 << "0.3333" << "";
    QTest::newRow("9 位小数") << 8 << "0.333333333" << "";
    QTest::newRow("最大位数") << 9 << "0.333333333333333" << "1.79769313486231E+308";
  }

  void statisticsDecimalsEntries() {
    QFETCH(int, entry);
    QFETCH(QString, mean);
    QFETCH(QString, variation);
    AppState state;
    ReadThirds(state);
    FormTongJi w(state);
    auto* combo = Find<QComboBox>(&w, "ComboWei");
    // The test waits for the default entry 3 first, so the entry set next is the last change made
    // to the combo.
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), 3, 2000);
    combo->setCurrentIndex(entry);
    QCOMPARE(Cell(&w, 1, 2), QStringLiteral("甲"));
    QCOMPARE(Cell(&w, 1, 3), QStringLiteral("乙"));
    // Row 2 holds the count, which is 3 rows here.
    QCOMPARE(Cell(&w, 2, 2), QStringLiteral("3"));
    QCOMPARE(Cell(&w, 5, 2), mean);
    // The mean of 乙 is 0: both coefficients of variation show the error figure.
    const QString error_cell = Q(StatisticsCellText(NumericErrorValue, StatisticsDecimalsOfEntry(entry)));
    // An empty variation means that only the error text itself is compared with the two cells.
    if (!variation.isEmpty()) QCOMPARE(error_cell, variation);
    QCOMPARE(Cell(&w, 9, 3), error_cell);
    QCOMPARE(Cell(&w, 12, 3), error_cell);
    // The third placeholder is beyond the valid columns and stays.
    QCOMPARE(Cell(&w, 1, 4), QStringLiteral("第三列"));
    QVERIFY(Cell(&w, 2, 4).isEmpty());
  }

  void statisticsOneRowHasZeroDeviations() {
    AppState state;
    ReadThirds(state);
    // Only the first row (0, -1) counts now. The count shows 1 and the deviation rows show 0.0000.
    // 甲's single value 0 makes its mean 0, so row 9 would hold the error figure and is skipped.
    state.workspace.RowCount = 1;
    FormTongJi w(state);
    QTRY_COMPARE_WITH_TIMEOUT(Cell(&w, 2, 2), QStringLiteral("1"), 2000);
    for (int r = 7; r <= 11; ++r) {
      if (r == 9) continue;
      QCOMPARE(Cell(&w, r, 2), QStringLiteral("0.0000"));
    }
    QCOMPARE(Cell(&w, 1, 3), QStringLiteral("乙"));
  }

  void errorReportFollowsTheDecimals() {
    AppState state;
    ReadDemo(state);
    // The text has spaces and a full-width percent sign; the report then reads "20％", as checked
    // below.
    state.SetErrorBaseline(" 20 ％");
    // Column 2 is Y and column 1 is X, which matches the report line "Y 代表 {第二列}" and "X 代表
    // {第一列}".
    FillAnalysisSelection(state.workspace, 2, 1, "系统误差分析", state.selection);
    FormWuCha w(state);
    w.show();
    QCOMPARE(w.size(), TwipsToSize(12810, 9525));
    auto* text = Find<QPlainTextEdit>(&w, "TextB");
    QVERIFY(text->isReadOnly());
    // Before a decimals entry is applied, the box shows only the report title.
    QCOMPARE(text->toPlainText(), QStringLiteral("系统误差分析报告"));
    auto* combo = Find<QComboBox>(&w, "ComboWei");
    QCOMPARE(combo->count(), 12);
    QCOMPARE(combo->itemText(11), QStringLiteral("14 位小数"));
    QCOMPARE(Find<QLabel>(&w, "LabBaoLiu")->toolTip(), QStringLiteral("误差分析及回归分析的误差基线"));

    QTRY_COMPARE_WITH_TIMEOUT(combo->currentText(), QStringLiteral("4 位小数"), 2000);
    const QString four = text->toPlainText();
    QCOMPARE(four, Lf(BuildErrorReport(InputFor(state, 4))));
    QVERIFY(four.contains(QStringLiteral("共有 10 对数据参与误差分析")));
    QVERIFY(four.contains(QStringLiteral("报告中：Y 代表 {第二列} 数据列；X 代表 {第一列} 数据列。")));
    QVERIFY(four.contains(QStringLiteral("原始数据的20％分布概率 Tx= ")));

    // Index 7 gives 10 decimals, the same as InputFor(state, 10). Only the digits change, so the
    // line count stays the same.
    combo->setCurrentIndex(7);
    const QString ten = text->toPlainText();
    QCOMPARE(ten, Lf(BuildErrorReport(InputFor(state, 10))));
    QVERIFY(ten != four);
    QCOMPARE(ten.count(QLatin1Char('\n')), four.count(QLatin1Char('\n')));
  }

  void errorReportOfEqualColumns() {
    AppState state;
    Workspace& ws = state.workspace;
    // Both columns get 1.5, 3, 4.5 and 6, so every difference is 0. With no baseline set, the
    // report uses 15％, and every point falls inside it, giving Tx = 100％.
    for (int r = 1; r <= 4; ++r) ws.ValueMatrix(r, 1) = ws.ValueMatrix(r, 2) = r * 1.5;
    ws.RowCount = 4;
    ws.ValidColumnCount = ws.MaxColumnCount = 2;
    FillAnalysisSelection(ws, 1, 2, "系统误差分析", state.selection);
    FormWuCha w(state);
    auto* text = Find<QPlainTextEdit>(&w, "TextB");
    // The test waits for the report body to appear rather than for a combo entry.
    QTRY_VERIFY_WITH_TIMEOUT(text->toPlainText().contains(QStringLiteral("最小差值")), 2000);
    QVERIFY(text->toPlainText().contains(QStringLiteral("最小差值 = 0.0000 ； 最大差值 = 0.0000\n")));
    QVERIFY(text->toPlainText().contains(QStringLiteral("原始数据的15％分布概率 Tx= 100％\n")));
    QVERIFY(text->toPlainText().contains(QStringLiteral("绝对系统误差 = ")));
  }

  void knowledgeButtonsOpenThePage() {
    AppState state;
    ReadDemo(state);
    FillAnalysisSelection(state.workspace, 2, 1, "系统误差分析", state.selection);
    FormTongJi statistics(state);
    FormWuCha error(state);
    // The casts give the braced list a single element type. Each window's dcButZhiShi must open a
    // FormZhiShi titled " 基础知识".
    for (QDialog* window : {static_cast<QDialog*>(&statistics), static_cast<QDialog*>(&error)}) {
      // The handler holds the title through a shared pointer captured by value, so the string
      // stays valid however long OnNextModal keeps the handler.
      auto title = std::make_shared<QString>();
      OnNextModal<FormZhiShi>([title](FormZhiShi* page) {
        *title = page->windowTitle();
        page->reject();
      });
      Find<QPushButton>(window, "dcButZhiShi")->click();
      QCOMPARE(*title, QStringLiteral(" 基础知识"));
    }
  }

  void knowledgePageLabels() {
    FormZhiShi w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral(" 基础知识"));
    // Each side is converted from twips separately.
    QCOMPARE(w.size(), QSize(TwipsToPixels(15270), TwipsToPixels(10320)));

    const QColor blue(0, 0, 128), grey(64, 64, 64), purple(128, 0, 128);
    struct Expected {
      const char* name;
      const char* caption;
      QColor colour;
    };
    const Expected labels[] = {
        {"LabelName", "《澄衡》-- 基础知识", blue},
        {"LabelA1", "相关分析：", blue},
        {"Label1", "一种统计分析方法，主要研究变量之间是否相关；是正相关，还是负相关；相关密切程度如何等等。", grey},
        {"LabelA2", "回归分析(曲线拟合)：", blue},
        {"Label2", "并要分析变量之间相关的具体形式，采用数学模型（拟合函数表达式）来表现其关系。", grey},
        {"Label3", "回归分析按自变量数分为一元回归分析和多元回归分析；按关系类型，又可分为线性回归分析和非线性回归分析。", grey},
        {"LabelA4", "相关系数：", blue},
        {"Label4", "衡量变量间相似程度的参数，一般用R或r表示，无单位。接近1时为高度相关，较接近0时为不相关。", grey},
        {"LabelA5", "拟合标准差(均方差)：", blue},
        {"Label5", "衡量原值与拟合曲线值间误差的参数，用S或s表示，无单位。相对平均值来说越小越好。", grey},
        {"LabelA6", "k%拟合概率：", blue},
        {"Label6", "类似，将原值Y位于拟合曲线值15%误差范围内的概率记作[15%拟合概率]，用T或t表示，百分数。", grey},
        {"LabelA7", "示例：", purple},
        {"Label7", "如图，用软件对十组数据(Y因变量,X自变量)进行一元非线性回归分析，得到拟合函数及拟合曲线。", grey},
        {"Label8", "拟合函数表达式为：Y'= A + B*X + C*X^2 + D*X^3", grey},
        {"Label9", "各点原值Y与拟合函数计算值Y'之差，称之为", grey},
        {"LabelA8", "残差", purple},
        {"Label10", "在拟合曲线上下各15%处，绘制上下误差基线。有8个点位于两基线范围内，2个点位于其外。其[15%拟合概率]为 8/10 = 80% (也就是残差小于Y'*15%的概率)。", grey},
        {"Label11", "[15%拟合概率]本软件中可标记为：T15 = 80%", grey},
        {"Label12", "如修改误差基线为20%后，重新计算可得 T20 = 90%", grey},
        {"LabelA9", "备注：", purple},
        {"Label13", "对于特别陡立的直线，计算相关系数、拟合标准差及拟合概率时，有可能出现较大偏差。", grey},
        {"Label14", "多元线性回归分析（例如：Y'=A+B*X1+C*X2+D*X3）等，也遵循以上定义，有类似应用。", grey},
    };
    // The rectangles of the labels checked so far. Each new label must not overlap any of them,
    // and afterwards none may overlap the picture.
    QList<QRect> places;
    for (const Expected& e : labels) {
      auto* l = Find<QLabel>(&w, e.name);
      QCOMPARE(l->text(), QString::fromUtf8(e.caption));
      QCOMPARE(l->toolTip(), QStringLiteral("知识"));
      QCOMPARE(l->palette().color(QPalette::WindowText), e.colour);
      QVERIFY2(w.rect().contains(l->geometry()), e.name);
      // If the height needed at the label's current width is no more than its actual height, the
      // wrapped text fits.
      QVERIFY2(l->heightForWidth(l->width()) <= l->height(), e.name);  // the whole text shows
      for (const QRect& other : places) QVERIFY2(!other.intersects(l->geometry()), e.name);
      places.append(l->geometry());
    }
    // LabelA0 differs from the other labels: its tooltip is different, it is purple and it shows a
    // pointing-hand cursor.
    auto* search = Find<QLabel>(&w, "LabelA0");
    QCOMPARE(search->toolTip(), QStringLiteral("网上知识"));
    QCOMPARE(search->palette().color(QPalette::WindowText), purple);
    QCOMPARE(search->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(search->text().contains(QStringLiteral("澄衡 回归分析")));
    auto* picture = Find<QWidget>(&w, "Image1");
    for (const QRect& label : places) QVERIFY(!label.intersects(picture->geometry()));
  }

  void knowledgePageOpensOnlyTheSearch() {
    UrlRecorder recorder;
    // Routes http and https requests from QDesktopServices to the recorder's Open slot instead of
    // the desktop. Both are unset at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "Open");
    FormZhiShi w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Every label except LabelA0 is clicked; none may request an address or leave another
    // top-level window visible.
    for (QLabel* label : w.findChildren<QLabel*>()) {
      if (label->objectName() != QStringLiteral("LabelA0")) ClickLabel(label);
    }
    QVERIFY(recorder.opened.isEmpty());
    for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(top == &w || !top->isVisible());
    ClickLabel(Find<QLabel>(&w, "LabelA0"));
    // Clicking LabelA0 must request exactly one address, kKnowledgeSearchUrl.
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(kKnowledgeSearchUrl)});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
};

QTEST_MAIN(StatisticsWindowsTest)
#include "statistics_windows_test.moc"
