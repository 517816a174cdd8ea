#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

#include "reports/fit_details_report.h"

class QComboBox;
class QLabel;

namespace chengheng {

class SpreadsheetGrid;

// The residuals of a fit drawn against X or against the fitted values,
// with the zero line.
class ResidualPlot : public QWidget {
  Q_OBJECT

 public:
  explicit ResidualPlot(QWidget* parent = nullptr);
  void SetPoints(std::vector<double> along, std::vector<double> residuals, const QString& along_name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<double> along_;
  std::vector<double> residuals_;
  QString along_name_;
};

// The fit details window (拟合详情): the parameter table, the figures of
// the whole fit, the residual table and the residual plot of one fit, at a
// confidence level the user chooses. The tables copy with Ctrl+C (TAB
// separated) and the residual table saves as CSV.
class FormNiHeXiangQing : public QDialog {
  Q_OBJECT

 public:
  // compute gives the details at a level (0.90, 0.95, 0.99), per-point
  // figures included.
  using Compute = std::function<NamedFitDetails(double level)>;
  explicit FormNiHeXiangQing(Compute compute, QWidget* parent = nullptr);

 private:
  void BuildControls();
  void OnLevelChoice();
  void ShowPlot();
  void OnSave();

  Compute compute_;
  NamedFitDetails details_;
  QComboBox* combo_shui_ping_ = nullptr;
  QComboBox* combo_tu_ = nullptr;
  SpreadsheetGrid* sheet_can_shu_ = nullptr;
  SpreadsheetGrid* sheet_tong_ji_ = nullptr;
  SpreadsheetGrid* sheet_can_cha_ = nullptr;
  ResidualPlot* plot_ = nullptr;
  QLabel* label_zhu_ = nullptr;
};

// The read-only grids of a fit's tables, shared by the windows that show
// them: a grid of rows x columns for a table with names along its top row
// and its left column (copied with Ctrl+C as TAB-separated text), one for
// the fit's figures (names down the left only), and the writing of a table
// of texts into a grid from A1, emptying the rest.
SpreadsheetGrid* MakeTableSheet(QWidget* parent, const char* name, int rows, int columns, double x, double y,
                                double w, double h);
SpreadsheetGrid* MakeFiguresSheet(QWidget* parent, const char* name, int rows, double x, double y, double w,
                                  double h);
void ShowTable(SpreadsheetGrid* sheet, const TextGrid& table);

// The confidence levels of a fit's intervals and tests, as a list offers
// them: fills it with 90%, 95% and 99%, 95% chosen; the level chosen.
void FillLevelChoice(QComboBox* combo);
double ChosenLevel(const QComboBox* combo);

// The entry to the analyses beyond a window's own: a link-style label
// "更多分析…" that opens a menu of them, the same menu as the context menu
// of the given widgets and as the shortcut Ctrl+D. Each action runs its
// function; `available` tells whether it can run now (otherwise the menu
// shows it disabled).
struct MoreAnalysis {
  QString caption;
  std::function<bool()> available;
  std::function<void()> run;
  std::function<bool()> checked = {};  // when set, the item is a switch showing this state
};
QLabel* MakeMoreAnalysisEntry(QWidget* window, double x_twips, double y_twips, std::vector<MoreAnalysis> actions,
                              const std::vector<QWidget*>& context_widgets);

// The details window of a multivariate model or of a combination fit.
void ShowMultivariateDetails(QWidget* parent, const MultivariateTable& table, int y_column,
                             const MultivariateModel& model);
void ShowCombinationDetails(QWidget* parent, const CombinationResult& result);

}  // namespace chengheng
