#pragma once

#include <QDialog>
#include <array>

#include "axis/axis_scaling.h"
#include "data/plot_data.h"
#include "ui/app_state.h"

class QLabel;
class QPushButton;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QGroupBox;

namespace chengheng {

class PlotCanvas;
class ClickableLabel;

// The one-variable analysis window: the points of two columns and the curve
// of a chosen function on a scaled graph, with the fitted (or hand-set)
// parameters and R, S and T; without data, the graph of any function. Also
// the function-by-function report over the graph.
class FormXgFenXi : public QDialog {
  Q_OBJECT

 public:
  explicit FormXgFenXi(AppState& state, QWidget* parent = nullptr);

  // Draws the graph and fits (or rates) the chosen function.
  void RunAnalysis();
  // Fits forms 1..28 and shows the ranked report over the graph.
  void ReportAllFunctions();

 private:
  void BuildControls();
  void Load();
  void OnFunctionChoice();
  void OnShunXu();
  void SetAxisManual(bool vertical, bool manual);
  void SetParametersFixed(bool fixed);
  void ShowFitDetails();
  // The nonlinear model window on the points shown (data mode, two or more).
  void ShowNonlinearFit();

  AppState& state_;
  PlotData plot_;
  bool is_data_mode_ = false;
  int function_index_ = 1;
  // The fit last drawn has details: data mode, fitted (not hand-set), forms
  // 1..28; its form and linear-term mode.
  bool details_ready_ = false;
  int details_form_ = 1;
  int details_mode_ = 1;
  double band_level_ = 0;  // above 0: the fitted curve's bands at this level
  std::uint32_t back_colour_;

  ClickableLabel* label_name_ = nullptr;
  QLineEdit* text_bt_ = nullptr;
  PlotCanvas* canvas_ = nullptr;
  QGroupBox* frame_read_ = nullptr;
  QPlainTextEdit* text_read_ = nullptr;
  QLabel* label_miao_ = nullptr;
  QLineEdit* text_show_ = nullptr;
  QLineEdit* text_su_bt_ = nullptr;
  QLineEdit* text_heng_bt_ = nullptr;
  QLabel* label_fn01_ = nullptr;
  QLabel* label_qn_ = nullptr;
  QLabel* label_fn02_ = nullptr;
  QCheckBox* check_shun_xu_ = nullptr;
  QComboBox* combo_bs_ = nullptr;
  QCheckBox* check_zhou_ming_ = nullptr;
  QCheckBox* check_lian_xian_ = nullptr;
  QCheckBox* check_yo_ = nullptr;
  QCheckBox* check_xo_ = nullptr;
  QComboBox* combo_yg_ = nullptr;
  QComboBox* combo_xg_ = nullptr;
  QLineEdit* text_y9_ = nullptr;
  QLineEdit* text_yo_ = nullptr;
  QLineEdit* text_x9_ = nullptr;
  QLineEdit* text_xo_ = nullptr;
  std::array<QPushButton*, 4> y_steps_{};  // CommY9Xiao, CommY9Da, CommYoXiao, CommYoDa
  std::array<QPushButton*, 4> x_steps_{};  // CommX9Xiao, CommX9Da, CommXoXiao, CommXoDa
  QCheckBox* check_han_shu_ = nullptr;
  QComboBox* combo_fx_ = nullptr;
  QLabel* label_fx_ = nullptr;
  QCheckBox* check_cs_ = nullptr;
  QComboBox* combo_die_jia_ = nullptr;
  std::array<QPushButton*, 4> comm_min_{};
  std::array<QLineEdit*, 4> text_cs_{};
  std::array<QPushButton*, 4> comm_max_{};
  QPushButton* but_fen_xi_ = nullptr;
  QPushButton* but_read_ = nullptr;
};

}  // namespace chengheng
