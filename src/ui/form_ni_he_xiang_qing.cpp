/*
 * Builds the fit-details window and the helpers other fit windows share with it. The window is
 * given a Compute callback that turns a confidence level into details. It calls it once at 0.95 to
 * size its tables, then again on each level choice, refilling the parameter, figures and residual
 * tables, the note and the residual plot. ResidualPlot draws residuals against the first regressor
 * or the fitted values, as the second combo picks. MakeMoreAnalysisEntry ties a link, context
 * menus and Ctrl+D to one shared list of actions. The two Show…Details functions run the window
 * modally over multivariate or combination results.
 */
#include "ui/form_ni_he_xiang_qing.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "data/text_file.h"
#include "ui/platform/control_table.h"
#include "ui/platform/file_dialogs.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kEdge(240, 240, 240);
const QColor kDarkRed(128, 0, 0);

constexpr ControlKind kL = ControlKind::kLabel, kB = ControlKind::kButton, kCo = ControlKind::kCombo;

// Each spec gives kind, object name, caption (null when set later), position, size and an optional
// tooltip; BuildControls later fetches the controls by these names.
constexpr ControlSpec kControls[] = {
    {kL, "LabelName", "拟 合 详 情", 240, 150, 3600, 600},
    {kL, "LabelSubject", nullptr, 3900, 120, 3500, 690},
    {kCo, "ComboShuiPing", nullptr, 7500, 210, 1950, 420, "参数区间与检验的置信水平"},
    {kCo, "ComboTu", nullptr, 9550, 210, 1850, 420, "残差图的横轴"},
    {kB, "dcButBaoCun", "保存残差表", 11500, 180, 1650, 480, "将残差表存为 CSV 文件（UTF-8），可用电子表格打开"},
    {kB, "dcButExit", "关 闭 窗 体", 13250, 180, 1650, 480, "关闭该窗体"},
    {kL, "LabelZhu", nullptr, 240, 8130, 14660, 600},
};

// Indexed like the three entries FillLevelChoice adds, so the two lists must stay in the same
// order.
constexpr double kLevels[] = {0.90, 0.95, 0.99};

// Widest row of the grid, at least 1, so an empty table still makes a one-column sheet.
int Columns(const TextGrid& table) {
  std::size_t n = 1;
  for (const auto& row : table) n = std::max(n, row.size());
  return static_cast<int>(n);
}

// At least two rows, even for an empty or one-row table.
int Rows(const TextGrid& table) { return std::max<int>(static_cast<int>(table.size()), 2); }

}  // namespace

void FillLevelChoice(QComboBox* combo) {
  for (const char* level : {"置信水平 90%", "置信水平 95%", "置信水平 99%"}) combo->addItem(QString::fromUtf8(level));
  // Index 1 is 95%, the level the details window first computes at in its constructor.
  combo->setCurrentIndex(1);
}

// An out-of-range index, such as -1 from an empty combo, is clamped to 0 or 2 rather than reading
// outside kLevels.
double ChosenLevel(const QComboBox* combo) { return kLevels[std::clamp(combo->currentIndex(), 0, 2)]; }

// Writes every cell of the sheet, blanking those the table does not reach, so a smaller table
// after a level change leaves no stale text. Table cells beyond the sheet's size are dropped. The
// sheet is 1-based and the table 0-based.
void ShowTable(SpreadsheetGrid* sheet, const TextGrid& table) {
  sheet->Edit([&](CellTable& cells) {
    for (int r = 1; r <= cells.Rows(); ++r) {
      for (int c = 1; c <= cells.Cols(); ++c) {
        const auto ri = static_cast<std::size_t>(r - 1);
        const auto ci = static_cast<std::size_t>(c - 1);
        cells.Set(r, c, ri < table.size() && ci < table[ri].size() ? table[ri][ci] : std::string());
      }
    }
  });
}

SpreadsheetGrid* MakeTableSheet(QWidget* parent, const char* name, int rows, int columns, double x, double y,
                                double w, double h) {
  auto* sheet = new SpreadsheetGrid(rows, columns, parent);
  sheet->setObjectName(QString::fromUtf8(name));
  PlaceTwips(sheet, x, y, w, h);
  sheet->SetReadOnly(true);
  SetUpNamedTableSheet(sheet, 11, 40, 18, kEdge);
  return sheet;
}

SpreadsheetGrid* MakeFiguresSheet(QWidget* parent, const char* name, int rows, double x, double y, double w,
                                  double h) {
  SpreadsheetGrid* sheet = MakeTableSheet(parent, name, rows, 2, x, y, w, h);
  // Names down the left only: the first row holds a figure like the others.
  sheet->SetStyle(CellRange{1, 2, 1, 2},
                  CellStyle{.background = QColor(255, 255, 255), .alignment = Qt::AlignRight | Qt::AlignVCenter});
  sheet->SetStyle(CellRange{1, 1, 1, 1}, CellStyle{.textColor = QColor(0, 0, 0)});
  return sheet;
}

ResidualPlot::ResidualPlot(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  SetBackground(this, QColor(255, 255, 255));
}

// Points pair by index; the shorter of the two series bounds how many are drawn.
void ResidualPlot::SetPoints(std::vector<double> along, std::vector<double> residuals, const QString& along_name) {
  along_ = std::move(along);
  residuals_ = std::move(residuals);
  along_name_ = along_name;
  update();
}

void ResidualPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inner frame leaves 64 pixels on the left for the turned title and the residual ticks, and
  // 30 below for the abscissa title and its ticks.
  const QRectF frame = QRectF(rect()).adjusted(64, 12, -12, -30);
  p.setPen(QColor(0, 0, 0));
  p.drawRect(frame);
  p.drawText(QRectF(frame.left(), frame.bottom() + 4, frame.width(), 22), Qt::AlignCenter, along_name_);
  p.save();
  p.translate(14, frame.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-frame.height() / 2, -10, frame.height(), 20), Qt::AlignCenter, QStringLiteral("残差"));
  p.restore();
  // The range covers finite pairs only: the abscissa's low and high, and the largest absolute
  // residual, so zero sits on the frame's centre line.
  double x_low = 0, x_high = 0, r_high = 0;
  bool any = false;
  for (std::size_t i = 0; i < along_.size() && i < residuals_.size(); ++i) {
    if (!std::isfinite(along_[i]) || !std::isfinite(residuals_[i])) continue;
    x_low = any ? std::min(x_low, along_[i]) : along_[i];
    x_high = any ? std::max(x_high, along_[i]) : along_[i];
    r_high = std::max(r_high, std::fabs(residuals_[i]));
    any = true;
  }
  // With no finite pair, only the frame and titles are drawn.
  if (!any) return;
  // A single abscissa value is widened by 1 each side to avoid dividing by zero; for example, all
  // x = 3 gives a 2..4 scale with the points in the middle.
  if (x_high == x_low) {
    x_low -= 1;
    x_high += 1;
  }
  // All residuals zero: a scale of ±1 keeps them on the centre line.
  if (r_high == 0) r_high = 1;
  // Maps into the frame with a 6-pixel margin each side; residuals scale symmetrically, so r_high
  // reaches the top margin and -r_high the bottom one.
  const auto px = [&](double x) { return frame.left() + 6 + (x - x_low) / (x_high - x_low) * (frame.width() - 12); };
  const auto py = [&](double r) { return frame.center().y() - r / r_high * (frame.height() / 2 - 6); };
  // The scale's ends: ±the largest residual at the top and bottom, 0 on
  // the dashed line, the smallest and largest abscissa under the corners.
  p.save();
  QFont small = p.font();
  small.setPointSizeF(small.pointSizeF() * 0.75);
  p.setFont(small);
  // Four significant digits: 0.0123456 shows as 0.01235.
  const auto tick = [](double v) { return QString::number(v, 'g', 4); };
  const double r_top = py(r_high), r_bottom = py(-r_high);
  for (const auto& [y, value] : {std::pair{r_top, r_high}, std::pair{frame.center().y(), 0.0}, std::pair{r_bottom, -r_high}}) {
    p.drawText(QRectF(24, y - 8, frame.left() - 28, 16), Qt::AlignRight | Qt::AlignVCenter, tick(value));
  }
  const double bottom = frame.bottom() + 2;
  p.drawText(QRectF(frame.left(), bottom, frame.width() / 3, 14), Qt::AlignLeft | Qt::AlignTop, tick(x_low));
  p.drawText(QRectF(frame.right() - frame.width() / 3, bottom, frame.width() / 3, 14), Qt::AlignRight | Qt::AlignTop,
             tick(x_high));
  p.restore();
  p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
  p.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
  p.setPen(QPen(QColor(0, 0, 200), 1.2));
  for (std::size_t i = 0; i < along_.size() && i < residuals_.size(); ++i) {
    if (!std::isfinite(along_[i]) || !std::isfinite(residuals_[i])) continue;
    p.drawEllipse(QPointF(px(along_[i]), py(residuals_[i])), 2.5, 2.5);
  }
}

FormNiHeXiangQing::FormNiHeXiangQing(Compute compute, QWidget* parent)
    : QDialog(parent), compute_(std::move(compute)) {
  setObjectName(QStringLiteral("FormNiHeXiangQing"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 15150, 8850);
  setFont(SongFont(11));
  // Computed before BuildControls, because the subject and the sheets' sizes come from it. The
  // sheets keep these sizes, and ShowTable drops cells of a later table that fall outside them.
  details_ = compute_(0.95);
  BuildControls();
  // Recomputes at the combo's level, which is 95% here, then fills the tables, note and plot.
  OnLevelChoice();
}

void FormNiHeXiangQing::BuildControls() {
  const QString subject = Q(details_.subject);
  MakeControls(this, kControls);
  SetTitleLook(Control<QLabel>(this, "LabelName"));
  auto* label_subject = Control<QLabel>(this, "LabelSubject");
  // A subject too long for one line (a typed model with its columns) puts
  // its columns on a second line; the tooltip holds it whole.
  label_subject->setWordWrap(true);
  QString shown = subject;
  if (label_subject->fontMetrics().horizontalAdvance(subject) > label_subject->width()) {
    shown.replace(QStringLiteral("   Y："), QStringLiteral("\nY："));
  }
  label_subject->setText(shown);
  label_subject->setToolTip(subject);
  combo_shui_ping_ = Control<QComboBox>(this, "ComboShuiPing");
  FillLevelChoice(combo_shui_ping_);
  // Connected only after FillLevelChoice, so the index changes made while filling the combo do not
  // compute before the sheets exist.
  connect(combo_shui_ping_, &QComboBox::currentIndexChanged, this, &FormNiHeXiangQing::OnLevelChoice);
  combo_tu_ = Control<QComboBox>(this, "ComboTu");
  combo_tu_->addItem(QStringLiteral("残差对自变量"));
  combo_tu_->addItem(QStringLiteral("残差对拟合值"));
  // Switching the abscissa only redraws from the details already held, without calling compute_.
  connect(combo_tu_, &QComboBox::currentIndexChanged, this, &FormNiHeXiangQing::ShowPlot);
  connect(Control<QPushButton>(this, "dcButBaoCun"), &QPushButton::clicked, this, &FormNiHeXiangQing::OnSave);
  connect(Control<QPushButton>(this, "dcButExit"), &QPushButton::clicked, this, &QDialog::reject);
  label_zhu_ = Control<QLabel>(this, "LabelZhu");
  label_zhu_->setWordWrap(true);
  SetTextColor(label_zhu_, kDarkRed);

  const TextGrid parameters = ParameterTextGrid(details_);
  const TextGrid figures = SummaryTextGrid(details_);
  const TextGrid residuals = ResidualTextGrid(details_);
  sheet_can_shu_ = MakeTableSheet(this, "SheetCanShu", Rows(parameters), Columns(parameters), 240, 840, 9600, 2550);
  sheet_tong_ji_ = MakeFiguresSheet(this, "SheetTongJi", Rows(figures), 9960, 840, 4940, 4470);
  sheet_can_cha_ = MakeTableSheet(this, "SheetCanCha", Rows(residuals), Columns(residuals), 240, 3510, 9600, 4500);
  plot_ = new ResidualPlot(this);
  plot_->setObjectName(QStringLiteral("PlotCanCha"));
  PlaceTwips(plot_, 9960, 5430, 4940, 2580);
}

void FormNiHeXiangQing::OnLevelChoice() {
  details_ = compute_(ChosenLevel(combo_shui_ping_));
  ShowTable(sheet_can_shu_, ParameterTextGrid(details_));
  ShowTable(sheet_tong_ji_, SummaryTextGrid(details_));
  ShowTable(sheet_can_cha_, ResidualTextGrid(details_));
  // The note is the refusal text for the status followed, after two spaces, by the details' own
  // note; either may be empty, and the spaces appear only between two non-empty parts.
  QString note = QString::fromStdString(DetailsRefusal(details_.details.status));
  if (!details_.note.empty()) note += (note.isEmpty() ? QString() : QStringLiteral("  ")) + Q(details_.note);
  label_zhu_->setText(note);
  ShowPlot();
}

void FormNiHeXiangQing::ShowPlot() {
  const auto& points = details_.details.points;
  std::vector<double> along, residuals;
  // Falls back to fitted values when there are no regressor names, whatever the combo shows.
  const bool against_fitted = combo_tu_->currentIndex() == 1 || details_.regressor_names.empty();
  for (std::size_t i = 0; i < points.size(); ++i) {
    // regressors is 1-based: row i+1, column 1 holds point i's first regressor.
    along.push_back(against_fitted ? points[i].fitted : details_.regressors(static_cast<int>(i) + 1, 1));
    residuals.push_back(points[i].residual);
  }
  plot_->SetPoints(std::move(along), std::move(residuals),
                   against_fitted ? QStringLiteral("拟合值") : Q(details_.regressor_names.front()));
}

void FormNiHeXiangQing::OnSave() {
  // With no residual points there is nothing to save, so the refusal text for the status is shown
  // instead.
  if (details_.details.points.empty()) {
    ShowMessage(this, Q(DetailsRefusal(details_.details.status)));
    return;
  }
  const QString path = AskSaveCsvFileName(this, QStringLiteral("将残差表存储为---CSV 文件"));
  // An empty path ends the save without writing.
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) &&
      !AskYesNo(this, QStringLiteral("该文件已经存在！是否覆盖此文件？"), QStringLiteral("是否覆盖？"))) {
    return;
  }
  std::string error;
  // A failed write shows its error text; the window stays open either way.
  if (!WriteBytesFile(S(path), ResidualsCsv(details_), error)) {
    ShowMessage(this, QStringLiteral("存储残差表时出现异常！") + Q(error), QStringLiteral("存储异常"), QMessageBox::Warning);
  }
}

QLabel* MakeMoreAnalysisEntry(QWidget* window, double x_twips, double y_twips, std::vector<MoreAnalysis> actions,
                              const std::vector<QWidget*>& context_widgets) {
  auto* label = new QLabel(QStringLiteral("<a href=\"more\">更多分析…</a>"), window);
  label->setObjectName(QStringLiteral("LabelGengDuo"));
  label->setToolTip(QStringLiteral("拟合详情等更多分析（Ctrl+D）"));
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  PlaceTwips(label, x_twips, y_twips, 1250, 390);
  // The actions move into a shared_ptr, so the link, each context menu and the shortcut, which all
  // outlive this call, use one list.
  auto shared = std::make_shared<std::vector<MoreAnalysis>>(std::move(actions));
  // The menu is rebuilt on each opening, so each action's available and checked callbacks are
  // asked at that moment; an action without available is enabled.
  const auto show_menu = [window, shared](const QPoint& global) {
    QMenu menu(window);
    menu.setObjectName(QStringLiteral("MenuGengDuo"));
    for (const MoreAnalysis& a : *shared) {
      QAction* action = menu.addAction(a.caption);
      action->setEnabled(!a.available || a.available());
      if (a.checked) {
        action->setCheckable(true);
        action->setChecked(a.checked());
      }
      QObject::connect(action, &QAction::triggered, window, a.run);
    }
    // exec blocks until the menu closes; the menu and its actions are then destroyed with this
    // local.
    menu.exec(global);
  };
  QObject::connect(label, &QLabel::linkActivated, label,
                   [label, show_menu] { show_menu(label->mapToGlobal(QPoint(0, label->height()))); });
  for (QWidget* w : context_widgets) {
    // A right-click on these widgets opens the same menu at the cursor in place of their default
    // context menu.
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, w,
                     [w, show_menu](const QPoint& at) { show_menu(w->mapToGlobal(at)); });
  }
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), window);
  QObject::connect(shortcut, &QShortcut::activated, window, [shared] {
    // The shortcut runs the first analysis the menu offers, when it can.
    if (!shared->empty() && (!shared->front().available || shared->front().available())) shared->front().run();
  });
  return label;
}

void ShowMultivariateDetails(QWidget* parent, const MultivariateTable& table, int y_column,
                             const MultivariateModel& model) {
  // The callback captures table, model and the other arguments by reference; they last while exec
  // keeps the modal window open, and each level choice computes again with them.
  FormNiHeXiangQing window(
      [&](double level) {
        BusyCursor busy;
        return MultivariateDetails(table, y_column, model, level, true);
      },
      parent);
  window.exec();
}

void ShowCombinationDetails(QWidget* parent, const CombinationResult& result) {
  // As above, result is captured by reference and used only while exec runs.
  FormNiHeXiangQing window(
      [&](double level) {
        BusyCursor busy;
        return CombinationDetails(result, level, true);
      },
      parent);
  window.exec();
}

}  // namespace chengheng
