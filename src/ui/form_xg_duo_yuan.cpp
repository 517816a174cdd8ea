/*
 * Runs a multivariate correlation fit on the workspace table in a modal dialog and shows its R, S,
 * coefficients and a printed-style report. The constructor builds the table once from the
 * workspace, lays out one group of controls per column (select box, Y box, name, transform and
 * pretreatment lists, coefficient box) and applies the defaults. Any change to a column's settings
 * clears the shown results, so figures on screen always belong to the current choices. RunAnalysis
 * checks the choices, runs the fit on a worker thread through run_, and receives stage and
 * coefficient reports posted back to the interface thread. A close or Escape stops the run and
 * puts the changed widgets back as they were.
 */
#include "ui/form_xg_duo_yuan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>
#include <memory>
#include <vector>

#include "data/clock.h"
#include "fitting/transform_catalogue.h"
#include "numeric/number_text.h"
#include "numeric/numeric_helpers.h"
#include "reports/multivariate_report.h"
#include "reports/regression_messages.h"
#include "reports/report_common.h"
#include "ui/platform/background_run.h"
#include "ui/form_ni_he_xiang_qing.h"
#include "ui/platform/clickable_label.h"
#include "picture/twips.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kGreen(0x80, 0xE0, 0x80);
// Eight ideographic spaces (U+3000) fill the results label while no result is shown, keeping its
// clickable area in place.
const QString kEightSpaces = QString(8, QChar(0x3000));

// Group i of the grid of five per row.
double GroupX(int i) { return 150 + ((i - 1) % 5) * 2940; }
// Positions are in twips, five groups to a row, 2940 apart across and 1800 down; for example group
// 7 sits at x = 150 + 1*2940 = 3090 and y = 1020 + 1*1800 = 2820, and group 25 at 11910, 8220.
double GroupY(int i) { return 1020 + ((i - 1) / 5) * 1800; }

}  // namespace

FormXgDuoYuan::FormXgDuoYuan(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), table_(PrepareMultivariateData(state.workspace)) {
  setObjectName(QStringLiteral("FormXgDuoYuan"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 15000, 10800);
  BuildControls();
  // Filling the transform lists and applying the defaults fire currentIndexChanged; with
  // checks_enabled_ false, OnTransformChoice only shows formulas and runs no domain check or
  // warning during setup.
  checks_enabled_ = false;
  // Kept before any result or notice replaces the line, so ShowInstruction(false) can put the
  // instructions back.
  saved_instruction_ = label_read_->text();
  for (int i = 1; i <= kColumns; ++i) {
    QComboBox* fx = combo_fx_[static_cast<std::size_t>(i)];
    for (const TransformEntry& e : TransformCatalogue()) fx->addItem(Q(e.TransformName));
  }
  label02_->setText(QString::number(table_.TableRows));
  label04_->setText(QString::number(table_.TableColumns));
  // ApplyDefaults recounts this at once through RecountSelected; until then it assumes every
  // column but Y is a regressor.
  selected_count_ = table_.TableColumns - 1;
  ApplyDefaults();
  checks_enabled_ = true;
}

void FormXgDuoYuan::BuildControls() {
  auto* name = MakeLabel(this, "LabelName", QStringLiteral("对选定数据进行多元相关分析"), 150, 120, 6000, 500);
  name->setFont(SongFont(18, true));
  MakeLabel(this, "Label01", QStringLiteral("数据行数："), 6300, 200, 1200, 360);
  label02_ = MakeLabel(this, "Label02", QString(), 7500, 200, 700, 360);
  MakeLabel(this, "Label03", QStringLiteral("自变量数："), 8300, 200, 1200, 360);
  label04_ = MakeLabel(this, "Label04", QString(), 9500, 200, 600, 360);
  const QString wcx_tip = QStringLiteral("误差分析及回归分析的误差基线");
  MakeLabel(this, "LabWuCha", QStringLiteral("误差线"), 10150, 200, 800, 360)->setToolTip(wcx_tip);
  combo_wcx_ = MakeCombo(this, "ComboWCX", 10950, 170, 1300, 380);
  for (const std::string& e : ErrorBaselineEntries()) combo_wcx_->addItem(Q(e));
  // No baseline is selected at first; the handler ignores index -1, so the shared state changes
  // only when a baseline is actually chosen.
  combo_wcx_->setCurrentIndex(-1);
  combo_wcx_->setToolTip(wcx_tip);
  connect(combo_wcx_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) state_.SetErrorBaseline(S(combo_wcx_->currentText()));
  });
  auto* wei = MakeCombo(this, "ComboWei", 12400, 170, 1200, 380);
  wei->addItems({"原始位数", "全部取整", "1 位小数", "2 位小数", "3 位小数", "6 位小数", "9 位小数"});
  wei->setCurrentIndex(0);
  // The decimal-places list is shown fixed at its first entry and cannot be changed.
  wei->setEnabled(false);
  auto* defaults = MakeButton(this, "dcButMoRen", QStringLiteral("恢复默认参数"), 13000, 600, 1850, 380);
  connect(defaults, &QPushButton::clicked, this, &FormXgDuoYuan::ApplyDefaults);
  label_read_ = MakeLabel(this, "LabelRead",
                          QStringLiteral("操作步骤：先选择哪列数据作为 Y 值（等号左侧的数据列），再分别设置各列的函数类型等，"
                                         "最后点击按钮计算综合相关系数及标准偏差。"),
                          150, 600, 12700, 380);

  for (int i = 1; i <= kColumns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // Titles are zero-padded to two digits: column 3 is "X 03".
    auto* frame = new QGroupBox(QStringLiteral("X %1").arg(i, 2, 10, QChar('0')), this);
    frame->setObjectName(QStringLiteral("FrameXg_%1").arg(i));
    PlaceTwips(frame, GroupX(i), GroupY(i), 2880, 1740);
    frame_xg_[k] = frame;
    check_cs_[k] = MakeCheck(frame, QStringLiteral("CheckCS_%1").arg(i).toLatin1().constData(), QStringLiteral("选用"),
                             60, 240, 1260, 360);
    check_yx_[k] = MakeCheck(frame, QStringLiteral("CheckYX_%1").arg(i).toLatin1().constData(), QStringLiteral("---"),
                             1400, 240, 1400, 360);
    SetTextColor(check_yx_[k], kGrey);
    text_name_[k] = MakeLineEdit(frame, QStringLiteral("TextName_%1").arg(i), 60, 620, 2760, 360);
    text_name_[k]->setMaxLength(12);
    // Each list as wide as its longest entry needs: "倒开平方函数", "取正整数".
    combo_fx_[k] = MakeCombo(frame, QStringLiteral("ComboFx_%1").arg(i).toLatin1().constData(), 60, 1000, 1560, 360);
    combo_cs_[k] = MakeCombo(frame, QStringLiteral("ComboCS_%1").arg(i).toLatin1().constData(), 1650, 1000, 1170, 360);
    for (int p = 0; p < PretreatmentCount; ++p) combo_cs_[k]->addItem(Q(PretreatmentName(p)));
    MakeLabel(frame, QStringLiteral("LabelCs_%1").arg(i).toLatin1().constData(), QStringLiteral("对应系数"), 60, 1380,
              870, 330);
    text_cs_[k] = MakeLineEdit(frame, QStringLiteral("TextCS_%1").arg(i), 930, 1360, 1890, 340);
    text_cs_[k]->setReadOnly(true);
    // The checkboxes react to clicked, a user action, so setChecked calls made by code do not
    // re-enter these handlers; ApplyDefaults calls OnCheckCs and OnCheckYx itself after setting
    // them.
    connect(check_cs_[k], &QCheckBox::clicked, this, [this, i] { OnCheckCs(i); });
    connect(check_yx_[k], &QCheckBox::clicked, this, [this, i] { OnCheckYx(i); });
    // A pretreatment change needs no domain check here; it only voids the current results.
    connect(combo_cs_[k], &QComboBox::currentIndexChanged, this, [this] { ClearResults(); });
    connect(combo_fx_[k], &QComboBox::currentIndexChanged, this, [this, i] { OnTransformChoice(i); });
  }

  // The last slot of the fifth row: the run button and the figures.
  const double x = GroupX(25), y = GroupY(25);
  // The run button and the R and S boxes occupy the 25th group slot, at 11910, 8220 twips.
  auto* run = MakeButton(this, "dcButFenXi", QStringLiteral("执行相关性分析"), x, y + 60, 2880, 420);
  SetBackground(run, kGreen);
  connect(run, &QPushButton::clicked, this, &FormXgDuoYuan::RunAnalysis);
  label_rr_ = new ClickableLabel(QStringLiteral("R="), this);
  label_rr_->setObjectName(QStringLiteral("LabelRR"));
  PlaceTwips(label_rr_, x, y + 600, 400, 360);
  text_rr_ = MakeLineEdit(this, QStringLiteral("TextRR"), x + 400, y + 580, 2480, 380);
  label_qq_ = new ClickableLabel(QStringLiteral("S="), this);
  label_qq_->setObjectName(QStringLiteral("LabelQQ"));
  PlaceTwips(label_qq_, x, y + 1020, 400, 360);
  text_qq_ = MakeLineEdit(this, QStringLiteral("TextQQ"), x + 400, y + 1000, 2480, 380);
  label_xg_show_ = new ClickableLabel(QStringLiteral("相关性分析的成果"), this);
  label_xg_show_->setObjectName(QStringLiteral("LabelXgShow"));
  PlaceTwips(label_xg_show_, x, y + 1420, 2880, 360);
  for (QLineEdit* e : {text_rr_, text_qq_}) {
    e->setReadOnly(true);
    // Double-clicks on these read-only boxes reach eventFilter, which opens the report panel.
    e->installEventFilter(this);
  }
  for (ClickableLabel* l : {label_rr_, label_qq_, label_xg_show_}) {
    connect(l, &ClickableLabel::clicked, this, &FormXgDuoYuan::ShowReportPanel);
  }

  // The fitting-details entry is offered only once a run has succeeded and stored its model in
  // details_model_ and details_y_.
  MakeMoreAnalysisEntry(this, 13700, 180,
                        {{QStringLiteral("拟合详情"), [this] { return details_ready_; },
                          [this] { ShowMultivariateDetails(this, table_, details_y_, details_model_); }}},
                        {label_rr_, label_qq_, label_xg_show_});

  frame_read_ = new QGroupBox(QStringLiteral(" 分析成果 "), this);
  frame_read_->setObjectName(QStringLiteral("FrameRead"));
  // The report panel covers the column grid from the first row down and stays hidden until a run
  // or a click shows it.
  PlaceTwips(frame_read_, 150, 1020, 11700, 9000);
  SetBackground(frame_read_, ColorFromBgr(12640511));
  text_read_ = new QPlainTextEdit(frame_read_);
  text_read_->setObjectName(QStringLiteral("TextRead"));
  text_read_->setReadOnly(true);
  text_read_->setFont(ReportFont(13));
  text_read_->setLineWrapMode(QPlainTextEdit::NoWrap);
  PlaceTwips(text_read_, 120, 330, 11460, 7950);
  auto* print = MakeButton(frame_read_, "dcButPrint", QStringLiteral("打印--相关分析报告"), 360, 8400, 2800, 435);
  print->setEnabled(false);
  label_miao_ = MakeLabel(frame_read_, "LabelMiao", QString(), 3360, 8440, 4800, 400);
  label_miao_->setFont(SongFont(14.25, true));
  label_miao_->setAlignment(Qt::AlignCenter);
  auto* hide = MakeButton(frame_read_, "dcButYinCang", QStringLiteral("关闭--相关分析报告"), 8400, 8400, 2800, 435);
  // Closing the panel only hides it; the report text stays and a click on R, S or the results
  // label shows it again.
  connect(hide, &QPushButton::clicked, frame_read_, &QWidget::hide);
  frame_read_->hide();
}

bool FormXgDuoYuan::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the double-click so the line edit does not also act on it.
  if ((watched == text_rr_ || watched == text_qq_) && event->type() == QEvent::MouseButtonDblClick) {
    ShowReportPanel();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void FormXgDuoYuan::ShowReportPanel() {
  // The panel opens only when the text holds more than 123 characters; after ClearResults it is
  // empty and the click does nothing.
  if (text_read_->toPlainText().size() > 123) {
    frame_read_->show();
    frame_read_->raise();
  }
}

void FormXgDuoYuan::ShowInstruction(bool mended) {
  // A mended fit says so above the coefficient boxes, the full notice as its
  // tooltip; otherwise the line holds the instructions.
  label_read_->setText(mended ? Q(std::string(kShortRecomputedNotice)) : saved_instruction_);
  label_read_->setToolTip(mended ? Q(std::string(kFitRecomputedNotice)) : QString());
  // The palette is reset first so a red notice from an earlier fit does not leave the instructions
  // red.
  label_read_->setPalette(QPalette());
  if (mended) SetTextColor(label_read_, Qt::red);
  // RunAnalysis saves this flag before a run so a stopped run can restore the same line.
  notice_shown_ = mended;
}

// Called on every settings change; it also withdraws the fitting details, since they described the
// previous choices.
void FormXgDuoYuan::ClearResults() {
  details_ready_ = false;
  text_rr_->clear();
  text_qq_->clear();
  label_xg_show_->setText(kEightSpaces);
  ShowInstruction(false);
  text_read_->clear();
  label_miao_->clear();
  frame_read_->hide();
}

// Order matters: Y marks are cleared first, the first ten columns are then selected, and only then
// column 1 is made Y, which forces its select box on. With a four-column table, groups 1 to 4
// show, column 1 is Y and three regressors are counted.
void FormXgDuoYuan::ApplyDefaults() {
  ClearResults();
  for (int i = 1; i <= kColumns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    combo_fx_[k]->setCurrentIndex(0);
    combo_cs_[k]->setCurrentIndex(0);
    check_yx_[k]->setChecked(false);
    OnCheckYx(i);
    text_cs_[k]->clear();
  }
  for (int i = 1; i <= kColumns; ++i) {
    check_cs_[static_cast<std::size_t>(i)]->setChecked(i <= 10);
    OnCheckCs(i);
  }
  check_yx_[1]->setChecked(true);
  OnCheckYx(1);
  for (int i = 1; i <= kColumns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const bool present = i <= table_.TableColumns;
    text_name_[k]->setText(present ? Q(table_.TableNames[k]) : QString());
    frame_xg_[k]->setVisible(present);
  }
  for (int i = 1; i <= kColumns; ++i) text_cs_[static_cast<std::size_t>(i)]->clear();
}

// Counts selected columns other than Y, up to the table's column count only; this is the regressor
// count shown and the one RunAnalysis compares against 8.
void FormXgDuoYuan::RecountSelected() {
  selected_count_ = 0;
  for (int i = 1; i <= table_.TableColumns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (check_cs_[k]->isChecked() && !check_yx_[k]->isChecked()) ++selected_count_;
  }
  label04_->setText(QString::number(selected_count_));
}

void FormXgDuoYuan::OnCheckCs(int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  ClearResults();
  // A column marked Y cannot be deselected: unchecking its select box checks it again.
  if (!check_cs_[k]->isChecked() && check_yx_[k]->isChecked()) check_cs_[k]->setChecked(true);
  if (check_cs_[k]->isChecked()) {
    check_cs_[k]->setText(QStringLiteral("选用"));
    SetTextColor(check_cs_[k], kRed);
  } else {
    check_cs_[k]->setText(QStringLiteral("----"));
    SetTextColor(check_cs_[k], kBlack);
  }
  RecountSelected();
}

void FormXgDuoYuan::OnCheckYx(int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  ClearResults();
  // Only one column can be Y: marking one unmarks every other group's Y box and forces its own
  // select box on.
  if (check_yx_[k]->isChecked()) {
    check_yx_[k]->setText(QStringLiteral(" Y = "));
    SetTextColor(check_yx_[k], kRed);
    check_cs_[k]->setChecked(true);
    check_cs_[k]->setText(QStringLiteral("选用"));
    SetTextColor(check_cs_[k], kRed);
    for (int other = 1; other <= kColumns; ++other) {
      if (other == i) continue;
      QCheckBox* yx = check_yx_[static_cast<std::size_t>(other)];
      yx->setChecked(false);
      yx->setText(QStringLiteral("---"));
      SetTextColor(yx, kGrey);
    }
  } else {
    check_yx_[k]->setText(QStringLiteral("---"));
    SetTextColor(check_yx_[k], kGrey);
  }
  RecountSelected();
}

void FormXgDuoYuan::OnTransformChoice(int i) {
  const std::size_t k = static_cast<std::size_t>(i);
  ClearResults();
  // An index of -1 (empty list) is treated as transform 0.
  const int t = std::max(combo_fx_[k]->currentIndex(), 0);
  text_cs_[k]->setText(Q(Transform(t).TransformFormula));
  // No domain check during setup, for groups beyond the table's columns, or for transform 0.
  if (!checks_enabled_ || i > table_.TableColumns || t == 0) return;
  const int p = std::max(combo_cs_[k]->currentIndex(), 0);
  // Tests column i's values over every table row under transform t after pretreatment p.
  const DomainCheckResult r = CheckTransformDomain(table_.TableValues, i, table_.TableRows, t, p);
  if (r.Failure == DomainFailure::None) return;
  const TitledMessage m = TransformDomainMessage(i, r, t);
  ShowMessage(this, Q(m.text), Q(m.title), QMessageBox::Warning);
  // Resetting to transform 0 re-enters this method, which then shows that formula and returns
  // before checking.
  combo_fx_[k]->setCurrentIndex(0);
}

// Covers every group, including ones beyond the table's columns; the Y column reports selected
// because its select box is forced on.
ColumnChoices FormXgDuoYuan::Choices() const {
  ColumnChoices c{};
  for (int i = 1; i <= kColumns; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    c[k].selected = check_cs_[k]->isChecked();
    c[k].transform = std::max(combo_fx_[k]->currentIndex(), 0);
    c[k].pretreatment = std::max(combo_cs_[k]->currentIndex(), 0);
  }
  return c;
}

void FormXgDuoYuan::keyPressEvent(QKeyEvent* event) {
  // Escape first stops a running fit; only when nothing was stopped does the dialog handle the key
  // as usual.
  if (!run_.StopOnEscape(event)) QDialog::keyPressEvent(event);
}

void FormXgDuoYuan::done(int result) {
  // Any running fit is stopped before the dialog closes.
  run_.Stop();
  QDialog::done(result);
}

void FormXgDuoYuan::ShowProgress() {
  // The marker grows by three characters per call: 3, 6, ..., 123, then 126 (123 is still below
  // 124), and the next call restarts it at 3.
  if (progress_text_.size() < 124) {
    progress_text_ += QStringLiteral("*@#");
  } else {
    progress_text_ = QStringLiteral("*@#");
  }
  label_read_->setText(progress_text_);
  text_read_->setPlainText(progress_text_);
  // Repaints at once, because these calls arrive while a run is in progress.
  label_read_->repaint();
  text_read_->repaint();
}

void FormXgDuoYuan::EndFailed(double start_days, bool started) {
  label_xg_show_->setText(kEightSpaces);
  for (int i = 1; i <= table_.TableColumns; ++i) text_cs_[static_cast<std::size_t>(i)]->clear();
  // A failure before the fit started shows zero elapsed time rather than time since an unset
  // start.
  label_miao_->setText(Q(ElapsedTimeText(started ? NowInDays() - start_days : 0)));
}

void FormXgDuoYuan::RunAnalysis() {
  // A second click while a fit is running is ignored.
  if (run_.Running()) return;
  // What the run changes, put back when a close or Escape stops it.
  std::vector<QWidget*> changed = {text_rr_, text_qq_, label_xg_show_, label_read_, text_read_, label_miao_, frame_read_};
  for (int i = 1; i <= table_.TableColumns; ++i) changed.push_back(text_cs_[static_cast<std::size_t>(i)]);
  const WidgetSnapshot before(changed);
  const bool notice_before = notice_shown_;
  auto busy = std::make_unique<BusyCursor>();
  ClearResults();
  frame_read_->show();
  frame_read_->raise();
  progress_text_.clear();
  label_miao_->setText(QStringLiteral("00000"));
  RecountSelected();
  // The busy cursor is dropped before the message box so the user sees a normal cursor while
  // answering.
  auto fail = [&](const QString& message, double start, bool started) {
    busy.reset();
    ShowMessage(this, message);
    EndFailed(start, started);
  };
  int y = 0;
  // The first column marked Y is taken; y stays 0 when none is marked.
  for (int i = 1; i <= table_.TableColumns && y == 0; ++i) {
    if (check_yx_[static_cast<std::size_t>(i)]->isChecked()) y = i;
  }
  const ColumnChoices choices = Choices();
  int domain_column = 0;
  DomainCheckResult domain;
  // Checks the choices before any thread starts; a domain failure also reports which column
  // failed.
  const MultivariateOutcome check = CheckMultivariateRun(table_, y, choices, domain_column, domain);
  if (check == MultivariateOutcome::kDomain) {
    busy.reset();
    const TitledMessage m = RunDomainMessage(domain_column, domain, 0);
    ShowMessage(this, Q(m.text), Q(m.title));
    return EndFailed(0, false);
  }
  if (check != MultivariateOutcome::kSolved) return fail(Q(MultivariateMessage(check)), 0, false);
  ShowProgress();
  // Eight or more regressors need confirmation; declining hides the panel and runs nothing.
  if (selected_count_ >= 8) {
    busy.reset();
    if (!AskYesNo(this, QString::fromUtf8(kMultivariateLongWarning))) {
      frame_read_->hide();
      return;
    }
    busy = std::make_unique<BusyCursor>();
  }
  // Timing starts after the question, so time spent answering it is not counted.
  const double start = NowInDays();
  for (int i = 1; i <= table_.TableColumns; ++i) text_cs_[static_cast<std::size_t>(i)]->clear();

  const std::vector<int> columns = RegressorColumns(table_, y, choices);
  // The fit runs on a worker thread; what it reports is shown on this one.
  MultivariateCallbacks callbacks;
  // Both callbacks are invoked on the worker thread and only post work to run_, so widgets are
  // touched on the interface thread alone.
  callbacks.stage = [this](FitStage s) {
    if (s != FitStage::kCoefficient) run_.Post([this] { ShowProgress(); });
  };
  // Coefficient 0 is written into the Y column's box; any other index j is looked up in columns to
  // find its group.
  callbacks.coefficient = [&](int j, double value) {
    const int column = j == 0 ? y : columns[static_cast<std::size_t>(j)];
    run_.Post([this, column, text = Q(CoefficientBoxText(j, value))] {
      text_cs_[static_cast<std::size_t>(column)]->setText(text);
      ShowProgress();
    });
  };
  ShowProgress();
  MultivariateRun run;
  // The baseline is read once here; the combo is locked below, so it cannot change mid-run.
  const double k = state_.error_baseline;
  // The defaults and run buttons are found by the object names given in BuildControls.
  std::vector<QWidget*> settings = {combo_wcx_, findChild<QPushButton*>(QStringLiteral("dcButMoRen")),
                                    findChild<QPushButton*>(QStringLiteral("dcButFenXi"))};
  for (int i = 1; i <= table_.TableColumns; ++i) {
    const auto c = static_cast<std::size_t>(i);
    settings.insert(settings.end(), {check_cs_[c], check_yx_[c], combo_fx_[c], combo_cs_[c], text_name_[c]});
  }
  const ControlsLock lock(settings);  // the settings cannot change while the fit runs
  const RunToolTip tip(this);
  // Run returns false when the fit was stopped by a close or Escape; the snapshot and the earlier
  // notice are then put back and nothing is reported.
  if (!run_.Run([&](const BackgroundRun::StopTest& stop) {
        try {
          run = RunMultivariateAnalysis(table_, y, choices, k, callbacks, stop);
        } catch (const std::exception&) {
          // Any standard exception from the fit, such as exhausted memory, is reported as a fit
          // fault.
          run.outcome = MultivariateOutcome::kFitFault;  // out of memory
        }
      })) {
    before.Restore();
    ShowInstruction(notice_before);
    return;
  }
  if (run.outcome != MultivariateOutcome::kSolved) return fail(Q(MultivariateMessage(run.outcome)), start, true);
  const MultivariateFitResult& fit = run.fit;
  const MultivariateModel& model = run.model;
  text_rr_->setText(Q(GeneralText(fit.R)));
  text_qq_->setText(Q(GeneralText(fit.S)));
  label_miao_->setText(Q(ElapsedTimeText(NowInDays() - start)));
  ShowProgress();

  // The report uses the current baseline text and today's date.
  const MultivariateReportInput in =
      MultivariateReportInputFor(table_, y, choices, model, fit, state_.error_baseline_text, Today());
  text_read_->setPlainText(Q(BuildMultivariateReport(in)));
  // A mended fit replaces the instruction line with the red recomputed notice.
  ShowInstruction(fit.mended);
  label_xg_show_->setText(QStringLiteral("显示相关分析结果"));
  // Stored only after success; the fitting-details entry reads these together with table_.
  details_model_ = model;
  details_y_ = y;
  details_ready_ = true;
}

}  // namespace chengheng
