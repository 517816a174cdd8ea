#pragma once

#include <QDialog>

namespace chengheng {

// The basic-knowledge page: what correlation, regression, R, S and the k%
// fitting probability T mean, with a worked example beside its picture, and
// a label that opens a web search for more.
class FormZhiShi : public QDialog {
  Q_OBJECT

 public:
  explicit FormZhiShi(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
};

}  // namespace chengheng
