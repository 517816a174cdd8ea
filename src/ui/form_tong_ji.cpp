/*
 * Shows statistics for each workspace column in a read-only grid, at a number of decimals the user
 * picks. The constructor builds the controls and writes the item names and the three column
 * placeholders into the grid. It then starts a 300 ms single-shot timer. On the timer's first call
 * the list has no choice yet, so OnDecimalsChoice selects the default entry. That selection comes
 * back into OnDecimalsChoice through currentIndexChanged, which computes the table from
 * state_.workspace and writes it. From then on, every change in the list rewrites the figures.
 */
#include "ui/form_tong_ji.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "reports/statistics_table.h"
#include "ui/form_zhi_shi.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

constexpr int kSheetRows = 20;
// Leaves room for the label column, since table column c is written to grid column c + 1.
constexpr int kSheetColumns = Workspace::kColumnLimit + 2;

}  // namespace

FormTongJi::FormTongJi(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName(QStringLiteral("FormTongJi"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 14970, 8610);
  setFont(SongFont(14.25));
  BuildControls();
  SetUpSheet();
  timer_b_->start();
}

void FormTongJi::BuildControls() {
  auto* title = MakeLabel(this, "LabelName", QStringLiteral("数 据 统 计 分 析"), 240, 150, 6000, 600);
  SetTitleLook(title);

  combo_wei_ = MakeCombo(this, "ComboWei", 9360, 210, 2250, 420);
  for (const std::string& e : StatisticsDecimalsEntries()) combo_wei_->addItem(Q(e));
  // No entry is chosen, so the timer's first call can pick the default and, through the change
  // signal, trigger the first fill.
  combo_wei_->setCurrentIndex(-1);
  combo_wei_->setToolTip(QStringLiteral("统一设定输出系数的小数格式"));
  connect(combo_wei_, &QComboBox::currentIndexChanged, this, &FormTongJi::OnDecimalsChoice);

  auto* zhi_shi = MakeButton(this, "dcButZhiShi", QStringLiteral("基础知识"), 12000, 180, 2730, 480);
  connect(zhi_shi, &QPushButton::clicked, this, [this] {
    FormZhiShi page(this);
    CentreOnScreen(&page);
    page.exec();
  });

  sheet_b_ = new SpreadsheetGrid(kSheetRows, kSheetColumns, this);
  sheet_b_->setObjectName(QStringLiteral("SheetB"));
  PlaceTwips(sheet_b_, 240, 900, 14490, 6210);

  const double note_width = 14490;
  MakeLabel(this, "Label01",
            QStringLiteral("方差（Variance）是累积各个数据与平均值之差的平方和后再取平均数；方差等于均方差的平方，V = δ^ 2 。"),
            240, 7200, note_width, 390);
  MakeLabel(this, "Label1",
            QStringLiteral("均方差(Mean Square Error)也称为标准偏差或标准差(Standard Deviation)；变异系数 = 均方差 ÷ 平均值。"),
            240, 7620, note_width, 390);
  MakeLabel(this, "Label2",
            QStringLiteral("样本均方差等参数计算中使用频数为（N-1)的分母，总体均方差等参数计算中使用频数为 (N) 的分母。"),
            240, 8040, note_width, 390);

  timer_b_ = new QTimer(this);
  timer_b_->setObjectName(QStringLiteral("TimerB"));
  timer_b_->setInterval(300);
  timer_b_->setSingleShot(true);
  connect(timer_b_, &QTimer::timeout, this, &FormTongJi::OnDecimalsChoice);
}

void FormTongJi::SetUpSheet() {
  SetUpNamedTableSheet(sheet_b_, 14, 116.25, 24);

  const StatisticsColumn& labels = StatisticsItemLabels();
  const auto& placeholders = StatisticsPlaceholderNames();
  sheet_b_->Edit([&](CellTable& cells) {
    // Item labels go down column 1 from row 1. The placeholders fill row 1, columns 2 to 4, until
    // the first fill overwrites them.
    for (int r = 1; r <= kStatisticsRows; ++r) cells.Set(r, 1, labels[static_cast<std::size_t>(r)]);
    for (int c = 0; c < 3; ++c) cells.Set(1, c + 2, placeholders[static_cast<std::size_t>(c)]);
  });
}

void FormTongJi::OnDecimalsChoice() {
  // Only the first timer call finds no choice. Choosing here emits currentIndexChanged, which
  // calls this method again with a valid index.
  if (combo_wei_->currentIndex() < 0) {
    combo_wei_->setCurrentIndex(kStatisticsDefaultEntry);
    return;
  }
  decimals_ = StatisticsDecimalsOfEntry(combo_wei_->currentIndex());
  ShowStatistics();
}

void FormTongJi::ShowStatistics() {
  // The table is recomputed from the shared workspace on every call, so it reflects the data as it
  // stands at that moment.
  const std::vector<StatisticsColumn> table = StatisticsTable(state_.workspace, decimals_);
  sheet_b_->Edit([&](CellTable& cells) {
    // Column 0 of the table is skipped, and table column c lands in grid column c + 1. For
    // example, table column 1 fills grid column 2, rows 1 to kStatisticsRows.
    for (std::size_t c = 1; c < table.size(); ++c) {
      for (int r = 1; r <= kStatisticsRows; ++r) {
        cells.Set(r, static_cast<int>(c) + 1, table[c][static_cast<std::size_t>(r)]);
      }
    }
  });
}

}  // namespace chengheng
