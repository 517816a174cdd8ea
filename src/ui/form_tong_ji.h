#pragma once

#include <QDialog>

#include "ui/app_state.h"

class QComboBox;
class QTimer;

namespace chengheng {

class SpreadsheetGrid;

// The statistics window: count, extremes, mean, sum, variances, deviations
// and coefficients of variation of every valid column of the workspace, in a
// grid, with a chosen number of decimals.
class FormTongJi : public QDialog {
  Q_OBJECT

 public:
  explicit FormTongJi(AppState& state, QWidget* parent = nullptr);

 private:
  void BuildControls();
  void SetUpSheet();
  void OnDecimalsChoice();
  void ShowStatistics();

  AppState& state_;
  int decimals_ = 4;

  QComboBox* combo_wei_ = nullptr;
  SpreadsheetGrid* sheet_b_ = nullptr;
  QTimer* timer_b_ = nullptr;
};

}  // namespace chengheng
