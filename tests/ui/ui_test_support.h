#pragma once

// Helpers the window tests share: answering modal boxes and dialogs from a
// timer, as a user answering them would, and finding controls by name.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/platform/app_setup.h"

namespace testing_support {

// Runs `act` on the next modal widget of type T that opens (polling every
// 20 ms for up to ten seconds).
// The timer belongs to the application until it has acted or given up, and
// then deletes itself.
template <typename T>
void OnNextModal(std::function<void(T*)> act) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tries = 0, act]() mutable {
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    } else if (++tries > 500) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// Answers the next message box with `button` and records its text and title.
struct BoxSeen {
  QString text;
  QString title;
  bool seen = false;
};
inline std::shared_ptr<BoxSeen> AnswerNextMessageBox(QMessageBox::StandardButton button = QMessageBox::Ok) {
  auto seen = std::make_shared<BoxSeen>();
  OnNextModal<QMessageBox>([seen, button](QMessageBox* box) {
    seen->text = box->text();
    seen->title = box->windowTitle();
    seen->seen = true;
    if (QAbstractButton* b = box->button(button)) {
      b->click();
    } else {
      box->reject();
    }
  });
  return seen;
}

// Types a file name into a file dialog and accepts it.
inline void AcceptFileName(QFileDialog* dialog, const QString& path) {
  const QFileInfo info(path);
  dialog->setDirectory(info.absolutePath());
  if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(info.fileName());
  static_cast<QDialog*>(dialog)->accept();
}

// Types a file name into the next file dialog and accepts it (or cancels it
// when the name is empty), recording the dialog's title.
inline std::shared_ptr<QString> AnswerNextFileDialog(const QString& path) {
  auto title = std::make_shared<QString>();
  OnNextModal<QFileDialog>([title, path](QFileDialog* dialog) {
    *title = dialog->windowTitle();
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    AcceptFileName(dialog, path);
  });
  return title;
}

// The same after choosing the dialog's name filter number `filter` (from 0),
// recording the filters it offered and the one chosen when it opened.
struct FileDialogSeen {
  QStringList filters;
  QString first_choice;
};
inline std::shared_ptr<FileDialogSeen> AnswerNextFileDialogWithFilter(const QString& path, int filter) {
  auto seen = std::make_shared<FileDialogSeen>();
  OnNextModal<QFileDialog>([seen, path, filter](QFileDialog* dialog) {
    seen->filters = dialog->nameFilters();
    seen->first_choice = dialog->selectedNameFilter();
    dialog->selectNameFilter(seen->filters.value(filter));
    AcceptFileName(dialog, path);
  });
  return seen;
}

template <typename T>
T* Find(QWidget* root, const char* name) {
  T* w = root->findChild<T*>(QString::fromLatin1(name));
  if (!w) qFatal("no control named %s", name);
  return w;
}

// The set-up the program makes at start: 宋体, Qt's own texts in Chinese, no
// settings file.
inline void SetUpProgram() { chengheng::SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

}  // namespace testing_support
