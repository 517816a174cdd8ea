#pragma once

#include <QDialog>
#include <optional>

#include "reports/correlation_matrix.h"
#include "ui/app_state.h"

class QComboBox;
class QLabel;

namespace chengheng {

class SpreadsheetGrid;

// The correlation matrix window: the coefficient of every pair of valid
// columns in a read-only grid tinted by the verdict, the significance in
// each cell's tooltip, a line naming a nearly collinear pair. A double-click
// on a pair closes the window and chooses that pair for the one-variable
// analysis.
class FormXgJuZhen : public QDialog {
  Q_OBJECT

 public:
  explicit FormXgJuZhen(const AppState& state, QWidget* parent = nullptr);

  // The pair the user double-clicked: Y the column of the cell's row, X the
  // column of its column (1..ValidColumnCount); nothing when the window was
  // closed otherwise.
  struct ColumnPair {
    int y = 0;
    int x = 0;
  };
  std::optional<ColumnPair> ChosenPair() const { return chosen_; }

 private:
  void BuildControls();
  void SetUpSheet();
  void OnMethodChoice();
  void OnDecimalsChoice();
  void ShowFigures();
  void OnCellDoubleClicked(int row, int column);

  const AppState& state_;
  CorrelationMatrix matrix_;
  int decimals_ = 0;
  std::optional<ColumnPair> chosen_;

  QComboBox* combo_fang_fa_ = nullptr;
  QComboBox* combo_wei_ = nullptr;
  SpreadsheetGrid* sheet_ju_zhen_ = nullptr;
  QLabel* label_gong_xian_ = nullptr;
};

}  // namespace chengheng
