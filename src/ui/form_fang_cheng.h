#pragma once

#include <QDialog>

#include "ui/platform/background_run.h"

class QLabel;
class QComboBox;
class QPushButton;

namespace chengheng {

class SpreadsheetGrid;

// The linear equation system window: a system of 2..24 equations typed into
// a grid, solved by Cramer's rule and shown as one line of results.
class FormFangCheng : public QDialog {
  Q_OBJECT

 public:
  explicit FormFangCheng(QWidget* parent = nullptr);

  // Lays the grid out for the chosen number of unknowns.
  void LayOut();
  // Reads the system from the grid and solves it.
  void Solve();

 protected:
  // A close or Escape during a solve stops it first.
  void done(int result) override;
  // Escape during a solve stops it and keeps the window open.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void FillTemplate();
  int Order() const;
  // A pasted block of equations (Y and n coefficients a line) into the value
  // cells from the equation row `row` on; false for any other block, which
  // the grid then pastes cell by cell.
  bool PasteEquations(const QString& text, int row);

  QLabel* label_jie_guo_ = nullptr;
  QComboBox* combo_fcz_ = nullptr;
  SpreadsheetGrid* sp_biao_ = nullptr;
  QPushButton* but_ji_suan_ = nullptr;
  BackgroundRun run_;  // the solve, off the interface thread
};

}  // namespace chengheng
