/*
 * Builds and drives the one-variable analysis dialog. The constructor lays out widgets from
 * twip-positioned spec tables, then Load fills the function list, picks data mode or
 * function-graph mode from the selection's point count, and draws once. RunAnalysis gathers every
 * control's text and flags into GraphRunSettings, runs RunGraph on plot_, then writes the
 * resulting axis ends, parameters and status line back into the controls and draws the scene.
 * plot_ is reloaded only by OnShunXu. The fit-details, nonlinear-fit and all-function report
 * actions all read plot_, and the details action also needs the flag RunAnalysis leaves behind.
 */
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
#include "reports/fit_details_report.h"
#include "reports/function_report.h"
#include "graph/graph_window_texts.h"
#include "reports/report_common.h"
#include "ui/form_fei_xian_xing.h"
#include "ui/form_ni_he_xiang_qing.h"
#include "ui/platform/clickable_label.h"
#include "ui/platform/control_table.h"
#include "ui/platform/plot_canvas.h"
#include "picture/twips.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

// Red marks a checkbox caption whose setting differs from its usual state, through SetCaption.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
// Background of the analyse and close buttons.
const QColor kGreen(0x80, 0xE0, 0x80);
const QColor kBlueText(0, 0, 255);

// Sets the caption and colours it red when red is true, black otherwise. Callers pass the flag
// that means "not the usual setting".
void SetCaption(QCheckBox* box, const QString& caption, bool red) {
  box->setText(caption);
  SetTextColor(box, red ? kRed : kBlack);
}

// A sunken horizontal rule across the right-hand column, 2850 twips wide from x 12120, at the
// given y.
void AddSeparator(QWidget* parent, double y) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  PlaceTwips(line, 12120, y, 2850, 30);
}

// Round-trips through std::string so StepText can move the number one grid width down or up. Both
// the axis end boxes and the parameter boxes use it.
QString Step(const QString& text, bool up) { return Q(StepText(S(text), up)); }

// The controls in Tab order, in twips; the right-hand column starts at 12180.
constexpr ControlKind kL = ControlKind::kLabel, kB = ControlKind::kButton, kC = ControlKind::kCheck,
                      kCo = ControlKind::kCombo, kE = ControlKind::kLineEdit;

// The object names in these tables are the names BuildControls later passes to Control<T>, so a
// renamed entry must be renamed there too.
constexpr ControlSpec kTitleControls[] = {
    {kL, "LabelZSB", "绘图标题：", 7560, 240, 1300, 360},
    {kE, "TextBT", nullptr, 8880, 180, 3255, 420},
};

// Positions are relative to frame_read_, because BuildControls creates these inside that group box
// rather than on the dialog.
constexpr ControlSpec kReportControls[] = {
    {kB, "dcButPrRead", "打印--相关分析报告", 360, 8040, 2800, 435},
    {kL, "LabelMiao", "00000", 3360, 8100, 4800, 435},
    {kB, "dcButYinCang", "关闭--相关分析报告", 8400, 8040, 2800, 435},
};

// Tips shared by several entries below.
constexpr const char* kRowsTip = "原始数据的行数（组数）";
constexpr const char* kManualTip = "是否可手动调节起点的参数值";
constexpr const char* kEndDown = "把终点值再减少一个格宽";
constexpr const char* kEndUp = "把终点值再增加一个格宽";
constexpr const char* kStartDown = "把起点值再减少一个格宽";
constexpr const char* kStartUp = "把起点值再增加一个格宽";

// Each entry is kind, object name, caption, x, y, width, height and an optional tip. TextShow is
// the status line under the canvas, not part of the right-hand column.
constexpr ControlSpec kRightControls[] = {
    {kE, "TextShow", nullptr, 240, 9750, 11775, 420},
    {kL, "LabelSuBT", "竖轴标题", 12180, 90, 1000, 330},
    {kE, "TextSuBT", nullptr, 13200, 60, 1740, 360},
    {kL, "LabelHengBT", "横轴标题", 12180, 480, 1000, 330},
    {kE, "TextHengBT", nullptr, 13200, 450, 1740, 360},
    {kL, "LabelFn01", "共有", 12180, 840, 600, 330, kRowsTip},
    {kL, "LabelQn", "0", 12780, 840, 800, 330, kRowsTip},
    {kL, "LabelFn02", "组原始数据", 13580, 840, 1400, 330, kRowsTip},
    {kC, "CheckShunXu", " 原始数据正常顺序", 12180, 1185, 2760, 330, "是否调换原始数据的顺序"},
    {kL, "LabelBS", "数轴倍数", 12180, 1545, 1100, 330},
    {kCo, "ComboBS", nullptr, 13380, 1515, 1560, 360, "数轴的长度是原始数据极值的倍数"},
    {kC, "CheckZhouMing", " 轴旁显示数轴标题", 12180, 1920, 2760, 330, "是否在轴旁显示数轴标题"},
    {kC, "CheckLianXian", " 图片中间无十字线", 12180, 2280, 2760, 330, "输出图件中是否有中心十字线"},
    // the vertical axis
    {kL, "LabelYY", "竖轴", 12180, 2790, 600, 330},
    {kC, "CheckYo", "智能化", 12780, 2760, 1000, 360, kManualTip},
    {kCo, "ComboYG", nullptr, 13860, 2760, 1080, 360, "坐标轴的竖线上，分成多少个小格"},
    // the horizontal axis
    {kL, "LabelXX", "横轴", 12180, 3975, 600, 330},
    {kC, "CheckXo", "智能化", 12780, 3945, 1000, 360, kManualTip},
    {kCo, "ComboXG", nullptr, 13860, 3945, 1080, 360, "坐标轴的横线上，分成多少个小格"},
    // the end boxes with their step buttons
    {kL, "LabelY9", "上", 12180, 3150, 300, 330},
    {kB, "CommY9Xiao", "《", 12480, 3120, 330, 360, kEndDown},
    {kE, "TextY9", nullptr, 12840, 3120, 1740, 360, "竖轴的最大值"},
    {kB, "CommY9Da", "》", 14610, 3120, 330, 360, kEndUp},
    {kL, "LabelYo", "下", 12180, 3510, 300, 330},
    {kB, "CommYoXiao", "《", 12480, 3480, 330, 360, kStartDown},
    {kE, "TextYo", nullptr, 12840, 3480, 1740, 360, "竖轴的最小值"},
    {kB, "CommYoDa", "》", 14610, 3480, 330, 360, kStartUp},
    {kL, "LabelX9", "右", 12180, 4350, 300, 330},
    {kB, "CommX9Xiao", "《", 12480, 4320, 330, 360, kEndDown},
    {kE, "TextX9", nullptr, 12840, 4320, 1740, 360, "横轴的最大值"},
    {kB, "CommX9Da", "》", 14610, 4320, 330, 360, kEndUp},
    {kL, "LabelXo", "左", 12180, 4710, 300, 330},
    {kB, "CommXoXiao", "《", 12480, 4680, 330, 360, kStartDown},
    {kE, "TextXo", nullptr, 12840, 4680, 1740, 360, "横轴的最小值"},
    {kB, "CommXoDa", "》", 14610, 4680, 330, 360, kStartUp},
    // the function and its parameters
    {kC, "CheckHanShu", "显曲线", 12180, 5265, 1000, 360, "是否在图内显示拟合函数曲线"},
    {kCo, "ComboFx", nullptr, 13180, 5265, 1760, 360, "常规函数的类型"},
    {kL, "LabelFx", "Fx = A + B * X", 12180, 5640, 2760, 330, "常规函数的表达式"},
    {kC, "CheckCs", "智能化", 12180, 5940, 1000, 360, "是否可手动调节参数值"},
    {kCo, "ComboDieJia", nullptr, 13180, 5940, 1760, 360, "是否在非线性函数值上，叠加设定的线性函数"},
    {kL, "LabelCS_0", "A", 12140, 6390, 220, 330, "参数 A"},
    {kB, "CommMin_0", "《", 12360, 6360, 255, 340, "减小 10%"},
    {kE, "TextCS_0", nullptr, 12615, 6360, 2025, 340, "参数 A"},
    {kB, "CommMax_0", "》", 14640, 6360, 255, 340, "增大 10%"},
    {kL, "LabelCS_1", "B", 12140, 6750, 220, 330, "参数 B"},
    {kB, "CommMin_1", "《", 12360, 6720, 255, 340, "减小 10%"},
    {kE, "TextCS_1", nullptr, 12615, 6720, 2025, 340, "参数 B"},
    {kB, "CommMax_1", "》", 14640, 6720, 255, 340, "增大 10%"},
    {kL, "LabelCS_2", "C", 12140, 7110, 220, 330, "参数 C"},
    {kB, "CommMin_2", "《", 12360, 7080, 255, 340, "减小 10%"},
    {kE, "TextCS_2", nullptr, 12615, 7080, 2025, 340, "参数 C"},
    {kB, "CommMax_2", "》", 14640, 7080, 255, 340, "增大 10%"},
    {kL, "LabelCS_3", "D", 12140, 7470, 220, 330, "参数 D"},
    {kB, "CommMin_3", "《", 12360, 7440, 255, 340, "减小 10%"},
    {kE, "TextCS_3", nullptr, 12615, 7440, 2025, 340, "参数 D"},
    {kB, "CommMax_3", "》", 14640, 7440, 255, 340, "增大 10%"},
    // the buttons
    {kB, "dcButFenXi", "执行数据分析", 12120, 8040, 2805, 435},
    {kB, "dcButRead", "函数逐项分析", 12120, 8565, 2805, 435, "查看综合相关分析报告"},
    {kB, "dcButPrint", "精细打印图片", 12120, 9075, 2805, 435, "最好设置打印机为 A4 纸横排"},
    {kB, "dcButExit", "关 闭 窗 体", 12120, 9600, 2805, 435, "关闭该窗体"},
};

}  // namespace

FormXgFenXi::FormXgFenXi(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), back_colour_(kCanvasBackColour) {
  setObjectName(QStringLiteral("FormXgFenXi"));
  // Modal, so the dialog's callers wait until it closes.
  setModal(true);
  // The layout reaches x 15000 and y 10170; the window holds all of it.
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 15060, 10290);
  setFont(SongFont(12));
  // BuildControls must come first: Load fills and selects the combos and calls RunAnalysis, all of
  // which read the widgets created here.
  BuildControls();
  Load();
}

void FormXgFenXi::BuildControls() {
  label_name_ = new ClickableLabel(QStringLiteral("图解一元相关性分析"), this);
  label_name_->setObjectName(QStringLiteral("LabelName"));
  label_name_->setFont(SongFont(18, true));
  label_name_->setCursor(Qt::PointingHandCursor);
  PlaceTwips(label_name_, 120, 165, 4335, 480);
  // Clicking the title swaps the canvas between white and the default background and redraws at
  // once.
  connect(label_name_, &ClickableLabel::clicked, this, [this] {
    back_colour_ = back_colour_ == kCanvasWhite ? kCanvasBackColour : kCanvasWhite;
    RunAnalysis();
  });

  MakeControls(this, kTitleControls);
  text_bt_ = Control<QLineEdit>(this, "TextBT");
  text_bt_->setMaxLength(50);
  text_bt_->setText(QStringLiteral("数值相关性分析"));

  canvas_ = new PlotCanvas(this);
  canvas_->setObjectName(QStringLiteral("PictSC"));
  PlaceTwips(canvas_, 120, 720, 12000, 9000);
  // The bands at one of the three levels, or none: choosing the level that
  // is shown switches them off.
  std::vector<MoreAnalysis> more{
      {QStringLiteral("拟合详情"), [this] { return details_ready_; }, [this] { ShowFitDetails(); }},
      {QStringLiteral("非线性模型拟合"), [this] { return is_data_mode_ && plot_.PointCount >= 2; },
       [this] { ShowNonlinearFit(); }}};
  // Each level entry toggles: picking the level already shown sets band_level_ to 0. For example,
  // with bands at 0.95, choosing 95% clears them, while choosing 90% switches to 0.9. The last
  // lambda reports which level is current. These entries are offered only in data mode.
  for (const int percent : {90, 95, 99}) {
    const double level = percent / 100.0;
    more.push_back({QStringLiteral("显示%1%置信带与预测带").arg(percent), [this] { return is_data_mode_; },
                    [this, level] {
                      band_level_ = band_level_ == level ? 0 : level;
                      RunAnalysis();
                    },
                    [this, level] { return band_level_ == level; }});
  }
  MakeMoreAnalysisEntry(this, 4800, 270, std::move(more), {canvas_});

  // The function-by-function report, over the canvas while it is shown.
  frame_read_ = new QGroupBox(QStringLiteral(" 分析成果 "), this);
  // Laid over the canvas area and hidden at first. ReportAllFunctions shows and raises it, and
  // RunAnalysis or the close-report button hides it.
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
  MakeControls(frame_read_, kReportControls);
  // Printing the report stays disabled; no code here enables it.
  Control<QPushButton>(frame_read_, "dcButPrRead")->setEnabled(false);
  label_miao_ = Control<QLabel>(frame_read_, "LabelMiao");
  label_miao_->setFont(SongFont(14.25, true));
  label_miao_->setAlignment(Qt::AlignCenter);
  connect(Control<QPushButton>(frame_read_, "dcButYinCang"), &QPushButton::clicked, frame_read_, &QWidget::hide);
  frame_read_->hide();

  MakeControls(this, kRightControls);
  // Rules between the axis group, the function group and the buttons.
  for (const double y : {2670, 5160, 7920}) AddSeparator(this, y);

  // A borderless, read-only box in the window colour, so the status line reads like a label but
  // can still hold a tooltip.
  text_show_ = Control<QLineEdit>(this, "TextShow");
  text_show_->setReadOnly(true);
  text_show_->setFrame(false);
  text_show_->setAlignment(Qt::AlignCenter);
  text_show_->setFont(SongFont(14.25));
  SetBackground(text_show_, palette().color(QPalette::Window));

  text_su_bt_ = Control<QLineEdit>(this, "TextSuBT");
  text_su_bt_->setMaxLength(20);
  text_su_bt_->setText(QStringLiteral("竖轴标题"));
  text_heng_bt_ = Control<QLineEdit>(this, "TextHengBT");
  text_heng_bt_->setMaxLength(20);
  text_heng_bt_->setText(QStringLiteral("横轴标题"));
  label_fn01_ = Control<QLabel>(this, "LabelFn01");
  label_qn_ = Control<QLabel>(this, "LabelQn");
  label_qn_->setAlignment(Qt::AlignCenter);
  label_fn02_ = Control<QLabel>(this, "LabelFn02");

  check_shun_xu_ = Control<QCheckBox>(this, "CheckShunXu");
  combo_bs_ = Control<QComboBox>(this, "ComboBS");
  // Multipliers from 1.0 up to 5.0, then from 1.0 down to 0.1. RunAnalysis passes the item text,
  // not its index, as MultiplierText.
  combo_bs_->addItems({"1.0倍", "1.1倍", "1.2倍", "1.3倍", "1.4倍", "1.5倍", "1.6倍", "1.8倍",
                       "2.0倍", "2.5倍", "3.0倍", "4.0倍", "5.0倍", "1.0倍", "0.9倍", "0.8倍",
                       "0.7倍", "0.6倍", "0.5倍", "0.4倍", "0.3倍", "0.2倍", "0.1倍"});
  check_zhou_ming_ = Control<QCheckBox>(this, "CheckZhouMing");
  check_zhou_ming_->setChecked(true);
  check_lian_xian_ = Control<QCheckBox>(this, "CheckLianXian");

  // Both axes share one list, and RunAnalysis passes the chosen text.
  const QStringList divisions = {"4 格", "8 格", "10格", "16格", "20格", "40格"};
  check_yo_ = Control<QCheckBox>(this, "CheckYo");
  combo_yg_ = Control<QComboBox>(this, "ComboYG");
  combo_yg_->addItems(divisions);
  check_xo_ = Control<QCheckBox>(this, "CheckXo");
  combo_xg_ = Control<QComboBox>(this, "ComboXG");
  combo_xg_->addItems(divisions);

  // Each end box starts read-only with its step buttons disabled; the
  // buttons step the box by one grid width.
  const char* const end_rows[][3] = {{"CommY9Xiao", "TextY9", "CommY9Da"},
                                     {"CommYoXiao", "TextYo", "CommYoDa"},
                                     {"CommX9Xiao", "TextX9", "CommX9Da"},
                                     {"CommXoXiao", "TextXo", "CommXoDa"}};
  // end_rows is ordered Y9, Yo, X9, Xo. For i = 0 and 1 the buttons go into y_steps_ at slots 0-1
  // and 2-3, and for i = 2 and 3 into x_steps_ the same way, matching the header's order.
  // SetAxisManual later enables each set of four together.
  std::array<QLineEdit*, 4> boxes{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto* minus = Control<QPushButton>(this, end_rows[i][0]);
    auto* box = Control<QLineEdit>(this, end_rows[i][1]);
    auto* plus = Control<QPushButton>(this, end_rows[i][2]);
    box->setText(QStringLiteral("0.000000000000"));
    box->setReadOnly(true);
    minus->setEnabled(false);
    plus->setEnabled(false);
    // The box is the connection's context object, so the connection ends when the box is
    // destroyed.
    connect(minus, &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), false)); });
    connect(plus, &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), true)); });
    boxes[i] = box;
    auto& steps = i < 2 ? y_steps_ : x_steps_;
    steps[(i % 2) * 2] = minus;
    steps[(i % 2) * 2 + 1] = plus;
  }
  text_y9_ = boxes[0];
  text_yo_ = boxes[1];
  text_x9_ = boxes[2];
  text_xo_ = boxes[3];

  check_han_shu_ = Control<QCheckBox>(this, "CheckHanShu");
  check_han_shu_->setChecked(true);
  combo_fx_ = Control<QComboBox>(this, "ComboFx");
  SetTextColor(combo_fx_, kBlueText);
  label_fx_ = Control<QLabel>(this, "LabelFx");
  check_cs_ = Control<QCheckBox>(this, "CheckCs");
  combo_die_jia_ = Control<QComboBox>(this, "ComboDieJia");
  // Index 0 adds a horizontal line A, and index 1 adds the slope A+B*X. The index goes to
  // ShownParameterLetters and to LinearTermMode.
  combo_die_jia_->addItems({QStringLiteral("水平线  A "), QStringLiteral("斜线 A+B*X")});
  // Object names are built as CommMin_0..3, TextCS_0..3 and CommMax_0..3 to match kRightControls.
  for (std::size_t i = 0; i < 4; ++i) {
    const QByteArray n = QByteArray::number(static_cast<int>(i));
    comm_min_[i] = Control<QPushButton>(this, QByteArray("CommMin_" + n).constData());
    text_cs_[i] = Control<QLineEdit>(this, QByteArray("TextCS_" + n).constData());
    comm_max_[i] = Control<QPushButton>(this, QByteArray("CommMax_" + n).constData());
    QLineEdit* box = text_cs_[i];
    connect(comm_min_[i], &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), false)); });
    connect(comm_max_[i], &QPushButton::clicked, box, [box] { box->setText(Step(box->text(), true)); });
  }

  but_fen_xi_ = Control<QPushButton>(this, "dcButFenXi");
  SetBackground(but_fen_xi_, kGreen);
  but_read_ = Control<QPushButton>(this, "dcButRead");
  // Printing the picture stays disabled; no code here enables it.
  Control<QPushButton>(this, "dcButPrint")->setEnabled(false);
  auto* exit = Control<QPushButton>(this, "dcButExit");
  SetBackground(exit, kGreen);

  connect(but_fen_xi_, &QPushButton::clicked, this, &FormXgFenXi::RunAnalysis);
  connect(but_read_, &QPushButton::clicked, this, &FormXgFenXi::ReportAllFunctions);
  // Closing goes through accept, so the dialog ends with the accepted result.
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  connect(check_cs_, &QCheckBox::toggled, this, &FormXgFenXi::SetParametersFixed);
  connect(check_yo_, &QCheckBox::toggled, this, [this](bool on) { SetAxisManual(true, on); });
  connect(check_xo_, &QCheckBox::toggled, this, [this](bool on) { SetAxisManual(false, on); });
  connect(check_han_shu_, &QCheckBox::toggled, this, [this](bool on) {
    // Curve and axis-title captions turn red when unchecked. The cross-line caption below is the
    // other way round, red when checked, since its unchecked state means no cross.
    SetCaption(check_han_shu_, on ? QStringLiteral("显曲线") : QStringLiteral("无曲线"), !on);
  });
  connect(check_zhou_ming_, &QCheckBox::toggled, this, [this](bool on) {
    SetCaption(check_zhou_ming_, on ? QStringLiteral(" 轴旁显示数轴标题") : QStringLiteral(" 不用显示数轴标题"), !on);
  });
  connect(check_lian_xian_, &QCheckBox::toggled, this, [this](bool on) {
    SetCaption(check_lian_xian_, on ? QStringLiteral(" 在图片中画十字线") : QStringLiteral(" 图片中间无十字线"), on);
  });
  connect(check_shun_xu_, &QCheckBox::toggled, this, [this] { OnShunXu(); });
  // The shown parameter letters depend on both the function and the linear-term mode, so both
  // combos feed OnFunctionChoice.
  connect(combo_fx_, &QComboBox::currentIndexChanged, this, &FormXgFenXi::OnFunctionChoice);
  connect(combo_die_jia_, &QComboBox::currentIndexChanged, this, &FormXgFenXi::OnFunctionChoice);
  // Called directly because the box starts unchecked and would emit no toggled signal. Without
  // this call the parameter buttons and boxes would keep their default enabled, editable state.
  SetParametersFixed(false);
}

// Entries whose name does not compare greater than a single space get no item. Combo positions
// therefore need not match catalogue positions, which is why OnFunctionChoice looks the function
// up by its text.
void FormXgFenXi::Load() {
  const auto& catalogue = FunctionCatalogue();
  for (int i = 0; i < kFunctionFormCount; ++i) {
    const std::string& name = catalogue[static_cast<std::size_t>(i)].FunctionName;
    if (name > " ") combo_fx_->addItem(Q(name));
  }
  // Changing the function and linear-term indexes emits currentIndexChanged, so OnFunctionChoice
  // runs here while is_data_mode_ is still false and before OnShunXu has loaded plot_.
  combo_bs_->setCurrentIndex(1);
  combo_yg_->setCurrentIndex(1);
  combo_xg_->setCurrentIndex(1);
  combo_fx_->setCurrentIndex(1);
  combo_die_jia_->setCurrentIndex(1);
  // Loads plot_, takes the axis names from it and resets both axes to automatic.
  OnShunXu();

  const AnalysisSelection& sel = state_.selection;
  // With no points, the window only draws a function. The data-only controls are hidden or locked,
  // and the axes and parameters are forced to hand-set.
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
    // setChecked(true) emits toggled, which runs SetAxisManual and SetParametersFixed and makes
    // the end and parameter boxes editable before they are disabled from change.
    check_yo_->setChecked(true);
    check_xo_->setChecked(true);
    check_cs_->setChecked(true);
    check_yo_->setEnabled(false);
    check_xo_->setEnabled(false);
    check_cs_->setEnabled(false);
    combo_bs_->setCurrentIndex(0);
    combo_die_jia_->setCurrentIndex(0);
    // Moving from index 1 to 2 runs OnFunctionChoice again. In function mode this sets the demo
    // axis ends and replaces the title with the catalogue's function name.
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
  // The first drawing happens as the window opens.
  RunAnalysis();
}

// An index at or beyond kFunctionCatalogueSize gives no entry. The formula label is then cleared
// and the function-mode ends and title are left alone.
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
    // Every parameter box is reset: A and hidden letters to " 0", other shown letters to " 1". For
    // example, letters "AB" give A " 0" and B " 1", while C and D are hidden and hold " 0".
    text_cs_[i]->setText(i > 0 && shown ? QStringLiteral(" 1") : QStringLiteral(" 0"));
  }
  // In data mode only axes left automatic get ends suggested from plot_'s range, so hand-set ends
  // survive a function change.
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
    // The demo ends come in the order Y low, Y high, X low, X high.
    const auto ends = DemoEndTexts(function_index_);
    text_yo_->setText(Q(ends[0]));
    text_y9_->setText(Q(ends[1]));
    text_xo_->setText(Q(ends[2]));
    text_x9_->setText(Q(ends[3]));
    text_bt_->setText(Q(entry->FunctionName));
  }
}

// Reloads plot_ with X and Y exchanged when checked, caption red. Both axes go back to automatic
// so their ends follow the new data. The graph itself is not redrawn until RunAnalysis runs.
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

// In manual mode the axis's four step buttons are enabled and both end boxes become editable. In
// automatic mode both are locked, since RunGraph writes the ends back.
void FormXgFenXi::SetAxisManual(bool vertical, bool manual) {
  QCheckBox* box = vertical ? check_yo_ : check_xo_;
  SetCaption(box, manual ? QStringLiteral("自定轴") : QStringLiteral("智能化"), manual);
  for (QPushButton* b : vertical ? y_steps_ : x_steps_) b->setEnabled(manual);
  for (QLineEdit* e : vertical ? std::array<QLineEdit*, 2>{text_yo_, text_y9_} : std::array<QLineEdit*, 2>{text_xo_, text_x9_}) {
    e->setReadOnly(!manual);
  }
}

// Fixed parameters make the four boxes editable and their step buttons active. In automatic mode
// the boxes only display what RunAnalysis writes back from the fit.
void FormXgFenXi::SetParametersFixed(bool fixed) {
  SetCaption(check_cs_, fixed ? QStringLiteral("定参数") : QStringLiteral("智能化"), fixed);
  for (std::size_t i = 0; i < 4; ++i) {
    comm_min_[i]->setEnabled(fixed);
    comm_max_[i]->setEnabled(fixed);
    text_cs_[i]->setReadOnly(!fixed);
  }
}

// Hides the report frame first so the new graph is not covered. Control texts are passed unparsed;
// RunGraph interprets the multiplier, divisions and end texts.
void FormXgFenXi::RunAnalysis() {
  frame_read_->hide();
  GraphRunSettings settings;
  settings.Axes.ManualY = check_yo_->isChecked();
  settings.Axes.ManualX = check_xo_->isChecked();
  settings.Axes.MultiplierText = S(combo_bs_->currentText());
  settings.Axes.YDivisionsText = S(combo_yg_->currentText());
  settings.Axes.XDivisionsText = S(combo_xg_->currentText());
  settings.Axes.YLowText = S(text_yo_->text());
  settings.Axes.YHighText = S(text_y9_->text());
  settings.Axes.XLowText = S(text_xo_->text());
  settings.Axes.XHighText = S(text_x9_->text());
  settings.IsDataMode = is_data_mode_;
  settings.FixedParameters = check_cs_->isChecked();
  // Each parameter box is converted with ToNumber, and RunGraph is told through FixedParameters
  // whether to use these values.
  settings.Params = {ToNumber(S(text_cs_[0]->text())), ToNumber(S(text_cs_[1]->text())),
                     ToNumber(S(text_cs_[2]->text())), ToNumber(S(text_cs_[3]->text()))};
  settings.FunctionIndex = function_index_;
  settings.LinearTermMode = combo_die_jia_->currentIndex();
  settings.BandLevel = band_level_;
  settings.CentreCross = check_lian_xian_->isChecked();
  settings.AxisTitles = check_zhou_ming_->isChecked();
  settings.Curve = check_han_shu_->isChecked();
  settings.Title = S(text_bt_->text());
  settings.YAxisTitle = S(text_su_bt_->text());
  settings.XAxisTitle = S(text_heng_bt_->text());
  settings.BackColour = back_colour_;
  // The error baseline and display pattern come from the shared application state, not from this
  // window.
  settings.ErrorBaseline = state_.error_baseline;
  settings.ErrorBaselineText = state_.error_baseline_text;
  settings.DisplayPattern = state_.workspace.DisplayPattern;
  PlotRun run;
  {
    // The busy cursor lasts only for the RunGraph call.
    BusyCursor busy;
    run = RunGraph(plot_, settings);
  }

  const AxisValueTexts& values = run.Values;
  label_qn_->setText(Q(values.PointCountText));
  text_yo_->setText(Q(values.YLowText));
  text_y9_->setText(Q(values.YHighText));
  text_xo_->setText(Q(values.XLowText));
  text_x9_->setText(Q(values.XHighText));
  text_yo_->setToolTip(Q(values.YLowToolTip));
  text_xo_->setToolTip(Q(values.XLowToolTip));
  text_show_->setText(Q(values.GridText));
  // The two checks are separate, so one run can show two messages.
  if (!run.Axes.Ok) ShowMessage(this, QString::fromUtf8(kAxisScalingFaultText), QString::fromUtf8(kAxisFaultTitle));
  if (!values.Ok) ShowMessage(this, QString::fromUtf8(kAxisValuesFaultText), QString::fromUtf8(kAxisFaultTitle));

  // Writes back at most four texts, the number of parameter boxes.
  for (std::size_t i = 0; i < run.ParameterTexts.size() && i < text_cs_.size(); ++i) {
    text_cs_[i]->setText(Q(run.ParameterTexts[i]));
  }
  text_show_->setText(Q(run.StatusLine));
  text_show_->setToolTip(Q(run.StatusToolTip));
  canvas_->DrawScene(run.Scene);
  // Details are offered only for a successful data-mode fit with computed parameters and a form
  // from 1 to 28. Saving the form and mode keeps ShowFitDetails on the fit that was drawn even if
  // the combos change later.
  details_ready_ = is_data_mode_ && run.FitOk && !settings.FixedParameters && function_index_ >= 1 &&
                   function_index_ <= 28;
  details_form_ = function_index_;
  details_mode_ = settings.LinearTermMode;
  // Shown after the scene is drawn, so the graph is already on screen behind the message.
  if (!run.FitOk) ShowMessage(this, QString::fromUtf8(kGraphFitFaultText), QString::fromUtf8(kGraphFitFaultTitle));
}

void FormXgFenXi::ShowFitDetails() {
  // Also guarded here, although the menu entry's enable check reads the same flag.
  if (!details_ready_) return;
  const int form = details_form_;
  const int mode = details_mode_;
  // The lambda recomputes the details for whichever confidence level the details window requests,
  // using the form and mode saved by the last RunAnalysis.
  FormNiHeXiangQing window(
      [this, form, mode](double level) {
        BusyCursor busy;
        // The plot's own names: with the order swapped X is the selection's Y.
        return OneVariableDetails(form, mode, plot_.PointCount, plot_.YValues, plot_.XValues, true, level, true,
                                  plot_.XAxisName, plot_.YAxisName);
      },
      this);
  // exec is modal, so plot_ cannot change while the lambda still refers to it.
  window.exec();
}

void FormXgFenXi::ShowNonlinearFit() {
  // The same condition that enables the menu entry.
  if (!is_data_mode_ || plot_.PointCount < 2) return;
  FormFeiXianXing window(plot_, this);
  window.exec();
}

void FormXgFenXi::ReportAllFunctions() {
  frame_read_->show();
  frame_read_->raise();
  // The time label is reset before the possible question, so a declined run leaves no old timing.
  label_miao_->setText(QStringLiteral("00000"));
  // At 90 or more points the user must confirm the possibly long run; declining hides the frame
  // again.
  if (plot_.PointCount >= 90 &&
      !AskYesNo(this, QStringLiteral("当数据的行数超过几十行后，计算时间将逐渐增加，有可能从几分钟逐步增加到几十分钟。请你耐心等待！"))) {
    frame_read_->hide();
    return;
  }
  BusyCursor busy;
  // Elapsed time is the difference of two NowInDays readings, formatted by ElapsedTimeText after
  // the report has been built on the interface thread.
  const double start = NowInDays();
  const FunctionReportInput in =
      FunctionReportInputFor(plot_, state_.selection, check_shun_xu_->isChecked(), combo_die_jia_->currentIndex(),
                             state_.error_baseline, state_.error_baseline_text, Today());
  text_read_->setPlainText(Q(BuildFunctionReport(in).text));
  label_miao_->setText(Q(ElapsedTimeText(NowInDays() - start)));
}

}  // namespace chengheng
