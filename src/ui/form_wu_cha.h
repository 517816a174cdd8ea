#pragma once

#include <QDialog>

#include "ui/app_state.h"

class QComboBox;
class QPlainTextEdit;
class QTimer;

namespace chengheng {

// The systematic-error report: Y of the analysis selection against its X,
// with the differences, means, deviations, the share within the k% band and
// the straight-line fit, written with a chosen number of decimals.
class FormWuCha : public QDialog {
  Q_OBJECT

 public:
  explicit FormWuCha(AppState& state, QWidget* parent = nullptr);

 private:
  void BuildControls();
  void OnDecimalsChoice();
  void WriteErrorReport();

  AppState& state_;
  int decimals_ = 4;

  QComboBox* combo_wei_ = nullptr;
  QPlainTextEdit* text_b_ = nullptr;
  QTimer* timer_b_ = nullptr;
};

}  // namespace chengheng
