#include "ui/form_xg_fen_xi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "graph/plot_scene.h"
#include "data/clock.h"
#include "fitting/function_catalogue.h"
#include "fitting/one_variable.h"
#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/numeric_helpers.h"
#include "numeric/to_number.h"
#include "reports/function_report.h"
#include "graph/graph_window_texts.h"
#include "reports/report_common.h"
#include "ui/platform/clickable_label.h"
#include "ui/platform/plot_canvas.h"
#include "ui/platform/twips.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kGreen(0x80, 0xE0, 0x80);
const QColor kBlueText(0, 0, 255);

void SetCaption(QCheckBox* box, const QString& caption, bool red) {
  box->setText(caption);
  SetTextColor(box, red ? kRed : kBlack);
}

void AddSeparator(QWidget* parent, double y) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  PlaceTwips(line, 12120, y, 2850, 30);
}

QString Step(const QString& text, bool up) { return Q(StepText(S(text), up)); }

}  // namespace

FormXgFenXi::FormXgFenXi(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), back_colour_(kCanvasBackColour) {
  setObjectName(QStringLiteral("FormXgFenXi"));
  setModal(true);
  // The layout reaches x 15000 and y 10170; the window holds all of it.
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 15060, 10290);
  setFont(SongFont(12));
  BuildControls();
  Load();
}

void FormXgFenXi::BuildControls() {
  label_name_ = new ClickableLabel(QStringLiteral("图解一元相关性分析"), this);
  label_name_->setObjectName(QStringLiteral("LabelName"));
  label_name_->setFont(SongFont(18, true));
  label_name_->setCursor(Qt::PointingHandCursor);
  PlaceTwips(label_name_, 120, 165, 4335, 480);
  connect(label_name_, &ClickableLabel::clicked, this, [this] {
    back_colour_ = back_colour_ == kCanvasWhite ? kCanvasBackColour : kCanvasWhite;
    RunAnalysis();
  });

  MakeLabel(this, "LabelZSB", QStringLiteral("绘图标题："), 7560, 240, 1300, 360);
  text_bt_ = MakeLineEdit(this, "TextBT", 8880, 180, 3255, 420);
  text_bt_->setMaxLength(50);
  text_bt_->setText(QStringLiteral("数值相关性分析"));

  canvas_ = new PlotCanvas(this);
  canvas_->setObjectName(QStringLiteral("PictSC"));
  PlaceTwips(canvas_, 120, 720, 12000, 9000);

  frame_read_ = new QGroupBox(QStringLiteral(" 分析成果 "), this);
  frame_read_->setObjectName(QStringLiteral("FrameRead"));
  PlaceTwips(frame_read_, 240, 840, 11670, 8655);
  SetBackground(frame_read_, ColorFromBgr(kCanvasBackColour));
  text_read_ = new QPlainTextEdit(frame_read_);
  text_read_->setObjectName(QStringLiteral("TextRead"));
  text_read_->setFont(ReportFont(15));
  text_read_->setReadOnly(true);
  text_read_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_read_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  PlaceTwips(text_read_, 120, 330, 11400, 7560);
  auto* print = MakeButton(frame_read_, "dcButPrRead", QStringLiteral("打印--相关分析报告"), 360, 8040, 2800, 435);
  print->setEnabled(false);
  label_miao_ = MakeLabel(frame_read_, "LabelMiao", QStringLiteral("00000"), 3360, 8100, 4800, 435);
  label_miao_->setFont(SongFont(14.25, true));
  label_miao_->setAlignment(Qt::AlignCenter);
  auto* hide = MakeButton(frame_read_, "dcButYinCang", QStringLiteral("关闭--相关分析报告"), 8400, 8040, 2800, 435);
  connect(hide, &QPushButton::clicked, frame_read_, &QWidget::hide);
  frame_read_->hide();

  text_show_ = MakeLineEdit(this, "TextShow", 240, 9750, 11775, 420);
  text_show_->setReadOnly(true);
  text_show_->setFrame(false);
  text_show_->setAlignment(Qt::AlignCenter);
  text_show_->setFont(SongFont(14.25));
  SetBackground(text_show_, palette().color(QPalette::Window));

  // The column on the right.
  const double cx = 12180;
  MakeLabel(this, "LabelSuBT", QStringLiteral("竖轴标题"), cx, 90, 1000, 330);
  text_su_bt_ = MakeLineEdit(this, "TextSuBT", cx + 1020, 60, 1740, 360);
  text_su_bt_->setMaxLength(20);
  text_su_bt_->setText(QStringLiteral("竖轴标题"));
  MakeLabel(this, "LabelHengBT", QStringLiteral("横轴标题"), cx, 480, 1000, 330);
  text_heng_bt_ = MakeLineEdit(this, "TextHengBT", cx + 1020, 450, 1740, 360);
  text_heng_bt_->setMaxLength(20);
  text_heng_bt_->setText(QStringLiteral("横轴标题"));

  const QString rows_tip = QStringLiteral("原始数据的行数（组数）");
  label_fn01_ = MakeLabel(this, "LabelFn01", QStringLiteral("共有"), cx, 840, 600, 330);
  label_qn_ = MakeLabel(this, "LabelQn", QStringLiteral("0"), cx + 600, 840, 800, 330);
  label_qn_->setAlignment(Qt::AlignCenter);
  label_fn02_ = MakeLabel(this, "LabelFn02", QStringLiteral("组原始数据"), cx + 1400, 840, 1400, 330);
  for (QLabel* l : {label_fn01_, label_qn_, label_fn02_}) l->setToolTip(rows_tip);

  check_shun_xu_ = MakeCheck(this, "CheckShunXu", QStringLiteral(" 原始数据正常顺序"), cx, 1185, 2760, 330);
  check_shun_xu_->setToolTip(QStringLiteral("是否调换原始数据的顺序"));
  MakeLabel(this, "LabelBS", QStringLiteral("数轴倍数"), cx, 1545, 1100, 330);
  combo_bs_ = MakeCombo(this, "ComboBS", cx + 1200, 1515, 1560, 360);
  combo_bs_->addItems({"1.0倍", "1.1倍", "1.2倍", "1.3倍", "1.4倍", "1.5倍", "1.6倍", "1.8倍",
                       "2.0倍", "2.5倍", "3.0倍", "4.0倍", "5.0倍", "1.0倍", "0.9倍", "0.8倍",
                       "0.7倍", "0.6倍", "0.5倍", "0.4倍", "0.3倍", "0.2倍", "0.1倍"});
  combo_bs_->setToolTip(QStringLiteral("数轴的长度是原始数据极值的倍数"));
  check_zhou_ming_ = MakeCheck(this, "CheckZhouMing", QStringLiteral(" 轴旁显示数轴标题"), cx, 1920, 2760, 330);
  check_zhou_ming_->setChecked(true);
  check_zhou_ming_->setToolTip(QStringLiteral("是否在轴旁显示数轴标题"));
  check_lian_xian_ = MakeCheck(this, "CheckLianXian", QStringLiteral(" 图片中间无十字线"), cx, 2280, 2760, 330);
  check_lian_xian_->setToolTip(QStringLiteral("输出图件中是否有中心十字线"));
  AddSeparator(this, 2670);

  const QStringList divisions = {"4 格", "8 格", "10格", "16格", "20格", "40格"};
  const QString manual_tip = QStringLiteral("是否可手动调节起点的参数值");
  MakeLabel(this, "LabelYY", QStringLiteral("竖轴"), cx, 2790, 600, 330);
  check_yo_ = MakeCheck(this, "CheckYo", QStringLiteral("智能化"), cx + 600, 2760, 1000, 360);
  check_yo_->setToolTip(manual_tip);
  combo_yg_ = MakeCombo(this, "ComboYG", cx + 1680, 2760, 1080, 360);
  combo_yg_->addItems(divisions);
  combo_yg_->setToolTip(QStringLiteral("坐标轴的竖线上，分成多少个小格"));
  MakeLabel(this, "LabelXX", QStringLiteral("横轴"), cx, 3975, 600, 330);
  check_xo_ = MakeCheck(this, "CheckXo", QStringLiteral("智能化"), cx + 600, 3945, 1000, 360);
  check_xo_->setToolTip(manual_tip);
  combo_xg_ = MakeCombo(this, "ComboXG", cx + 1680, 3945, 1080, 360);
  combo_xg_->addItems(divisions);
  combo_xg_->setToolTip(QStringLiteral("坐标轴的横线上，分成多少个小格"));

  // The end boxes with their step buttons: "上" / "下" rows of the vertical
  // axis, "右" / "左" rows of the horizontal one.
  struct EndRow {
    const char* label;
    const char* label_name;
    const char* minus;
    const char* box;
    const char* plus;
    double y;
    const char* box_tip;
    bool start;
  };
  const EndRow rows[] = {
      {"上", "LabelY9", "CommY9Xiao", "TextY9", "CommY9Da", 3120, "竖轴的最大值", false},
      {"下", "LabelYo", "CommYoXiao", "TextYo", "CommYoDa", 3480, "竖轴的最小值", true},
      {"右", "LabelX9", "CommX9Xiao", "TextX9", "CommX9Da", 4320, "横轴的最大值", false},
      {"左", "LabelXo", "CommXoXiao", "TextXo", "CommXoDa", 4680, "横轴的最小值", true},
  };
  std::array<QLineEdit*, 4> boxes{};
  for (int i = 0; i < 4; ++i) {
    const EndRow& r = rows[i];
    MakeLabel(this, r.label_name, QString::fromUtf8(r.label), cx, r.y + 30, 300, 330);
    auto* minus = MakeButton(this, r.minus, QStringLiteral("《"), cx + 300, r.y, 330, 360);
    auto* box = MakeLineEdit(this, r.box, cx + 660, r.y, 1740, 360);
    auto* plus = MakeButton(this, r.plus, QStringLiteral("》"), cx + 2430, r.y, 330, 360);
    box->setToolTip(QString::fromUtf8(r.box_tip));
    box->setText(QStringLiteral("0.000000000000"));
    box->setReadOnly(true);
    minus->setToolTip(r.start ? QStringLiteral("把起点值再减少一个格宽") : QStringLiteral("把终点值再减少一个格宽"));
    plus->setToolTip(r.start ? QStringLiteral("把起点值再增加一个格宽") : QStringLiteral("把终点值再增加一个格宽"));
    minus->setEnabled(false);
    plus->setEnabled(false);
    connect(minus, &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), false)); });
    connect(plus, &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), true)); });
    boxes[static_cast<std::size_t>(i)] = box;
    auto& steps = i < 2 ? y_steps_ : x_steps_;
    steps[static_cast<std::size_t>((i % 2) * 2)] = minus;
    steps[static_cast<std::size_t>((i % 2) * 2 + 1)] = plus;
  }
  text_y9_ = boxes[0];
  text_yo_ = boxes[1];
  text_x9_ = boxes[2];
  text_xo_ = boxes[3];
  AddSeparator(this, 5160);

  check_han_shu_ = MakeCheck(this, "CheckHanShu", QStringLiteral("显曲线"), cx, 5265, 1000, 360);
  check_han_shu_->setChecked(true);
  check_han_shu_->setToolTip(QStringLiteral("是否在图内显示拟合函数曲线"));
  combo_fx_ = MakeCombo(this, "ComboFx", cx + 1000, 5265, 1760, 360);
  combo_fx_->setToolTip(QStringLiteral("常规函数的类型"));
  SetTextColor(combo_fx_, kBlueText);
  label_fx_ = MakeLabel(this, "LabelFx", QStringLiteral("Fx = A + B * X"), cx, 5640, 2760, 330);
  label_fx_->setToolTip(QStringLiteral("常规函数的表达式"));
  check_cs_ = MakeCheck(this, "CheckCs", QStringLiteral("智能化"), cx, 5940, 1000, 360);
  check_cs_->setToolTip(QStringLiteral("是否可手动调节参数值"));
  combo_die_jia_ = MakeCombo(this, "ComboDieJia", cx + 1000, 5940, 1760, 360);
  combo_die_jia_->addItems({QStringLiteral("水平线  A "), QStringLiteral("斜线 A+B*X")});
  combo_die_jia_->setToolTip(QStringLiteral("是否在非线性函数值上，叠加设定的线性函数"));

  const char* letters[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    const double y = 6360 + i * 360;
    const std::size_t k = static_cast<std::size_t>(i);
    const QByteArray n = QByteArray::number(i);
    auto* letter = MakeLabel(this, QByteArray("LabelCS_" + n).constData(), QString::fromLatin1(letters[i]), 12140, y + 30, 220, 330);
    letter->setToolTip(QStringLiteral("参数 %1").arg(QLatin1String(letters[i])));
    comm_min_[k] = MakeButton(this, QByteArray("CommMin_" + n).constData(), QStringLiteral("《"), 12360, y, 255, 340);
    text_cs_[k] = MakeLineEdit(this, QByteArray("TextCS_" + n).constData(), 12615, y, 2025, 340);
    comm_max_[k] = MakeButton(this, QByteArray("CommMax_" + n).constData(), QStringLiteral("》"), 14640, y, 255, 340);
    comm_min_[k]->setToolTip(QStringLiteral("减小 10%"));
    comm_max_[k]->setToolTip(QStringLiteral("增大 10%"));
    text_cs_[k]->setToolTip(QStringLiteral("参数 %1").arg(QLatin1String(letters[i])));
    QLineEdit* box = text_cs_[k];
    connect(comm_min_[k], &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), false)); });
    connect(comm_max_[k], &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), true)); });
  }
  AddSeparator(this, 7920);

  but_fen_xi_ = MakeButton(this, "dcButFenXi", QStringLiteral("执行数据分析"), 12120, 8040, 2805, 435);
  SetBackground(but_fen_xi_, kGreen);
  but_read_ = MakeButton(this, "dcButRead", QStringLiteral("函数逐项分析"), 12120, 8565, 2805, 435);
  but_read_->setToolTip(QStringLiteral("查看综合相关分析报告"));
  auto* print_picture = MakeButton(this, "dcButPrint", QStringLiteral("精细打印图片"), 12120, 9075, 2805, 435);
  print_picture->setToolTip(QStringLiteral("最好设置打印机为 A4 纸横排"));
  print_picture->setEnabled(false);
  auto* exit = MakeButton(this, "dcButExit", QStringLiteral("关 闭 窗 体"), 12120, 9600, 2805, 435);
  exit->setToolTip(QStringLiteral("关闭该窗体"));
  SetBackground(exit, kGreen);

  connect(but_fen_xi_, &QPushButton::clicked, this, &FormXgFenXi::RunAnalysis);
  connect(but_read_, &QPushButton::clicked, this, &FormXgFenXi::ReportAllFunctions);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  connect(check_cs_, &QCheckBox::toggled, this, &FormXgFenXi::SetParametersFixed);
  connect(check_yo_, &QCheckBox::toggled, this, [this](bool on) { SetAxisManual(true, on); });
  connect(check_xo_, &QCheckBox::toggled, this, [this](bool on) { SetAxisManual(false, on); });
  connect(check_han_shu_, &QCheckBox::toggled, this, [this](bool on) {
    SetCaption(check_han_shu_, on ? QStringLiteral("显曲线") : QStringLiteral("无曲线"), !on);
  });
  connect(check_zhou_ming_, &QCheckBox::toggled, this, [this](bool on) {
    SetCaption(check_zhou_ming_, on ? QStringLiteral(" 轴旁显示数轴标题") : QStringLiteral(" 不用显示数轴标题"), !on);
  });
  connect(check_lian_xian_, &QCheckBox::toggled, this, [this](bool on) {
    SetCaption(check_lian_xian_, on ? QStringLiteral(" 在图片中画十字线") : QStringLiteral(" 图片中间无十字线"), on);
  });
  connect(check_shun_xu_, &QCheckBox::toggled, this, [this] { OnShunXu(); });
  connect(combo_fx_, &QComboBox::currentIndexChanged, this, &FormXgFenXi::OnFunctionChoice);
  connect(combo_die_jia_, &QComboBox::currentIndexChanged, this, &FormXgFenXi::OnFunctionChoice);
  SetParametersFixed(false);
}

void FormXgFenXi::Load() {
  const auto& catalogue = FunctionCatalogue();
  for (int i = 0; i < kFunctionFormCount; ++i) {
    const std::string& name = catalogue[static_cast<std::size_t>(i)].FunctionName;
    if (name > " ") combo_fx_->addItem(Q(name));
  }
  combo_bs_->setCurrentIndex(1);
  combo_yg_->setCurrentIndex(1);
  combo_xg_->setCurrentIndex(1);
  combo_fx_->setCurrentIndex(1);
  combo_die_jia_->setCurrentIndex(1);
  OnShunXu();

  const AnalysisSelection& sel = state_.selection;
  if (sel.PointCount <= 0) {
    but_fen_xi_->setText(QStringLiteral("显示函数图形"));
    but_read_->setEnabled(false);
    is_data_mode_ = false;
    label_qn_->setText(QStringLiteral("0"));
    label_name_->setText(QStringLiteral("图解一元函数"));
    const std::string title = TrimBlanks(sel.AnalysisTitle);
    text_bt_->setText(title.empty() ? QStringLiteral("一元函数图形") : Q(title));
    text_su_bt_->setText(TrimBlanks(sel.YName).empty() ? QStringLiteral("Y") : Q(sel.YName));
    text_heng_bt_->setText(TrimBlanks(sel.XName).empty() ? QStringLiteral("X") : Q(sel.XName));
    for (QLabel* l : {label_fn01_, label_qn_, label_fn02_}) l->hide();
    combo_bs_->setEnabled(false);
    check_shun_xu_->setEnabled(false);
    check_yo_->setChecked(true);
    check_xo_->setChecked(true);
    check_cs_->setChecked(true);
    check_yo_->setEnabled(false);
    check_xo_->setEnabled(false);
    check_cs_->setEnabled(false);
    combo_bs_->setCurrentIndex(0);
    combo_die_jia_->setCurrentIndex(0);
    combo_fx_->setCurrentIndex(2);
  } else {
    but_fen_xi_->setText(QStringLiteral("执行数据分析"));
    but_read_->setEnabled(true);
    is_data_mode_ = true;
    label_qn_->setText(QString::number(sel.PointCount));
    label_name_->setText(QStringLiteral("图解一元相关分析"));
    const std::string title = TrimBlanks(sel.AnalysisTitle);
    text_bt_->setText(title.empty() ? QStringLiteral("相关性分析") : Q(title));
  }
  RunAnalysis();
}

void FormXgFenXi::OnFunctionChoice() {
  function_index_ = FindFunctionIndex(S(combo_fx_->currentText()));
  const auto& catalogue = FunctionCatalogue();
  const FunctionEntry* entry =
      function_index_ < kFunctionCatalogueSize ? &catalogue[static_cast<std::size_t>(function_index_)] : nullptr;
  label_fx_->setText(entry ? Q(entry->FormulaText) : QString());
  const std::string letters = ShownParameterLetters(function_index_, combo_die_jia_->currentIndex());
  const char names[] = {'A', 'B', 'C', 'D'};
  for (std::size_t i = 0; i < 4; ++i) {
    const bool shown = letters.find(names[i]) != std::string::npos;
    comm_min_[i]->setVisible(shown);
    text_cs_[i]->setVisible(shown);
    comm_max_[i]->setVisible(shown);
    text_cs_[i]->setText(i > 0 && shown ? QStringLiteral(" 1") : QStringLiteral(" 0"));
  }
  if (is_data_mode_) {
    if (!check_yo_->isChecked()) {
      const auto [low, high] = SuggestedEndTexts(plot_.YMin, plot_.YMax);
      text_yo_->setText(Q(low));
      text_y9_->setText(Q(high));
    }
    if (!check_xo_->isChecked()) {
      const auto [low, high] = SuggestedEndTexts(plot_.XMin, plot_.XMax);
      text_xo_->setText(Q(low));
      text_x9_->setText(Q(high));
    }
  } else if (entry) {
    const auto ends = DemoEndTexts(function_index_);
    text_yo_->setText(Q(ends[0]));
    text_y9_->setText(Q(ends[1]));
    text_xo_->setText(Q(ends[2]));
    text_x9_->setText(Q(ends[3]));
    text_bt_->setText(Q(entry->FunctionName));
  }
}

void FormXgFenXi::OnShunXu() {
  const bool swapped = check_shun_xu_->isChecked();
  SetCaption(check_shun_xu_, swapped ? QStringLiteral(" 对调原始数据顺序") : QStringLiteral(" 原始数据正常顺序"), swapped);
  plot_ = LoadPlotData(state_.selection, swapped);
  text_su_bt_->setText(Q(plot_.YAxisName));
  text_heng_bt_->setText(Q(plot_.XAxisName));
  label_qn_->setText(QString::number(plot_.PointCount));
  check_yo_->setChecked(false);
  check_xo_->setChecked(false);
}

void FormXgFenXi::SetAxisManual(bool vertical, bool manual) {
  QCheckBox* box = vertical ? check_yo_ : check_xo_;
  SetCaption(box, manual ? QStringLiteral("自定轴") : QStringLiteral("智能化"), manual);
  for (QPushButton* b : vertical ? y_steps_ : x_steps_) b->setEnabled(manual);
  for (QLineEdit* e : vertical ? std::array<QLineEdit*, 2>{text_yo_, text_y9_} : std::array<QLineEdit*, 2>{text_xo_, text_x9_}) {
    e->setReadOnly(!manual);
  }
}

void FormXgFenXi::SetParametersFixed(bool fixed) {
  SetCaption(check_cs_, fixed ? QStringLiteral("定参数") : QStringLiteral("智能化"), fixed);
  for (std::size_t i = 0; i < 4; ++i) {
    comm_min_[i]->setEnabled(fixed);
    comm_max_[i]->setEnabled(fixed);
    text_cs_[i]->setReadOnly(!fixed);
  }
}

void FormXgFenXi::RunAnalysis() {
  frame_read_->hide();
  bool axes_failed = false;
  bool values_failed = false;
  {
    BusyCursor busy;
    AxisControls controls;
    controls.ManualY = check_yo_->isChecked();
    controls.ManualX = check_xo_->isChecked();
    controls.MultiplierText = S(combo_bs_->currentText());
    controls.YDivisionsText = S(combo_yg_->currentText());
    controls.XDivisionsText = S(combo_xg_->currentText());
    controls.YLowText = S(text_yo_->text());
    controls.YHighText = S(text_y9_->text());
    controls.XLowText = S(text_xo_->text());
    controls.XHighText = S(text_x9_->text());
    const AxesSetUp axes = SetUpAxes(controls, is_data_mode_, plot_.YMin, plot_.YMax, plot_.XMin, plot_.XMax);
    plot_axes_y_ = axes.YAxis;
    plot_axes_x_ = axes.XAxis;
    axes_failed = !axes.Ok;
    const AxisValueTexts values = ShowAxisValues(plot_.PointCount, axes.YAxis, axes.XAxis);
    label_qn_->setText(Q(values.PointCountText));
    text_yo_->setText(Q(values.YLowText));
    text_y9_->setText(Q(values.YHighText));
    text_xo_->setText(Q(values.XLowText));
    text_x9_->setText(Q(values.XHighText));
    text_yo_->setToolTip(Q(values.YLowToolTip));
    text_xo_->setToolTip(Q(values.XLowToolTip));
    text_show_->setText(Q(values.GridText));
    values_failed = !values.Ok;
  }
  if (axes_failed) ShowMessage(this, QString::fromUtf8(kAxisScalingFaultText), QString::fromUtf8(kAxisFaultTitle));
  if (values_failed) ShowMessage(this, QString::fromUtf8(kAxisValuesFaultText), QString::fromUtf8(kAxisFaultTitle));
  DrawAnalysis();
}

void FormXgFenXi::DrawAnalysis() {
  bool fit_failed = false;
  {
    BusyCursor busy;
    const int mode = combo_die_jia_->currentIndex();
    FitParameters params{ToNumber(S(text_cs_[0]->text())), ToNumber(S(text_cs_[1]->text())),
                         ToNumber(S(text_cs_[2]->text())), ToNumber(S(text_cs_[3]->text()))};
    PlotSceneInput in;
    in.BackColour = back_colour_;
    in.YAxis = plot_axes_y_;
    in.XAxis = plot_axes_x_;
    in.IsDataMode = is_data_mode_;
    in.PointCount = plot_.PointCount;
    in.YValues = plot_.YValues;
    in.XValues = plot_.XValues;
    in.CentreCross = check_lian_xian_->isChecked();
    in.AxisTitles = check_zhou_ming_->isChecked();
    in.Title = S(text_bt_->text());
    in.YAxisTitle = S(text_su_bt_->text());
    in.XAxisTitle = S(text_heng_bt_->text());
    in.Curve = check_han_shu_->isChecked();
    in.FunctionIndex = function_index_;
    in.LinearTermMode = mode;
    if (is_data_mode_) {
      FitQuality q{-2, 0, 0};
      bool mended = false;
      if (check_cs_->isChecked()) {
        fit_failed = !RateParameters(function_index_, mode, plot_.PointCount, plot_.YValues, plot_.XValues, params,
                                     state_.error_baseline, q);
      } else {
        const OneVariableFit fit = FitOneVariable(function_index_, mode, plot_.PointCount, plot_.YValues,
                                                  plot_.XValues, true, state_.error_baseline);
        fit_failed = !fit.ok;
        mended = fit.mended;
        params = fit.params;
        q = fit.quality;
        const double p[] = {params.A, params.B, params.C, params.D};
        for (std::size_t i = 0; i < 4; ++i) text_cs_[i]->setText(Q(ParameterBoxText(p[i])));
      }
      const std::string& pattern = state_.workspace.DisplayPattern;
      text_show_->setText(Q(GraphStatusLine(q.S, q.T, state_.error_baseline_text, pattern, mended)));
      text_show_->setToolTip(mended ? QString::fromUtf8(kFitRecomputedNotice.data(), kFitRecomputedNotice.size())
                                    : QString());
      in.CorrelationLine = GraphCorrelationLine(q.R, pattern);
    } else {
      text_show_->setText(Q(GraphFunctionModeStatus()));
    }
    in.Params = params;
    canvas_->DrawScene(BuildPlotScene(in));
  }
  if (fit_failed) ShowMessage(this, QString::fromUtf8(kGraphFitFaultText), QString::fromUtf8(kGraphFitFaultTitle));
}

void FormXgFenXi::ReportAllFunctions() {
  frame_read_->show();
  frame_read_->raise();
  label_miao_->setText(QStringLiteral("00000"));
  if (plot_.PointCount >= 90 &&
      !AskYesNo(this, QStringLiteral("当数据的行数超过几十行后，计算时间将逐渐增加，有可能从几分钟逐步增加到几十分钟。请你耐心等待！"))) {
    frame_read_->hide();
    return;
  }
  BusyCursor busy;
  const double start = NowInDays();
  const FunctionReportInput in =
      FunctionReportInputFor(plot_, state_.selection, check_shun_xu_->isChecked(), combo_die_jia_->currentIndex(),
                             state_.error_baseline, state_.error_baseline_text, Today());
  text_read_->setPlainText(Q(BuildFunctionReport(in).text));
  label_miao_->setText(Q(ElapsedTimeText(NowInDays() - start)));
}

}  // namespace chengheng
