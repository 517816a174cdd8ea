/*
 * A modal list of a workbook's sheet names with OK and Cancel; AskSheet shows it and turns the
 * outcome into a sheet index. The first name is current from the start, and OK or a double-click
 * accepts the current row.
 */
#include "ui/platform/sheet_choice_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace chengheng {

SheetChoiceDialog::SheetChoiceDialog(const QStringList& names, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SheetChoice"));
  setWindowTitle(QStringLiteral("选择工作表"));
  // No help button in the title bar.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* caption =
      new QLabel(QStringLiteral("工作簿中有 %1 个工作表，请选择要提取数据的一个：").arg(names.size()), this);
  layout->addWidget(caption);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("SheetList"));
  list_->addItems(names);
  list_->setCurrentRow(0);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  // As tall as its names, up to ten of them; more scroll.
  const int rows = static_cast<int>(std::clamp<qsizetype>(names.size(), 3, 10));
  list_->setFixedHeight(list_->sizeHintForRow(0) * rows + 2 * list_->frameWidth() + 4);
  // Never narrower than 320 pixels.
  resize(std::max(sizeHint().width(), 320), sizeHint().height());
}

// -1 when no row is current, as with an empty list.
int SheetChoiceDialog::Chosen() const { return list_->currentRow(); }

int AskSheet(QWidget* parent, const QStringList& names) {
  SheetChoiceDialog dialog(names, parent);  // shown over its parent
  // -1 on Cancel or on closing the dialog.
  if (dialog.exec() != QDialog::Accepted) return -1;
  return dialog.Chosen();
}

}  // namespace chengheng
