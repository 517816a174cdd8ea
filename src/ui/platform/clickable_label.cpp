/*
 * Reports a left-button release inside the label as clicked and a left double click as
 * doubleClicked, each after QLabel's own handling.
 */
#include "ui/platform/clickable_label.h"

#include <QMouseEvent>

namespace chengheng {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label, after a press and a drag away, emits nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

}  // namespace chengheng
