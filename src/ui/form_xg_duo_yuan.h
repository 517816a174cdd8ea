#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "fitting/multivariate.h"
#include "ui/app_state.h"
#include "ui/platform/background_run.h"

class QLabel;
class QPushButton;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QGroupBox;

namespace chengheng {

class ClickableLabel;

// The multivariate window: Y = A + B1*f1(X1) + ... over the columns of the
// table, each through a chosen transform and pre-treatment.
class FormXgDuoYuan : public QDialog {
  Q_OBJECT

 public:
  explicit FormXgDuoYuan(AppState& state, QWidget* parent = nullptr);

  // Runs the analysis of the current settings.
  void RunAnalysis();
  // Restores the default settings.
  void ApplyDefaults();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A close during a run stops it first.
  void done(int result) override;
  // Escape during a run stops it and keeps the window open.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static constexpr int kColumns = Workspace::kColumnLimit;

  void BuildControls();
  void ClearResults();
  void ShowInstruction(bool mended);
  void OnCheckCs(int i);
  void OnCheckYx(int i);
  void OnTransformChoice(int i);
  void RecountSelected();
  ColumnChoices Choices() const;
  void ShowProgress();
  void ShowReportPanel();
  void EndFailed(double start_days, bool started);

  AppState& state_;
  BackgroundRun run_;  // the fit, off the interface thread
  MultivariateTable table_;
  // The model of the last solved run, for its details (until a setting
  // changes).
  bool details_ready_ = false;
  MultivariateModel details_model_;
  int details_y_ = 0;
  bool checks_enabled_ = false;
  int selected_count_ = 0;
  QString saved_instruction_;
  bool notice_shown_ = false;  // the line above the boxes shows the recomputation notice
  QString progress_text_;

  std::array<QGroupBox*, kColumns + 1> frame_xg_{};
  std::array<QCheckBox*, kColumns + 1> check_cs_{};
  std::array<QCheckBox*, kColumns + 1> check_yx_{};
  std::array<QComboBox*, kColumns + 1> combo_fx_{};
  std::array<QComboBox*, kColumns + 1> combo_cs_{};
  std::array<QLineEdit*, kColumns + 1> text_name_{};
  std::array<QLineEdit*, kColumns + 1> text_cs_{};
  QLabel* label02_ = nullptr;
  QLabel* label04_ = nullptr;
  QComboBox* combo_wcx_ = nullptr;
  ClickableLabel* label_rr_ = nullptr;
  ClickableLabel* label_qq_ = nullptr;
  ClickableLabel* label_xg_show_ = nullptr;
  QLineEdit* text_rr_ = nullptr;
  QLineEdit* text_qq_ = nullptr;
  QLabel* label_read_ = nullptr;
  QGroupBox* frame_read_ = nullptr;
  QPlainTextEdit* text_read_ = nullptr;
  QLabel* label_miao_ = nullptr;
};

}  // namespace chengheng
