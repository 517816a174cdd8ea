/*
 * Sets up and runs a combination regression Y = A + B*U + C*V + D*W. Y is one transformed column,
 * and U, V and W each combine three transformed columns with two operators. Ten term rows, each a
 * transform combo and a column combo, and six operator combos feed Term, OperatorItem and Setup.
 * Any change to them rebuilds that group's formula text, and a term change also clears the last
 * fit. The group check boxes decide how many of U, V and W the fit uses and which parameter rows
 * show. Load must follow BuildControls, and is_loaded_ keeps the combos' own signals from
 * rebuilding texts while Load refills them.
 */
#include "ui/form_xg_hun_yuan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "fitting/transform_catalogue.h"
#include "numeric/number_text.h"
#include "numeric/numeric_helpers.h"
#include "reports/regression_messages.h"
#include "reports/report_common.h"
#include "picture/twips.h"
#include "ui/form_ni_he_xiang_qing.h"
#include "ui/platform/control_table.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kGrey(128, 128, 128);
// Item 0, three blanks, means no operator. OperatorItem returns indices into this list, so 1 to 4
// are *, /, + and -, and that numbering is what Setup passes on as op1 and op2.
const char* const kOperatorItems[] = {"   ", " * ", " / ", " + ", " - "};
// Indexed by the group number from GroupOfTerm, so index 0 names Y.
const char* const kGroupLetters[] = {"Y", "U", "V", "W"};

// The terms of each group: Y has term 0, U terms 1..3, V 4..6, W 7..9; the
// operators of U are 0 and 1, of V 2 and 3, of W 4 and 5.
int GroupOfTerm(int j) { return j == 0 ? 0 : (j - 1) / 3 + 1; }

// Put back into text_read_ whenever the recomputation notice is taken away.
QString HintText() { return QStringLiteral("操作提示：\r\n当鼠标停留在某按钮或标签上时，会浮现提示信息。\r\n"); }

// Makes a read-only text box with no scroll bars, placed in twips; it serves for the model line,
// the group formulas and the notes.
QPlainTextEdit* MakeTextBox(QWidget* parent, const char* name, const QString& text, double x, double y, double w,
                            double h) {
  auto* t = new QPlainTextEdit(text, parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setReadOnly(true);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PlaceTwips(t, x, y, w, h);
  return t;
}

}  // namespace

// BuildControls must run first, since Load fills the combos it creates and relies on the signals
// it connects.
FormXgHunYuan::FormXgHunYuan(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName(QStringLiteral("FormXgHunYuan"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 13185, 8490);
  BuildControls();
  Load();
}

void FormXgHunYuan::BuildControls() {
  auto* name = MakeLabel(this, "LabelName", QStringLiteral("组合相关性分析"), 360, 120, 4000, 500);
  name->setFont(SongFont(18, true));

  // Y is always in the model, so its box stays checked and cannot be changed.
  check_cs_[0] = MakeCheck(this, "CheckCs_0", QStringLiteral("函数"), 360, 720, 1000, 360);
  check_cs_[0]->setChecked(true);
  check_cs_[0]->setEnabled(false);
  text_a0_ = MakeTextBox(this, "TextA0", QStringLiteral("Y = A + B * U + C * V + D * W"), 1440, 720, 4695, 420);

  // Top of each group box. Each of U, V and W puts its check box and note 360 twips above its box,
  // and Y's box is shorter because it holds one term and no operators.
  const double frame_y[] = {1080, 2280, 4440, 6600};
  const char* const check_captions[] = {nullptr, "第一变量组 U", "第二变量组 V", "第三变量组 W"};
  std::array<QGroupBox*, 4> frames{};
  for (int g = 0; g < 4; ++g) {
    auto* frame = new QGroupBox(QString::number(g), this);
    frame->setObjectName(QStringLiteral("FrameHY_%1").arg(g));
    PlaceTwips(frame, 360, frame_y[g], 5775, g == 0 ? 735 : 1695);
    frames[static_cast<std::size_t>(g)] = frame;
    if (g == 0) continue;
    const QByteArray check_name = QStringLiteral("CheckCs_%1").arg(g).toLatin1();
    check_cs_[static_cast<std::size_t>(g)] =
        MakeCheck(this, check_name.constData(), QString::fromUtf8(check_captions[g]), 360, frame_y[g] - 360, 2300, 360);
    check_cs_[static_cast<std::size_t>(g)]->setChecked(true);
    const QByteArray label_name = QStringLiteral("LabelA%1").arg(g).toLatin1();
    auto* note = MakeLabel(this, label_name.constData(), QStringLiteral("运算符自上而下顺序计算"), 2760, frame_y[g] - 360,
                           3300, 360);
    SetTextColor(note, kGrey);
  }
  // U cannot be switched off, so the fit always has the B*U term and Setup's term_count is never
  // below 1.
  check_cs_[1]->setEnabled(false);

  const std::vector<std::string>& entries = ErrorBaselineEntries();
  for (int j = 0; j <= 9; ++j) {
    const int g = GroupOfTerm(j);
    const int slot = j == 0 ? 0 : (j - 1) % 3;  // term 1, 2 or 3 of its group
    QGroupBox* frame = frames[static_cast<std::size_t>(g)];
    // Worked example: term 5 is in group 2 (V) with slot (5-1)%3 = 1, so its combos sit at y = 240
    // + 480 = 720. Slots 1 and 2 start at x 1320, leaving room on the left for that row's operator
    // combo.
    const double y = 240 + slot * 480;
    const QByteArray fx = QStringLiteral("ComboFx_%1").arg(j).toLatin1();
    const QByteArray xz = QStringLiteral("ComboXZ_%1").arg(j).toLatin1();
    auto* t = MakeCombo(frame, fx.constData(), slot == 0 ? 120 : 1320, y, slot == 0 ? 1800 : 1800, 380);
    auto* c = MakeCombo(frame, xz.constData(), slot == 0 ? 2040 : 3240, y, slot == 0 ? 2400 : 2400, 380);
    t->setToolTip(QStringLiteral("选择该项对应的[函数类型]"));
    c->setToolTip(j == 0 ? QStringLiteral("设定 Z 函数对应的数据列") : QStringLiteral("设定变量对应的数据列"));
    combo_fx_[static_cast<std::size_t>(j)] = t;
    combo_xz_[static_cast<std::size_t>(j)] = c;
  }
  // Operator k belongs to group k/2+1 and stands in the row of slot k%2+1. For example, k = 3 goes
  // in V's box at y = 720 + 480 = 1200, before V's third term.
  for (int k = 0; k <= 5; ++k) {
    QGroupBox* frame = frames[static_cast<std::size_t>(k / 2 + 1)];
    const QByteArray n = QStringLiteral("ComboFuHao_%1").arg(k).toLatin1();
    auto* op = MakeCombo(frame, n.constData(), 120, 720 + (k % 2) * 480, 1095, 380);
    // Editable, so the placeholder 符号 can show and any text can be typed; typed text that matches
    // no item makes OperatorItem return -1.
    op->setEditable(true);
    for (const char* item : kOperatorItems) op->addItem(QString::fromLatin1(item));
    op->setEditText(QStringLiteral("符号"));
    op->setToolTip(QStringLiteral("运算符自上而下顺序计算"));
    combo_fu_hao_[static_cast<std::size_t>(k)] = op;
  }

  // Parameter rows A to D. Index k is shared by label_cs_, comm_min_, text_cs_ and comm_max_, and
  // OnUseOfGroups shows or hides rows 2 and 3 (C and D).
  const char* const letters[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    const double y = 240 + i * 480;
    const std::size_t k = static_cast<std::size_t>(i);
    label_cs_[k] = MakeLabel(this, QStringLiteral("LabelCS_%1").arg(i).toLatin1().constData(),
                             QString::fromLatin1(letters[i]), 6360, y + 30, 330, 360);
    comm_min_[k] = MakeButton(this, QStringLiteral("CommMin_%1").arg(i).toLatin1().constData(), QStringLiteral("《"),
                              6720, y, 360, 380);
    text_cs_[k] = MakeLineEdit(this, QStringLiteral("TextCS_%1").arg(i), 7095, y, 2940, 380);
    text_cs_[k]->setReadOnly(true);
    text_cs_[k]->setToolTip(QStringLiteral("参数 %1").arg(QLatin1String(letters[i])));
    comm_max_[k] = MakeButton(this, QStringLiteral("CommMax_%1").arg(i).toLatin1().constData(), QStringLiteral("》"),
                              10080, y, 360, 380);
    comm_min_[k]->setEnabled(false);
    comm_max_[k]->setEnabled(false);
  }

  const QString wcx_tip = QStringLiteral("误差分析及回归分析的误差基线");
  MakeLabel(this, "LabWuCha", QStringLiteral("误差线"), 10560, 180, 900, 360)->setToolTip(wcx_tip);
  combo_wcx_ = MakeCombo(this, "ComboWCX", 11520, 150, 1500, 380);
  for (const std::string& e : entries) combo_wcx_->addItem(Q(e));
  combo_wcx_->setToolTip(wcx_tip);
  auto* znh = MakeCheck(this, "CheckZnh", QStringLiteral("参数全智能化分析"), 10560, 600, 2500, 360);
  znh->setToolTip(QStringLiteral("能否手动调节参数"));
  znh->setEnabled(false);
  // Starts with the hint. RunCombination swaps in the recomputation notice when a fit was mended,
  // and ClearFitDisplay swaps the hint back.
  text_read_ = MakeTextBox(this, "TextRead", HintText(), 10560, 960, 2520, 1260);

  const double b_y[] = {2280, 2880, 3720, 4560};
  const double b_h[] = {540, 780, 780, 780};
  const char* const b_text[] = {"Y = X01\r\n", "U = X01\r\n", "V = X01\r\n", "W = X01\r\n"};
  // One formula box per group, indexed like kGroupLetters; RebuildGroupText replaces the starting
  // text.
  for (int g = 0; g < 4; ++g) {
    text_b_[static_cast<std::size_t>(g)] =
        MakeTextBox(this, QStringLiteral("TextB%1").arg(g).toLatin1().constData(), QString::fromUtf8(b_text[g]), 6360,
                    b_y[g], 6735, b_h[g]);
  }
  MakeTextBox(this, "TextRead2",
              QStringLiteral("该模块一般可用于对已知函数进行拟合验算，也可对\r\n未知类似函数进行试探性拟合分析，请灵活运用。\r\n"),
              6360, 5400, 6735, 720);
  auto* run = MakeButton(this, "dcButFenXi", QStringLiteral("执 行 数 据 分 析"), 6360, 6240, 6525, 435);
  connect(run, &QPushButton::clicked, this, &FormXgHunYuan::RunCombination);

  MakeLabel(this, "Label2", QStringLiteral("拟合相关系数 R ="), 6360, 6990, 2000, 360);
  MakeLabel(this, "Label4", QStringLiteral("拟合标准差 S ="), 6360, 7470, 2000, 360);
  label6_ = MakeLabel(this, "Label6", QString(), 6360, 7950, 2000, 360);
  // The details entry is offered only while details_ready_ holds, that is after a solved fit and
  // before any clearing, and it shows the stored result details_.
  MakeMoreAnalysisEntry(this, 4500, 270,
                        {{QStringLiteral("拟合详情"), [this] { return details_ready_; },
                          [this] { ShowCombinationDetails(this, details_); }}},
                        {Control<QLabel>(this, "Label2"), Control<QLabel>(this, "Label4"), label6_});
  const char* const c_names[] = {"TextC1", "TextC2", "TextC3"};
  const char* const c_tips[] = {"相关系数大于0.8时为高度相关", "拟合后的标准误差，此值越小越好",
                                "拟合后的分布概率，此值越接近100%越好"};
  std::array<QLineEdit*, 3> c{};
  // The R, S and T fields, each 480 twips below the last, level with the labels Label2, Label4 and
  // Label6.
  for (int i = 0; i < 3; ++i) {
    c[static_cast<std::size_t>(i)] = MakeLineEdit(this, QString::fromLatin1(c_names[i]), 8400, 6960 + i * 480, 4695, 400);
    c[static_cast<std::size_t>(i)]->setReadOnly(true);
    c[static_cast<std::size_t>(i)]->setToolTip(QString::fromUtf8(c_tips[i]));
  }
  text_c1_ = c[0];
  text_c2_ = c[1];
  text_c3_ = c[2];

  // Both combos of a term lead to OnTermChoice, which clears the fit, rebuilds the group text and
  // checks the transform's domain.
  for (int j = 0; j <= 9; ++j) {
    connect(combo_fx_[static_cast<std::size_t>(j)], &QComboBox::currentIndexChanged, this, [this, j] { OnTermChoice(j); });
    connect(combo_xz_[static_cast<std::size_t>(j)], &QComboBox::currentIndexChanged, this, [this, j] { OnTermChoice(j); });
  }
  for (int k = 0; k <= 5; ++k) {
    // Text changes are watched rather than index changes, because an editable combo's text can
    // change without its index. is_loaded_ skips rebuilds while Load resets the operators.
    connect(combo_fu_hao_[static_cast<std::size_t>(k)], &QComboBox::currentTextChanged, this, [this, k] {
      if (is_loaded_) RebuildGroupText(k / 2 + 1);
    });
  }
  for (int g = 1; g <= 3; ++g) {
    connect(check_cs_[static_cast<std::size_t>(g)], &QCheckBox::toggled, this, &FormXgHunYuan::OnUseOfGroups);
  }
  // Load sets the index to -1, which also emits this signal; the guard keeps that from overwriting
  // the stored baseline.
  connect(combo_wcx_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    state_.SetErrorBaseline(S(combo_wcx_->currentText()));
    label6_->setText(Q(state_.error_baseline_text) + QStringLiteral("拟合概率 T="));
  });
}

// Clears is_loaded_ while refilling. Adding the first item to an empty combo makes it current and
// emits currentIndexChanged, so OnTermChoice runs during Load, but it only clears the display, and
// item 0 skips its domain check.
void FormXgHunYuan::Load() {
  is_loaded_ = false;
  label6_->setText(Q(state_.error_baseline_text) + QStringLiteral("拟合概率 T="));
  // No baseline entry is selected, so state_'s baseline stays as it is and label6_ shows its text.
  combo_wcx_->setCurrentIndex(-1);
  for (QComboBox* op : combo_fu_hao_) op->setCurrentIndex(0);
  for (QComboBox* t : combo_fx_) {
    t->clear();
    for (const TransformEntry& e : TransformCatalogue()) t->addItem(Q(e.TransformName));
    t->setCurrentIndex(0);
  }
  const Workspace& ws = state_.workspace;
  for (QComboBox* c : combo_xz_) {
    c->clear();
    // Item i names column i + 1, as Term reads it. With no valid columns the combo stays empty,
    // its index is -1 and Term's column becomes 0.
    for (int col = 1; col <= ws.ValidColumnCount; ++col) {
      c->addItem(Q(ColumnListEntry(ws, col)));
    }
    c->setCurrentIndex(0);
  }
  is_loaded_ = true;
  // Set after is_loaded_ so the resulting signals rebuild the texts of V and W. The first term of
  // V takes column 2 and the first term of W takes column 3, when those columns exist.
  if (ws.ValidColumnCount > 1) combo_xz_[4]->setCurrentIndex(1);
  if (ws.ValidColumnCount > 2) combo_xz_[7]->setCurrentIndex(2);
}

// Called on every term change and group toggle, because the fit no longer matches the settings;
// the details entry is withdrawn, and the hint is rewritten only if the notice had replaced it.
void FormXgHunYuan::ClearFitDisplay() {
  details_ready_ = false;
  for (QLineEdit* t : text_cs_) t->clear();
  if (notice_shown_) text_read_->setPlainText(HintText());
  notice_shown_ = false;
  text_c1_->clear();
  text_c2_->clear();
  text_c3_->clear();
}

// A transform that fails the domain check on the term's column shows a warning and resets the
// transform to item 0. That reset fires this method again with t = 0, which returns before the
// check, so there is no loop.
void FormXgHunYuan::OnTermChoice(int j) {
  ClearFitDisplay();
  if (is_loaded_) RebuildGroupText(GroupOfTerm(j));
  QComboBox* fx = combo_fx_[static_cast<std::size_t>(j)];
  const int t = fx->currentIndex();
  const int column = combo_xz_[static_cast<std::size_t>(j)]->currentIndex() + 1;
  if (t <= 0 || column < 1) return;
  const DomainCheckResult r = CheckTransformDomain(state_.workspace.ValueMatrix, column, state_.workspace.RowCount, t, 0);
  if (r.Failure == DomainFailure::None) return;
  const TitledMessage m = TransformDomainMessage(column, r, t);
  ShowMessage(this, Q(m.text), Q(m.title), QMessageBox::Warning);
  fx->setCurrentIndex(0);
}

// Index of the current text among the items, or -1 if typed text matches none.
int FormXgHunYuan::OperatorItem(int k) const {
  QComboBox* op = combo_fu_hao_[static_cast<std::size_t>(k)];
  const int item = op->findText(op->currentText());
  return item >= 0 ? item : -1;
}

// The column is the combo index plus one; a transform combo with no selection counts as item 0.
CombinationTerm FormXgHunYuan::Term(int j) const {
  return CombinationTerm{combo_xz_[static_cast<std::size_t>(j)]->currentIndex() + 1,
                         std::max(combo_fx_[static_cast<std::size_t>(j)]->currentIndex(), 0)};
}

// For group g the terms run from (g-1)*3+1 and the operators are (g-1)*2 and the next one. For W
// (g = 3) that means terms 7, 8 and 9 and operators 4 and 5. Each operator goes with a flag
// telling whether it is something other than item 0.
void FormXgHunYuan::RebuildGroupText(int group) {
  std::string text;
  if (group == 0) {
    // Y has one term and no operators, so the other slots are empty.
    text = CombinationGroupText("Y", {CombinationTermText(Term(0)), "", ""}, "", false, "", false);
  } else {
    const int first = (group - 1) * 3 + 1;
    const int k1 = (group - 1) * 2;
    const int k2 = k1 + 1;
    text = CombinationGroupText(kGroupLetters[group],
                                {CombinationTermText(Term(first)), CombinationTermText(Term(first + 1)),
                                 CombinationTermText(Term(first + 2))},
                                S(combo_fu_hao_[static_cast<std::size_t>(k1)]->currentText()), OperatorItem(k1) != 0,
                                S(combo_fu_hao_[static_cast<std::size_t>(k2)]->currentText()), OperatorItem(k2) != 0);
  }
  text_b_[static_cast<std::size_t>(group)]->setPlainText(Q(text));
}

// W needs V. If V is off while W is on, W is unchecked and the method returns, because that toggle
// calls it again and finishes the update with consistent boxes. Checking W while V is off is
// undone the same way.
void FormXgHunYuan::OnUseOfGroups() {
  if (!check_cs_[2]->isChecked() && check_cs_[3]->isChecked()) {
    check_cs_[3]->setChecked(false);
    return;  // the toggle of W runs this again
  }
  const bool v = check_cs_[2]->isChecked();
  const bool w = check_cs_[3]->isChecked();
  QString model = QStringLiteral("Y = A + B * U ");
  if (v) model += QStringLiteral("+ C * V ");
  if (w) model += QStringLiteral("+ D * W ");
  for (int i = 2; i <= 3; ++i) {
    const bool shown = i == 2 ? v : w;
    const std::size_t k = static_cast<std::size_t>(i);
    label_cs_[k]->setVisible(shown);
    comm_min_[k]->setVisible(shown);
    text_cs_[k]->setVisible(shown);
    comm_max_[k]->setVisible(shown);
  }
  ClearFitDisplay();
  text_a0_->setPlainText(model);
}

// All three groups are always filled from the combos, and term_count tells the fit how many to
// use. W checked gives 3, otherwise V checked gives 2, otherwise 1; OnUseOfGroups keeps this
// consistent by letting W on only with V.
CombinationSetup FormXgHunYuan::Setup() const {
  CombinationSetup s;
  s.y = Term(0);
  for (int g = 0; g < 3; ++g) {
    CombinationGroup& group = s.groups[static_cast<std::size_t>(g)];
    for (int t = 0; t < 3; ++t) group.terms[static_cast<std::size_t>(t)] = Term(g * 3 + t + 1);
    group.op1 = OperatorItem(g * 2);
    group.op2 = OperatorItem(g * 2 + 1);
  }
  s.term_count = check_cs_[3]->isChecked() ? 3 : (check_cs_[2]->isChecked() ? 2 : 1);
  return s;
}

void FormXgHunYuan::RunCombination() {
  // Cleared first, so a run that fails leaves no details to show.
  details_ready_ = false;
  CombinationResult r;
  {
    // The busy cursor lives only in this block, so it is gone before any message box appears.
    BusyCursor busy;
    r = RunCombinationFit(state_.workspace, Setup(), state_.error_baseline);
  }
  const CombinationResultTexts t = FormatCombinationResult(r);
  // The constant A is written whenever it is known, even if the fit then fails.
  if (r.constant_known) text_cs_[0]->setText(Q(t.coefficients[0]));
  // A domain failure gets a message naming the offending column; any other unsolved outcome gets a
  // generic message.
  if (r.outcome == CombinationOutcome::kDomain) {
    const TitledMessage m = RunDomainMessage(r.domain_column, r.domain, 0);
    ShowMessage(this, Q(m.text), Q(m.title), QMessageBox::Warning);
    return;
  }
  if (r.outcome != CombinationOutcome::kSolved) {
    ShowMessage(this, Q(CombinationMessage(r.outcome)), kProgramTitle, QMessageBox::Warning);
    return;
  }
  // B, C and D are written even when their rows are hidden.
  for (std::size_t i = 1; i < 4; ++i) text_cs_[i]->setText(Q(t.coefficients[i]));
  text_c1_->setText(Q(t.R));
  text_c2_->setText(Q(t.S));
  text_c3_->setText(Q(t.T));
  details_ = r;
  details_ready_ = true;
  // Beside the parameters: the exact check replaced the prescribed figures.
  if (r.mended != notice_shown_) {
    // The text is switched only when the mended state changes, so the hint is not rewritten on
    // every run.
    text_read_->setPlainText(r.mended ? QString::fromUtf8(kFitRecomputedNotice.data(), kFitRecomputedNotice.size())
                                      : HintText());
    notice_shown_ = r.mended;
  }
}

}  // namespace chengheng
