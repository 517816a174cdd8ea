/*
 * Shows the correlation coefficient of every pair of the workspace's valid columns in a read-only
 * grid one row and one column larger than the column count. The coefficient of columns i and j
 * sits in grid cell (i+1, j+1). The method combo rebuilds the matrix, tints, tooltips and the
 * collinearity line, while the decimals combo only rewrites the figures from the stored matrix. A
 * double-click on an off-diagonal coefficient stores that pair in chosen_ and accepts the dialog.
 */
#include "ui/form_xg_ju_zhen.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "reports/statistics_table.h"
#include "ui/platform/control_table.h"
#include "ui/platform/spreadsheet_grid.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {
namespace {

const QColor kDarkRed(128, 0, 0);
const QColor kEdge(240, 240, 240);
// A cell without a coefficient: a grey dash on white, unlike the grey edges.
const QColor kNoCoefficientText(128, 128, 128);

// The tints by verdict class (0 完全不相关 .. 5 完全相关): warm for a positive
// coefficient, through the program's own C0E0FF at 中度, cool for a negative
// one; the stronger the correlation, the deeper the tint.
const QColor kPositiveTints[6] = {QColor(255, 255, 255), QColor(255, 248, 238), QColor(255, 238, 218),
                                  QColor(255, 224, 192), QColor(250, 200, 155), QColor(240, 170, 120)};
const QColor kNegativeTints[6] = {QColor(255, 255, 255), QColor(240, 246, 252), QColor(222, 234, 248),
                                  QColor(196, 216, 242), QColor(165, 195, 235), QColor(130, 170, 225)};

constexpr ControlKind kL = ControlKind::kLabel, kB = ControlKind::kButton, kCo = ControlKind::kCombo;

// Each entry gives kind, object name, caption, position and size in twips, and an optional
// tooltip. LabelGongXian starts empty and is filled by OnMethodChoice; the combos are filled in
// BuildControls.
constexpr ControlSpec kControls[] = {
    {kL, "LabelName", "多 元 线 性 相 关 矩 阵", 240, 150, 6000, 600},
    {kCo, "ComboFangFa", nullptr, 6600, 210, 3000, 420, "相关系数的计算方法"},
    {kCo, "ComboWei", nullptr, 9840, 210, 2100, 420, "统一设定输出系数的小数格式"},
    {kB, "dcButExit", "关 闭 窗 体", 12240, 180, 2490, 480, "关闭该窗体"},
    {kL, "LabelGongXian", nullptr, 240, 7290, 14490, 390},
    {kL, "LabelShuoMing",
     "暖色为正相关，冷色为负相关，颜色越深相关越强；鼠标停在单元格上可查看 n、r、t、p。"
     "双击对角线以外的单元格，以该行为 Y、该列为 X 作一元相关性分析。",
     240, 7740, 14490, 660},
};

}  // namespace

FormXgJuZhen::FormXgJuZhen(const AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName(QStringLiteral("FormXgJuZhen"));
  setModal(true);
  SetUpFixedWindow(this, QStringLiteral(" 澄衡"), 14970, 8610);
  setFont(SongFont(12));
  BuildControls();
  SetUpSheet();
  // Called directly once so the grid is filled for the method combo's starting selection.
  OnMethodChoice();
}

void FormXgJuZhen::BuildControls() {
  MakeControls(this, kControls);
  SetTitleLook(Control<QLabel>(this, "LabelName"));

  combo_fang_fa_ = Control<QComboBox>(this, "ComboFangFa");
  for (const std::string& name : CorrelationMethodNames()) combo_fang_fa_->addItem(Q(name));
  connect(combo_fang_fa_, &QComboBox::currentIndexChanged, this, &FormXgJuZhen::OnMethodChoice);

  combo_wei_ = Control<QComboBox>(this, "ComboWei");
  for (const std::string& e : StatisticsDecimalsEntries()) combo_wei_->addItem(Q(e));
  // Set by hand because the index is set before the signal is connected, so OnDecimalsChoice does
  // not run for it.
  combo_wei_->setCurrentIndex(kStatisticsDefaultEntry);
  decimals_ = StatisticsDecimalsOfEntry(kStatisticsDefaultEntry);
  connect(combo_wei_, &QComboBox::currentIndexChanged, this, &FormXgJuZhen::OnDecimalsChoice);

  connect(Control<QPushButton>(this, "dcButExit"), &QPushButton::clicked, this, &QDialog::reject);

  label_gong_xian_ = Control<QLabel>(this, "LabelGongXian");
  SetTextColor(label_gong_xian_, kDarkRed);
  Control<QLabel>(this, "LabelShuoMing")->setWordWrap(true);

  const int size = state_.workspace.ValidColumnCount + 1;
  sheet_ju_zhen_ = new SpreadsheetGrid(size, size, this);
  sheet_ju_zhen_->setObjectName(QStringLiteral("SheetJuZhen"));
  PlaceTwips(sheet_ju_zhen_, 240, 900, 14490, 6240);
  connect(sheet_ju_zhen_, &SpreadsheetGrid::CellDoubleClicked, this, &FormXgJuZhen::OnCellDoubleClicked);
}

void FormXgJuZhen::SetUpSheet() {
  sheet_ju_zhen_->SetReadOnly(true);
  sheet_ju_zhen_->SetSelectionAsFrame(true);  // the tints carry the verdicts
  SetUpNamedTableSheet(sheet_ju_zhen_, 12, 60, 20, kEdge);
}

void FormXgJuZhen::OnMethodChoice() {
  // Item 1 selects Spearman; every other index, -1 included, selects Pearson.
  const auto method = combo_fang_fa_->currentIndex() == 1 ? CorrelationMethod::kSpearman : CorrelationMethod::kPearson;
  matrix_ = BuildCorrelationMatrix(state_.workspace, method);
  for (int i = 1; i <= matrix_.columns; ++i) {
    for (int j = 1; j <= matrix_.columns; ++j) {
      const CorrelationShade shade = CorrelationCellShade(matrix_.Cell(i, j));
      CellStyle tint;
      // A negative verdict class means no coefficient: the cell gets the white of class 0 and
      // centred grey text.
      if (shade.verdict_class < 0) {
        tint.alignment = Qt::AlignCenter;
        tint.background = kPositiveTints[0];
        tint.textColor = kNoCoefficientText;
      } else {
        tint.alignment = Qt::AlignRight;
        tint.textColor = QColor(0, 0, 0);  // a method may give a figure where the other gave none
        tint.background = shade.negative ? kNegativeTints[shade.verdict_class] : kPositiveTints[shade.verdict_class];
      }
      // Worked example: the pair of columns 2 and 3 is styled at grid cell (3, 4).
      sheet_ju_zhen_->SetStyle(CellRange{i + 1, j + 1, i + 1, j + 1}, tint);
      sheet_ju_zhen_->SetCellToolTip(i + 1, j + 1, Q(CorrelationToolTip(matrix_, i, j)));
    }
  }
  label_gong_xian_->setText(Q(CollinearityNotice(matrix_)));
  ShowFigures();
}

void FormXgJuZhen::OnDecimalsChoice() {
  // Only the figures change; tints, tooltips and the collinearity line stay from the last
  // OnMethodChoice.
  decimals_ = StatisticsDecimalsOfEntry(combo_wei_->currentIndex());
  ShowFigures();
}

void FormXgJuZhen::ShowFigures() {
  const TextGrid texts = CorrelationTextGrid(matrix_, decimals_);
  // texts[r][c] lands in grid row r+1 and column c+1, so the text grid is laid out from the
  // sheet's first cell.
  sheet_ju_zhen_->Edit([&](CellTable& cells) {
    for (std::size_t r = 0; r < texts.size(); ++r) {
      for (std::size_t c = 0; c < texts[r].size(); ++c) {
        cells.Set(static_cast<int>(r) + 1, static_cast<int>(c) + 1, texts[r][c]);
      }
    }
  });
}

void FormXgJuZhen::OnCellDoubleClicked(int row, int column) {
  // Worked example: a double-click on grid cell (4, 2) gives Y column 3 and X column 1. Cells in
  // the first row or column, beyond the matrix, or on the diagonal are ignored, and the dialog
  // stays open.
  const int y = row - 1;
  const int x = column - 1;
  if (y < 1 || x < 1 || y > matrix_.columns || x > matrix_.columns || y == x) return;
  chosen_ = ColumnPair{y, x};
  accept();
}

}  // namespace chengheng
