#pragma once

#include <QDialog>

#include "reports/calculator.h"

class QLabel;
class QLineEdit;

namespace chengheng {

// The common-function calculator: sixteen functions of the number typed into
// the input box, with the number as read, its decimals and its exact decimal
// form shown while typing.
class FormHanShuJSQ : public QDialog {
  Q_OBJECT

 public:
  explicit FormHanShuJSQ(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Show(const CalculatorDisplay& display);
  CalculatorDisplay Current() const;
  void OnInputEdited();
  void OnFunction(CalculatorFunction f);

  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLabel* label_ws_ = nullptr;
  QLabel* label_bei_zhu_ = nullptr;
};

}  // namespace chengheng
