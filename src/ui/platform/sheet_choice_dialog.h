#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace chengheng {

// The small modal list that asks which sheet of a workbook to load: the
// sheets' names in order, the first chosen; OK or a double-click takes the
// chosen one, Cancel none.
class SheetChoiceDialog final : public QDialog {
  Q_OBJECT

 public:
  SheetChoiceDialog(const QStringList& names, QWidget* parent = nullptr);

  // The chosen sheet, from 0.
  int Chosen() const;

 private:
  QListWidget* list_ = nullptr;
};

// Asks for one of the sheets: its index from 0, or -1 when the user
// cancelled.
int AskSheet(QWidget* parent, const QStringList& names);

}  // namespace chengheng
