/*
 * Fits a typed or template formula to the points of a PlotData by nonlinear least squares, and
 * shows the fit in tables and a plot. Each change to the formula is parsed into model_, whose
 * parameter names drive the start-value table. A converged fit stores its copy of the formula and
 * its result in fitted_model_ and fit_. Changes to the formula or the start values go through
 * ClearResult, which drops the fit, and are followed by a redraw. The fit runs on a BackgroundRun
 * with the model's controls locked, and Escape or closing the window stops it.
 */
#include "ui/form_fei_xian_xing.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <exception>

#include "numeric/display_width.h"
#include "numeric/number_text.h"
#include "numeric/to_number.h"
#include "picture/twips.h"
#include "reports/fit_details_report.h"
#include "ui/form_ni_he_xiang_qing.h"
#include "ui/platform/control_table.h"
#include "ui/platform/plot_canvas.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kRed(200, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kGreen(0, 110, 0);

const QString kMessageTitle = QStringLiteral("非线性拟合");

constexpr ControlKind kL = ControlKind::kLabel, kB = ControlKind::kButton, kCo = ControlKind::kCombo,
                      kE = ControlKind::kLineEdit;

// The controls in Tab order, in twips: the model on the left, the figures
// of the fit and the plot beside it, the status line and the parameter
// table below.
constexpr ControlSpec kControls[] = {
    {kL, "LabelName", "非 线 性 模 型 拟 合", 240, 150, 4920, 600},
    {kL, "LabelSubject", nullptr, 5280, 270, 11040, 390},
    {kL, "LabelMoBan", "模型模板", 240, 900, 1080, 330},
    {kCo, "ComboMoBan", nullptr, 1320, 840, 4920, 420, "内置模型：选中后填入公式，并按数据估计各参数的初值"},
    {kL, "LabelGongShi", "公式 y =", 240, 1440, 1080, 330},
    {kE, "TextGongShi", nullptr, 1320, 1380, 4920, 420,
     "变量为 x，其他名称为参数；运算 + − * / ^，函数 exp ln log10 sqrt sin cos tan arctan，角度用弧度"},
    {kL, "LabelCuoWu", nullptr, 1320, 1830, 4920, 540},
    {kL, "LabelDieDai", "迭代上限", 3960, 2505, 1080, 330},
    {kCo, "ComboShuiPing", nullptr, 3960, 2970, 2280, 420, "参数区间与检验的置信水平"},
    {kB, "dcButNiHe", "拟　合", 3960, 3540, 2280, 480, "从初值出发，以最小二乘法拟合模型（按 Esc 停止）"},
    {kB, "dcButXiangQing", "拟合详情…", 3960, 4140, 2280, 480, "参数检验、残差表与残差图"},
    {kB, "dcButExit", "关 闭 窗 体", 3960, 4740, 2280, 480, "关闭该窗体"},
    {kL, "LabelZhuangTai", nullptr, 240, 5340, 16080, 390},
};

// The plot, in twips: its own size, so the scene's texts keep their sizes.
constexpr double kPlotX = 10200, kPlotY = 840, kPlotWidth = 6120, kPlotHeight = 4380;
// The number of samples SampleCurve takes for the curve across the x axis.
constexpr int kCurveSamples = 400;

// The start-value table: a row of names, then one row per parameter.
constexpr int kStartRows = 1 + kMaxFormulaParameters;
constexpr int kParameterColumns = 7;  // 参数 估计值 标准误差 t值 p值 下限 上限

}  // namespace

FormFeiXianXing::FormFeiXianXing(const PlotData& data, QWidget* parent) : QDialog(parent), data_(data) {
  setObjectName(QStringLiteral("FormFeiXianXing"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 16560, 8820);
  setFont(SongFont(11));
  // The axes come from the data's ranges here, and every redraw uses them.
  axes_ = SetUpAxes(AxisControls{}, true, data_.YMin, data_.YMax, data_.XMin, data_.XMax);
  BuildControls();
  // The controls must exist before ClearResult and DrawPlot run, so both come after BuildControls.
  ClearResult(QString(), false);
  DrawPlot();
}

void FormFeiXianXing::BuildControls() {
  MakeControls(this, kControls);
  SetTitleLook(Control<QLabel>(this, "LabelName"));
  const QString subject = QStringLiteral("Y：%1    X：%2    共 %3 组数据")
                              .arg(Q(data_.YAxisName), Q(data_.XAxisName))
                              .arg(data_.PointCount);
  auto* label_subject = Control<QLabel>(this, "LabelSubject");
  label_subject->setText(subject);
  label_subject->setToolTip(subject);

  combo_mo_ban_ = Control<QComboBox>(this, "ComboMoBan");
  combo_mo_ban_->addItem(QStringLiteral("自定义公式"));
  // Entry 0 is the custom formula, so template t sits at index t + 1; the handlers subtract 1.
  for (const NonlinearTemplate& t : NonlinearTemplates()) combo_mo_ban_->addItem(QString::fromUtf8(t.caption));
  // activated fires only on the user's choice, not when OnFormulaEdited resets the index to 0, so
  // that reset does not refill the formula.
  connect(combo_mo_ban_, &QComboBox::activated, this, &FormFeiXianXing::OnTemplateChoice);

  text_gong_shi_ = Control<QLineEdit>(this, "TextGongShi");
  text_gong_shi_->setMaxLength(kMaxFormulaLength);
  // textEdited fires only on typing, while textChanged also fires on a template's setText. A
  // template therefore fills the formula without marking it as custom, and both paths still parse
  // the text.
  connect(text_gong_shi_, &QLineEdit::textEdited, this, &FormFeiXianXing::OnFormulaEdited);
  connect(text_gong_shi_, &QLineEdit::textChanged, this, &FormFeiXianXing::OnFormulaChanged);
  label_cuo_wu_ = Control<QLabel>(this, "LabelCuoWu");
  label_cuo_wu_->setWordWrap(true);
  label_cuo_wu_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetTextColor(label_cuo_wu_, kRed);

  // The start values: names on the left (kept as the formula has them),
  // values typed on the right.
  sheet_chu_zhi_ = new SpreadsheetGrid(kStartRows, 2, this);
  sheet_chu_zhi_->setObjectName(QStringLiteral("SheetChuZhi"));
  sheet_chu_zhi_->setToolTip(QStringLiteral("各参数的初值（十进制数）"));
  PlaceTwips(sheet_chu_zhi_, 240, 2460, 3600, 2760);
  SetUpNamedTableSheet(sheet_chu_zhi_, 11, 40, 18, QColor(240, 240, 240));
  sheet_chu_zhi_->SetColumnWidth(2, PointsToPixels(80));
  connect(sheet_chu_zhi_, &SpreadsheetGrid::CellsChanged, this, &FormFeiXianXing::OnStartValuesChanged);

  spin_die_dai_ = new QSpinBox(this);
  spin_die_dai_->setObjectName(QStringLiteral("SpinDieDai"));
  spin_die_dai_->setRange(1, 100000);
  spin_die_dai_->setValue(kDefaultNonlinearIterations);
  spin_die_dai_->setToolTip(QStringLiteral("阻尼迭代的最多步数"));
  PlaceTwips(spin_die_dai_, 5040, 2460, 1200, 420);

  combo_shui_ping_ = Control<QComboBox>(this, "ComboShuiPing");
  FillLevelChoice(combo_shui_ping_);
  connect(combo_shui_ping_, &QComboBox::currentIndexChanged, this, &FormFeiXianXing::OnLevelChoice);

  but_ni_he_ = Control<QPushButton>(this, "dcButNiHe");
  but_ni_he_->setEnabled(false);
  connect(but_ni_he_, &QPushButton::clicked, this, &FormFeiXianXing::RunFit);
  but_xiang_qing_ = Control<QPushButton>(this, "dcButXiangQing");
  connect(but_xiang_qing_, &QPushButton::clicked, this, &FormFeiXianXing::ShowFitDetails);
  connect(Control<QPushButton>(this, "dcButExit"), &QPushButton::clicked, this, &QDialog::reject);

  canvas_ = new PlotCanvas(this, kPlotWidth, kPlotHeight);
  canvas_->setObjectName(QStringLiteral("PictSC"));
  PlaceTwips(canvas_, kPlotX, kPlotY, kPlotWidth, kPlotHeight);

  label_zhuang_tai_ = Control<QLabel>(this, "LabelZhuangTai");
  label_zhuang_tai_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The figures sheet has as many rows as the summary grid of an empty result.
  sheet_tong_ji_ = MakeFiguresSheet(this, "SheetTongJi", static_cast<int>(SummaryTextGrid({}).size()), 6360, 840,
                                    3720, 4380);
  sheet_can_shu_ = MakeTableSheet(this, "SheetCanShu", kStartRows, kParameterColumns, 240, 5820, 16080, 2760);

  // The Tab order follows the work: model, start values, settings, run.
  QWidget* order[] = {combo_mo_ban_, text_gong_shi_, sheet_chu_zhi_, spin_die_dai_, combo_shui_ping_, but_ni_he_,
                      but_xiang_qing_, Control<QPushButton>(this, "dcButExit"), sheet_tong_ji_, sheet_can_shu_};
  // Each widget is placed after the one before it, which gives the listed order.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void FormFeiXianXing::OnTemplateChoice() {
  const int t = combo_mo_ban_->currentIndex() - 1;
  const auto templates = NonlinearTemplates();
  if (t < 0 || t >= static_cast<int>(templates.size())) return;
  // The formula's parameters give the table its names; the values come from
  // the data, for the user to change before the run.
  text_gong_shi_->setText(QString::fromUtf8(templates[static_cast<std::size_t>(t)].formula));
  const std::vector<double> start = TemplateStartValues(t, data_.PointCount, data_.YValues, data_.XValues);
  sheet_chu_zhi_->Edit([&](CellTable& cells) {
    for (int r = 2; r <= kStartRows; ++r) {
      const auto k = static_cast<std::size_t>(r - 2);
      // start[k] belongs to the k-th parameter in row k + 2. Rows past the estimates are emptied,
      // and so are all rows when the data allow no estimate.
      cells.Set(r, 2, k < start.size() ? GeneralText(start[k]) : std::string());
    }
  });
  // Puts the names back from the parsed model and redraws, so the plot shows the curve of the new
  // start values.
  OnStartValuesChanged();
  // This runs after OnStartValuesChanged, whose ClearResult would otherwise wipe the note.
  if (start.empty()) ClearResult(QStringLiteral("这组数据不能为该模板估计初值，请在初值表中填写。"), false);
}

void FormFeiXianXing::OnFormulaEdited() {
  // A template changed by hand is a formula of the user's own.
  const int t = combo_mo_ban_->currentIndex() - 1;
  const auto templates = NonlinearTemplates();
  if (t >= 0 && t < static_cast<int>(templates.size()) &&
      text_gong_shi_->text() != QString::fromUtf8(templates[static_cast<std::size_t>(t)].formula)) {
    // Retyping a template's exact formula keeps it selected; any other text turns the choice back
    // to custom.
    combo_mo_ban_->setCurrentIndex(0);
  }
}

void FormFeiXianXing::OnFormulaChanged() {
  const std::string text = S(text_gong_shi_->text());
  FormulaError error;
  // A blank formula empties the table, and a formula that parses renames the table while keeping
  // values by name.
  if (TrimBlanks(text).empty()) {
    model_.reset();
    label_cuo_wu_->clear();
    ShowParameterNames({});
  } else if (auto parsed = Formula::Parse(text, error)) {
    model_ = std::move(parsed);
    label_cuo_wu_->clear();
    ShowParameterNames(model_->Parameters());
  } else {
    // The table stays as it was while the formula is being typed.
    model_.reset();
    label_cuo_wu_->setText(Q(error.message));
  }
  // A fit is possible only with a parsed model.
  but_ni_he_->setEnabled(model_.has_value());
  ClearResult(QString(), false);
  DrawPlot();
}

void FormFeiXianXing::ShowParameterNames(const std::vector<std::string>& names) {
  std::vector<std::string> values(names.size());
  const CellTable& cells = sheet_chu_zhi_->Table();
  for (int r = 2; r <= kStartRows; ++r) {
    const std::string& name = cells.Raw(r, 1);
    // Values follow names, not rows. With a = 1 and b = 2 in the table, a new formula with
    // parameters b and c gets b = 2 and an empty c.
    const auto at = std::find(names.begin(), names.end(), name);
    if (!name.empty() && at != names.end()) values[static_cast<std::size_t>(at - names.begin())] = cells.Raw(r, 2);
  }
  WriteStartTable(names, values);
}

void FormFeiXianXing::WriteStartTable(const std::vector<std::string>& names, const std::vector<std::string>& values) {
  sheet_chu_zhi_->Edit([&](CellTable& t) {
    t.Set(1, 1, "名称");
    t.Set(1, 2, "初值");
    for (int r = 2; r <= kStartRows; ++r) {
      const auto k = static_cast<std::size_t>(r - 2);
      t.Set(r, 1, k < names.size() ? names[k] : std::string());
      // A name without a value gets an empty value cell, and rows past the last name are emptied
      // in both columns.
      t.Set(r, 2, k < names.size() && k < values.size() ? values[k] : std::string());
    }
  });
}

void FormFeiXianXing::OnStartValuesChanged() {
  // Typing may land on a name or below the last parameter: the names and
  // the empty rows are put back as the formula has them, the values stay.
  // (A formula that does not parse leaves the table as it is.)
  if (model_) {
    const std::vector<std::string>& names = model_->Parameters();
    std::vector<std::string> values;
    // Only the first names.size() value rows are read, so WriteStartTable drops a value typed
    // below them.
    for (std::size_t k = 0; k < names.size(); ++k) values.push_back(sheet_chu_zhi_->Table().Raw(static_cast<int>(k) + 2, 2));
    WriteStartTable(names, values);
  }
  ClearResult(QString(), false);
  DrawPlot();
}

std::optional<std::vector<double>> FormFeiXianXing::ReadStartValues(bool tell) {
  if (!model_) return std::nullopt;
  const std::vector<std::string>& names = model_->Parameters();
  std::vector<double> start;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Reading stops at the first parameter whose value is missing or not a plain decimal. tell
    // chooses whether the user is told; the plot reads the values silently.
    const std::string text = sheet_chu_zhi_->Table().Text(static_cast<int>(k) + 2, 2);
    const std::optional<double> value = ReadPlainDecimal(text);
    if (!value) {
      if (tell) {
        const QString name = Q(names[k]);
        ShowMessage(this,
                    text.empty() ? QStringLiteral("参数 %1 还没有初值，请在初值表中填写一个十进制数。").arg(name)
                                 : QStringLiteral("参数 %1 的初值“%2”不是十进制数，请改为如 0.5、-12 或 1.5E-3 的数。")
                                       .arg(name, Q(text)),
                    kMessageTitle, QMessageBox::Warning);
      }
      return std::nullopt;
    }
    start.push_back(*value);
  }
  return start;
}

void FormFeiXianXing::ClearResult(const QString& status, bool failed) {
  // Dropping fitted_model_ is what marks the fit as gone, because ShowResultTables, DrawPlot and
  // ShowFitDetails all test it.
  fitted_model_.reset();
  ShowTable(sheet_can_shu_, {});
  ShowTable(sheet_tong_ji_, {});
  but_xiang_qing_->setEnabled(false);
  label_zhuang_tai_->setText(status);
  SetTextColor(label_zhuang_tai_, failed ? kRed : kBlack);
}

void FormFeiXianXing::ShowResultTables() {
  // There is nothing to show before a fit. On a level change, the tables are worked out again for
  // the new confidence level from the stored fit.
  if (!fitted_model_) return;
  BusyCursor busy;
  const NamedFitDetails details = NonlinearDetails(*fitted_model_, data_.PointCount, data_.YValues, data_.XValues,
                                                   fit_, ChosenLevel(combo_shui_ping_), false, data_.XAxisName, data_.YAxisName);
  ShowTable(sheet_can_shu_, ParameterTextGrid(details));
  ShowTable(sheet_tong_ji_, SummaryTextGrid(details));
}

void FormFeiXianXing::OnLevelChoice() { ShowResultTables(); }

void FormFeiXianXing::DrawPlot() {
  PlotSceneInput in;
  in.CanvasWidth = kPlotWidth;
  in.CanvasHeight = kPlotHeight;
  in.YAxis = axes_.YAxis;
  in.XAxis = axes_.XAxis;
  in.IsDataMode = true;
  in.PointCount = data_.PointCount;
  in.YValues = data_.YValues;
  in.XValues = data_.XValues;
  // Ticks and points as on the graph window's canvas, which is twice as
  // high: scaled down with the plot, the tick labels would meet.
  in.MarkCanvasHeight = kCanvasHeightTwips;
  // The subject line names the axes: at this height their titles would
  // meet the tick labels. The line under the plot says what the curve is.
  in.AxisTitles = false;
  in.Curve = false;
  // The fitted curve; before a fit, the curve of the start values, faintly,
  // so that a start far from the points shows.
  const Formula* model = fitted_model_ ? &*fitted_model_ : model_ ? &*model_ : nullptr;
  // The parameters come from the fit when there is one, otherwise from the start table read
  // silently. Unreadable start values leave the plot without a curve.
  std::optional<std::vector<double>> b;
  if (fitted_model_) {
    b = fit_.parameters;
  } else if (model_) {
    b = ReadStartValues(false);
  }
  if (model != nullptr && b) {
    in.CorrelationLine = fitted_model_ ? "蓝线：拟合曲线" : "灰线：初值的曲线";
    in.Curves.push_back(SampleCurve(in.XAxis, kCurveSamples, fitted_model_ ? kCanvasBlue : kFaintCurveColour,
                                    [&](double x, double& y) { return model->Evaluate(x, *b, y, {}); }));
  }
  canvas_->DrawScene(BuildPlotScene(in));
}

void FormFeiXianXing::RunFit() {
  if (run_.Running() || !model_) return;
  const std::optional<std::vector<double>> start = ReadStartValues(true);
  if (!start) return;
  // The worker fits its own copy of the formula, and that copy becomes fitted_model_, so the
  // results stay tied to the formula that was fitted.
  const Formula model = *model_;
  const int iterations = spin_die_dai_->value();
  ClearResult(QStringLiteral("正在拟合……（按 Esc 停止）"), false);
  // repaint draws the status now rather than on a later pass of the event loop.
  label_zhuang_tai_->repaint();
  NonlinearFitResult fit;
  bool finished = false;
  {
    BusyCursor busy;
    // The model and its settings cannot change while the fit runs.
    const ControlsLock lock({combo_mo_ban_, text_gong_shi_, sheet_chu_zhi_, spin_die_dai_, combo_shui_ping_,
                             but_ni_he_, but_xiang_qing_});
    const RunToolTip tip(this);
    // Run returns false when stopped. fit is written on the worker and read only after Run
    // returns.
    finished = run_.Run([&](const BackgroundRun::StopTest& stop) {
      try {
        fit = FitNonlinear(model, data_.PointCount, data_.YValues, data_.XValues, *start, iterations, stop);
      } catch (const std::exception&) {
        // Running out of memory leaves an empty result that carries this message for the checks
        // below.
        fit = NonlinearFitResult{};
        fit.message = "计算时内存不足，未能完成拟合。";
      }
    });
  }
  // A stop can show up either as an unfinished run or as a fit that reports kStopped, and neither
  // keeps a result.
  if (!finished || fit.outcome == NonlinearOutcome::kStopped) {
    ClearResult(QStringLiteral("计算已停止。"), false);
    DrawPlot();
    return;
  }
  // Any outcome other than convergence is a failure: a red status, a message box, and no result,
  // with any earlier fit already dropped by ClearResult.
  if (fit.outcome != NonlinearOutcome::kConverged) {
    ClearResult(Q(fit.message), true);
    DrawPlot();
    ShowMessage(this, Q(fit.message), kMessageTitle, QMessageBox::Warning);
    return;
  }
  // fit_ is replaced only by a converged fit.
  fit_ = std::move(fit);
  fitted_model_ = model;
  ShowResultTables();
  label_zhuang_tai_->setText(Q(fit_.message));
  SetTextColor(label_zhuang_tai_, kGreen);
  but_xiang_qing_->setEnabled(true);
  DrawPlot();
}

void FormFeiXianXing::ShowFitDetails() {
  if (!fitted_model_) return;
  FormNiHeXiangQing window(
      [this, model = *fitted_model_, fit = fit_](double level) {
        BusyCursor busy;
        return NonlinearDetails(model, data_.PointCount, data_.YValues, data_.XValues, fit, level, true,
                                data_.XAxisName, data_.YAxisName);
      },
      this);
  // exec blocks until the details window closes.
  window.exec();
}

void FormFeiXianXing::keyPressEvent(QKeyEvent* event) {
  if (!run_.StopOnEscape(event)) QDialog::keyPressEvent(event);
}

void FormFeiXianXing::done(int result) {
  // Stopping first ends a running fit before the dialog closes.
  run_.Stop();
  QDialog::done(result);
}

}  // namespace chengheng
