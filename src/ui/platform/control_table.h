#pragma once

#include <QString>
#include <QWidget>
#include <span>

namespace chengheng {

// The kinds of plain control a window lays out from a table.
enum class ControlKind { kLabel, kButton, kCheck, kCombo, kLineEdit };

// One control of a window: kind, control name (its objectName, which the
// tests use), caption (UTF-8; labels, buttons and check boxes; may be null),
// rectangle in twips and tooltip (UTF-8, may be null).
struct ControlSpec {
  ControlKind kind;
  const char* name;
  const char* caption;
  double x, y, w, h;
  const char* tooltip = nullptr;
};

// Creates the controls of a table on parent in table order, which is also
// their Tab order, through MakeLabel, MakeButton, MakeCheck, MakeCombo and
// MakeLineEdit.
void MakeControls(QWidget* parent, std::span<const ControlSpec> table);

// The direct child of parent named name, made by MakeControls or by hand.
// A name that is not there is a programming error and aborts.
template <class T>
T* Control(const QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  Q_ASSERT_X(child, "Control", name);
  return child;
}

}  // namespace chengheng
