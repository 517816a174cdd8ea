#pragma once

#include <QDialog>

class QLineEdit;

namespace chengheng {

// The arithmetic timing test: how long 9,990,000 multiplications or
// divisions of two numbers take, in double precision and in the 96-bit
// decimal type.
class FormTest : public QDialog {
  Q_OBJECT

 public:
  explicit FormTest(QWidget* parent = nullptr);

  enum class Operation { kDoubleMultiply, kDoubleDivide, kDecimalMultiply, kDecimalDivide };

  // Times 9,990,000 runs of the operation on the numbers of the two input
  // boxes and shows the elapsed figure (or the error text when the
  // operation fails).
  void TimeOperation(Operation op);

 private:
  void BuildControls();

  int repetitions_ = 0;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLineEdit* text3_ = nullptr;
};

}  // namespace chengheng
