#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "data/grid_reading.h"
#include "data/workbook.h"
#include "ui/app_state.h"
#include "ui/platform/background_run.h"

class QLabel;
class QPushButton;
class QComboBox;
class QCheckBox;

namespace chengheng {

class SpreadsheetGrid;
class ClickableLabel;
struct CellMark;
struct LoadedData;

// The main window: the data grid, the read command, the choice of Y and X
// columns and of the k% error baseline, the file and editing commands, and a
// button for every analysis and tool.
class FormXgChuLi : public QWidget {
  Q_OBJECT

 public:
  explicit FormXgChuLi(AppState& state, QWidget* parent = nullptr);

  // Puts the window into the state before any read / after a read.
  void ResetReadState();
  void ShowReadResult();

  // The read command of the read button.
  void ReadRawData();

 private:
  void BuildControls();
  void LoadStartState();
  void RefreshErrorBaseline();
  void UpdateRestoreButton();
  // Records the grid in the restore history (when A1 holds something).
  // Pushes the grid onto the restore history when it holds any text; true
  // when it did hold some.
  bool RecordGrid();
  // Snapshot, read, tidy rewrite and the read state: the read command's steps.
  // The read: false when the grid held text but no data row (it then stays
  // as it was, with a message).
  bool ReadTheGrid();
  // Marks the cells the read took other than as they stood (read as 0 or
  // as the number they start with), and says how many on the steps line.
  void SetReadMarks(std::vector<CellMark> marks);
  void OnGridChanged();
  // The program put other content into the grid than was last read.
  void OnGridReplaced();
  bool FillAnalysisSelectionFromLists(bool need_x, const char* title_with_x);
  void OnOneVariable();
  void OnErrorAnalysis();
  void OnNeedsData(void (FormXgChuLi::*open)());
  void OnDeterminant(int index);
  void OnFunctionGraph();
  void OnSave();
  void OnLoad();
  // Runs a load's work off the interface thread, the window taking no input
  // meanwhile, with a progress dialog after half a second. Memory exhausted
  // sets error.
  void RunLoad(const std::function<void()>& work, std::string& error);
  // The route of workbooks and CSV files: loads the first sheet, or the one
  // the user chooses when there are several, and reads it as the grid is
  // read. False when the user cancelled the choice.
  bool LoadSheetData(const std::string& file, TableFormat format, LoadedData& loaded, std::string& error);
  void OnRestore();
  void OnClear();

  // The windows the buttons open.
  void OpenOneVariableWindow();
  void OpenErrorWindow();
  void OpenStatisticsWindow();
  void OpenMultivariateWindow();
  void OpenCombinationWindow();
  // The correlation matrix; a pair double-clicked there goes on to the
  // one-variable analysis.
  void OpenCorrelationMatrix();
  void OpenEquationWindow();
  void OpenCalculatorWindow();
  void OpenKnowledgePage();
  void OpenTimingTest();

  AppState& state_;
  GridHistory history_;

  ClickableLabel* label_name_ = nullptr;
  QLabel* label_version_ = nullptr;
  QComboBox* combo_wcx_ = nullptr;
  QComboBox* combo_fgf_ = nullptr;
  QCheckBox* check_idf_ = nullptr;
  QCheckBox* check_pid_ = nullptr;
  SpreadsheetGrid* sheet_a_ = nullptr;
  QPushButton* but_ti_qu_ = nullptr;
  QPushButton* but_bao_cun_ = nullptr;
  QPushButton* but_hui_fu_ = nullptr;
  QPushButton* but_clear_ = nullptr;
  QPushButton* but_du_qv_ = nullptr;
  std::array<QLabel*, 11> count_labels_{};  // Label01..Label10 at 1..10
  QComboBox* combo_yz_ = nullptr;
  QComboBox* combo_xz_ = nullptr;
  QPushButton* but_002yuan_ = nullptr;
  QPushButton* but_wu_cha_ = nullptr;
  std::array<QPushButton*, 8> but_hls_{};
  QPushButton* but_tong_ji_ = nullptr;
  QPushButton* but_hun_yuan_ = nullptr;
  QPushButton* but_duo_yuan_ = nullptr;
  QPushButton* but_ju_zhen_ = nullptr;
  ClickableLabel* label_read_ = nullptr;
  QPushButton* but_fang_cheng_ = nullptr;
  QPushButton* but_han_shu_ = nullptr;
  QPushButton* but_ji_suan_ = nullptr;
  QPushButton* but_zhi_shi_ = nullptr;
  BackgroundRun load_run_;  // a load reads its file off the interface thread
};

}  // namespace chengheng
