#include "ui/platform/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace chengheng {
namespace {

QString StartFolder() {
  const QDir d(QStringLiteral("D:\\"));
  if (d.exists()) return d.absolutePath();
  return QDir::homePath();
}

QString Ask(QWidget* parent, const QString& title, bool save) {
  QFileDialog dialog(parent, title, StartFolder(), QStringLiteral("文本文件( .txt) (*.txt)"));
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString AskOpenFileName(QWidget* parent, const QString& title) { return Ask(parent, title, false); }
QString AskSaveFileName(QWidget* parent, const QString& title) { return Ask(parent, title, true); }

}  // namespace chengheng
