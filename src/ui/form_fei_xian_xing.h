#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "data/plot_data.h"
#include "graph/plot_scene.h"
#include "nonlinear/formula.h"
#include "nonlinear/nonlinear_fit.h"
#include "ui/platform/background_run.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace chengheng {

class PlotCanvas;
class SpreadsheetGrid;

// The nonlinear model window (非线性模型拟合): a model typed as a formula in
// x or taken from the templates, its start values, the least-squares fit of
// the graph window's points on the original scale, its parameter table and
// figures, and the points with the fitted curve (before a fit, or after a
// failed one, the curve of the start values, faintly). The fit runs on a
// worker thread and stops on Escape; its details open in the fit-details
// window.
class FormFeiXianXing : public QDialog {
  Q_OBJECT

 public:
  // data: the points (indexed 1..PointCount) with their column names.
  explicit FormFeiXianXing(const PlotData& data, QWidget* parent = nullptr);

  // Fits the model from the start values in the table.
  void RunFit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  void OnTemplateChoice();
  void OnFormulaEdited();
  void OnFormulaChanged();
  void OnStartValuesChanged();
  void OnLevelChoice();
  void ShowFitDetails();
  // Rewrites the names of the start-value table for the formula's
  // parameters, keeping the values typed for names that remain.
  void ShowParameterNames(const std::vector<std::string>& names);
  // The table's names row, then one row per parameter: its name and value.
  void WriteStartTable(const std::vector<std::string>& names, const std::vector<std::string>& values);
  // The start values as typed, one per parameter; nothing (after telling
  // the user which one) when one is not a plain decimal number.
  std::optional<std::vector<double>> ReadStartValues(bool tell);
  // Back to the state before a fit: no tables, no result, the start curve.
  void ClearResult(const QString& status, bool failed);
  void ShowResultTables();
  // The points with the curve of the fit when there is one, otherwise with
  // the curve of the start values, faintly.
  void DrawPlot();

  PlotData data_;
  AxesSetUp axes_;
  std::optional<Formula> model_;  // the formula as typed, when it parses
  // The converged fit shown, with the model it was made of.
  std::optional<Formula> fitted_model_;
  NonlinearFitResult fit_;
  BackgroundRun run_;  // the fit, off the interface thread

  QComboBox* combo_mo_ban_ = nullptr;
  QLineEdit* text_gong_shi_ = nullptr;
  QLabel* label_cuo_wu_ = nullptr;
  SpreadsheetGrid* sheet_chu_zhi_ = nullptr;
  QSpinBox* spin_die_dai_ = nullptr;
  QComboBox* combo_shui_ping_ = nullptr;
  QPushButton* but_ni_he_ = nullptr;
  QPushButton* but_xiang_qing_ = nullptr;
  PlotCanvas* canvas_ = nullptr;
  QLabel* label_zhuang_tai_ = nullptr;
  SpreadsheetGrid* sheet_can_shu_ = nullptr;
  SpreadsheetGrid* sheet_tong_ji_ = nullptr;
};

}  // namespace chengheng
