/*
 * Opens the nonlinear fitting dialog FormFeiXianXing from the graph window's context menu and
 * checks its results against the nonlinear core run directly on the same data. The test builds the
 * demonstration workspace without the main window, runs the analysis in FormXgFenXi, then emits
 * the canvas's context-menu signal. A zero-delay timer and an OnNextModal handler, both set up
 * before that emit, work the popup menu and then the dialog while each is open. They store what
 * they see in locals, which the checks read once the failure message has been seen.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <string>

#include "data/grid_reading.h"
#include "data/plot_data.h"
#include "data/text_format.h"
#include "nonlinear/nonlinear_fit.h"
#include "reports/fit_details_report.h"
#include "ui/app_state.h"
#include "ui/form_fei_xian_xing.h"
#include "ui/form_xg_fen_xi.h"
#include "ui/platform/plot_canvas.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui_test_support.h"

using namespace chengheng;
using testing_support::AnswerNextMessageBox;
using testing_support::Find;
using testing_support::OnNextModal;

class NonlinearWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { testing_support::SetUpProgram(); }

  // Opened from the graph window's menu on its points: the exponential
  // template fits and shows its estimates; a start where the model has no
  // value gives a message and no result at all.
  void templateFitAndFailure() {
    AppState state;
    CellTable grid(kGridRows, 26);
    FillDemonstrationTable(grid);
    ReadGrid(grid, true, state.workspace);
    FillAnalysisSelection(state.workspace, 2, 1, "一元相关分析", state.selection);
    FormXgFenXi w(state);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The graph, and the menu on its points, exist only after the analysis has run.
    w.RunAnalysis();

    // The same fit through the core, for the estimate the table must show.
    const PlotData data = LoadPlotData(state.selection, false);
    const auto model = [] {
      FormulaError error;
      // The parse error is not checked, since the template formula is a fixed text.
      return *Formula::Parse(NonlinearTemplates()[0].formula, error);
    }();
    const NonlinearFitResult fit =
        FitNonlinear(model, data.PointCount, data.YValues, data.XValues,
                     TemplateStartValues(0, data.PointCount, data.YValues, data.XValues));
    QCOMPARE(fit.outcome, NonlinearOutcome::kConverged);
    const TextGrid expected =
        ParameterTextGrid(NonlinearDetails(model, data.PointCount, data.YValues, data.XValues, fit, 0.95, false));

    QStringList menu_items;
    QString name, estimate, status, failed_estimate, failed_status;
    bool details_after_fit = false, details_after_failure = true;
    std::shared_ptr<testing_support::BoxSeen> box;
    OnNextModal<FormFeiXianXing>([&](FormFeiXianXing* d) {
      auto* templates = Find<QComboBox>(d, "ComboMoBan");
      templates->setCurrentIndex(1);
      // setCurrentIndex does not emit activated, which QComboBox sends only on a user's choice, so
      // it is emitted here to make the dialog load the template.
      emit templates->activated(1);
      Find<QPushButton>(d, "dcButNiHe")->click();
      auto* parameters = Find<SpreadsheetGrid>(d, "SheetCanShu");
      name = parameters->CellText(2, 1);
      estimate = parameters->CellText(2, 2);
      status = Find<QLabel>(d, "LabelZhuangTai")->text();
      details_after_fit = Find<QPushButton>(d, "dcButXiangQing")->isEnabled();

      // With b started at -1 the model has no value at the points, so the fit must fail. The
      // failure clears the estimate and disables dcButXiangQing.
      Find<QLineEdit>(d, "TextGongShi")->setText(QStringLiteral("a*ln(b*x)"));
      auto* start = Find<SpreadsheetGrid>(d, "SheetChuZhi");
      start->SetCellText(2, 2, QStringLiteral("1"));
      start->SetCellText(3, 2, QStringLiteral("-1"));
      // Registered before the click that raises the failure message.
      box = AnswerNextMessageBox();
      Find<QPushButton>(d, "dcButNiHe")->click();
      failed_estimate = parameters->CellText(2, 2);
      failed_status = Find<QLabel>(d, "LabelZhuangTai")->text();
      details_after_failure = Find<QPushButton>(d, "dcButXiangQing")->isEnabled();
      // Rejecting the dialog lets the trigger below return.
      d->reject();
    });
    // Runs once the popup menu's event loop has started, since the emit does not return while the
    // menu is open.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        menu_items << a->text();
        if (a->text() == QStringLiteral("非线性模型拟合")) chosen = a;
      }
      QVERIFY(chosen != nullptr && chosen->isEnabled());
      // The menu is closed before the action fires, so the dialog opens with no popup active.
      menu->close();
      chosen->trigger();
    });
    emit Find<PlotCanvas>(&w, "PictSC")->customContextMenuRequested(QPoint(10, 10));
    // Waits until the handler has run through the failure, which is the last step.
    QTRY_VERIFY(box != nullptr && box->seen);

    QCOMPARE(menu_items.mid(0, 3), (QStringList{QStringLiteral("拟合详情"), QStringLiteral("非线性模型拟合"),
                                                QStringLiteral("显示90%置信带与预测带")}));
    QCOMPARE(name, QStringLiteral("a"));
    // The table's start values are 15-digit texts of the core's: the fit
    // ends at the same optimum within its convergence tolerance.
    const double shown = estimate.toDouble(), fitted = std::stod(expected[1][1]);
    // The estimate sits at row 2, column 2 of the table and at [1][1] of the 0-based expected
    // grid. The two must agree to a relative 1e-6.
    QVERIFY2(std::fabs(shown - fitted) <= 1e-6 * std::fabs(fitted), qPrintable(estimate));
    QVERIFY2(status.startsWith(QStringLiteral("已收敛")), qPrintable(status));
    QVERIFY(details_after_fit);

    QCOMPARE(box->title, QStringLiteral("非线性拟合"));
    QVERIFY2(box->text.contains(QStringLiteral("无定义")), qPrintable(box->text));
    // The status label shows the same text as the failure message.
    QCOMPARE(failed_status, box->text);
    QCOMPARE(failed_estimate, QString());
    QVERIFY(!details_after_failure);
  }
};

QTEST_MAIN(NonlinearWindowTest)
#include "nonlinear_window_test.moc"
