/*
 * Writes the systematic-error report for the current analysis selection into a read-only text box
 * and rewrites it whenever the decimals list changes. The constructor builds the controls and
 * starts a 300 ms single-shot timer. The timer's first call finds no entry chosen and selects the
 * default, and the change signal then re-enters OnDecimalsChoice, which sets decimals_ and writes
 * the report. The report input is assembled afresh on each call from state_'s selection and error
 * baseline, the decimals and today's date.
 */
#include "ui/form_wu_cha.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "data/clock.h"
#include "reports/error_report.h"
#include "ui/form_zhi_shi.h"
#include "picture/twips.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {

FormWuCha::FormWuCha(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName(QStringLiteral("FormWuCha"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 12810, 9525);
  setFont(SongFont(12));
  BuildControls();
  timer_b_->start();
}

void FormWuCha::BuildControls() {
  auto* title = MakeLabel(this, "LabelName", QStringLiteral("系 统 误 差 分 析"), 240, 150, 5400, 600);
  SetTitleLook(title);

  const QString baseline_tip = QStringLiteral("误差分析及回归分析的误差基线");
  auto* bao_liu = MakeLabel(this, "LabBaoLiu", QStringLiteral("保留"), 6600, 270, 600, 360);
  bao_liu->setToolTip(baseline_tip);
  combo_wei_ = MakeCombo(this, "ComboWei", 7260, 210, 2100, 420);
  for (const std::string& e : ErrorReportDecimalsEntries()) combo_wei_->addItem(Q(e));
  // Left without a choice, so the timer's first call sets the default and, through the change
  // signal, writes the first report.
  combo_wei_->setCurrentIndex(-1);
  combo_wei_->setToolTip(QStringLiteral("统一设定输出系数的小数格式"));
  connect(combo_wei_, &QComboBox::currentIndexChanged, this, &FormWuCha::OnDecimalsChoice);

  auto* zhi_shi = MakeButton(this, "dcButZhiShi", QStringLiteral("基础知识"), 9840, 180, 2730, 480);
  connect(zhi_shi, &QPushButton::clicked, this, [this] {
    FormZhiShi page(this);
    CentreOnScreen(&page);
    page.exec();
  });

  text_b_ = new QPlainTextEdit(this);
  text_b_->setObjectName(QStringLiteral("TextB"));
  text_b_->setFont(ReportFont(18));
  text_b_->setReadOnly(true);
  text_b_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_b_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_b_->setPlainText(QStringLiteral("系统误差分析报告"));
  PlaceTwips(text_b_, 240, 900, 12330, 8385);

  timer_b_ = new QTimer(this);
  timer_b_->setObjectName(QStringLiteral("TimerB"));
  timer_b_->setInterval(300);
  timer_b_->setSingleShot(true);
  connect(timer_b_, &QTimer::timeout, this, &FormWuCha::OnDecimalsChoice);
}

void FormWuCha::OnDecimalsChoice() {
  // Only the first timer call finds no choice. Setting one re-enters this method through
  // currentIndexChanged.
  if (combo_wei_->currentIndex() < 0) {
    combo_wei_->setCurrentIndex(kErrorReportDefaultEntry);
    return;
  }
  // Entries map straight to decimals from 3 upward. For example, index 0 gives 3 and index 2 gives
  // 5.
  decimals_ = combo_wei_->currentIndex() + 3;
  WriteErrorReport();
}

void FormWuCha::WriteErrorReport() {
  const AnalysisSelection& sel = state_.selection;
  // Today() puts the current date into every report that is written.
  const ErrorReportInput in =
      ErrorReportInputFor(sel, state_.error_baseline, state_.error_baseline_text, decimals_, Today());
  text_b_->setPlainText(Q(BuildErrorReport(in)));
}

}  // namespace chengheng
