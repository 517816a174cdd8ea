/*
 * Builds a window's plain controls from a table of specs, with one Make helper for each kind. A
 * null caption becomes an empty string, and a null tooltip leaves the control's tooltip as made.
 */
#include "ui/platform/control_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/platform/ui_helpers.h"

namespace chengheng {

void MakeControls(QWidget* parent, std::span<const ControlSpec> table) {
  for (const ControlSpec& c : table) {
    const QString caption = c.caption ? QString::fromUtf8(c.caption) : QString();
    QWidget* made = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel: made = MakeLabel(parent, c.name, caption, c.x, c.y, c.w, c.h); break;
      case ControlKind::kButton: made = MakeButton(parent, c.name, caption, c.x, c.y, c.w, c.h); break;
      case ControlKind::kCheck: made = MakeCheck(parent, c.name, caption, c.x, c.y, c.w, c.h); break;
      case ControlKind::kCombo: made = MakeCombo(parent, c.name, c.x, c.y, c.w, c.h); break;
      // Only MakeLineEdit takes its name as a QString; the others take the raw name.
      case ControlKind::kLineEdit: made = MakeLineEdit(parent, QString::fromLatin1(c.name), c.x, c.y, c.w, c.h); break;
    }
    if (c.tooltip) made->setToolTip(QString::fromUtf8(c.tooltip));
  }
}

}  // namespace chengheng
