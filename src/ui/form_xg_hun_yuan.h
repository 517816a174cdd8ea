#pragma once

#include <QDialog>
#include <array>

#include "fitting/combination.h"
#include "ui/app_state.h"

class QLabel;
class QPushButton;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace chengheng {

// The combination regression window: Y = A + B*U + C*V + D*W with Y, U, V
// and W built from transformed columns joined by operators.
class FormXgHunYuan : public QDialog {
  Q_OBJECT

 public:
  explicit FormXgHunYuan(AppState& state, QWidget* parent = nullptr);

  // Fits the model and shows the parameters and R, S, T.
  void RunCombination();

 private:
  void BuildControls();
  void Load();
  void ClearFitDisplay();
  void OnTermChoice(int j);
  void RebuildGroupText(int group);
  void OnUseOfGroups();
  int OperatorItem(int k) const;
  CombinationTerm Term(int j) const;
  CombinationSetup Setup() const;

  AppState& state_;
  bool is_loaded_ = false;
  std::array<QCheckBox*, 4> check_cs_{};
  QPlainTextEdit* text_a0_ = nullptr;
  std::array<QComboBox*, 10> combo_fx_{};
  std::array<QComboBox*, 10> combo_xz_{};
  std::array<QComboBox*, 6> combo_fu_hao_{};
  std::array<QPlainTextEdit*, 4> text_b_{};
  std::array<QLabel*, 4> label_cs_{};
  std::array<QPushButton*, 4> comm_min_{};
  std::array<QLineEdit*, 4> text_cs_{};
  std::array<QPushButton*, 4> comm_max_{};
  QComboBox* combo_wcx_ = nullptr;
  QLabel* label6_ = nullptr;
  QLineEdit* text_c1_ = nullptr;
  QLineEdit* text_c2_ = nullptr;
  QLineEdit* text_c3_ = nullptr;
  QPlainTextEdit* text_read_ = nullptr;
  bool notice_shown_ = false;  // text_read_ holds the recomputation notice
  // The last solved fit, for its details (until a setting changes).
  bool details_ready_ = false;
  CombinationResult details_;
};

}  // namespace chengheng
