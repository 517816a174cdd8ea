/*
 * Builds the program's one non-native QFileDialog with its filters, default suffix and start
 * folder. A proxy model writes file sizes, dates and the folder type in the default locale. Ask
 * does the work, and the three public functions only choose the mode, the filters and the suffix.
 */
#include "ui/platform/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>

namespace chengheng {
namespace {

// The dialog's file list shows sizes, dates and the folder type in the
// program's (Chinese) locale; Qt's own model takes the system's.
class ChineseFileColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Only the display text of columns 1 to 3 is replaced; names, icons and the other roles come
  // from the file model. A size is shown for files only and the type text for folders only;
  // everything else falls through to the source.
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files != nullptr) {
      const QModelIndex source = mapToSource(index);
      // A default-constructed QLocale is the default locale, which SpeakChinese sets to Chinese.
      const QLocale locale;
      switch (index.column()) {
        case 1:
          if (!files->isDir(source)) return locale.formattedDataSize(files->size(source));
          break;
        case 2:
          if (files->isDir(source)) return QStringLiteral("文件夹");
          break;
        case 3:
          return locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
          break;
      }
    }
    return QIdentityProxyModel::data(index, role);
  }
};

QString StartFolder() {
  const QDir d(QStringLiteral("D:\\"));
  if (d.exists()) return d.absolutePath();
  return QDir::homePath();
}

const QString kTextFilter = QStringLiteral("文本文件( .txt) (*.txt)");

// filters: the first is chosen when the dialog opens, and its suffix is the
// default one; the others add none.
QString Ask(QWidget* parent, const QString& title, bool save, const QStringList& filters = {kTextFilter},
            const QString& suffix = QStringLiteral("txt")) {
  QFileDialog dialog(parent, title, StartFolder());
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  // The proxy model and object name need Qt's own dialog; a native one ignores the proxy model.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.first());
  dialog.setDefaultSuffix(suffix);
  // With the first filter, a name typed as "data" becomes "data.txt"; with any other filter it
  // keeps no extension.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffix](const QString& filter) {
    dialog.setDefaultSuffix(filter == filters.first() ? suffix : QString());
  });
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  // A cancelled or closed dialog gives an empty string, as does one that returns no file.
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString AskOpenFileName(QWidget* parent, const QString& title) {
  return Ask(parent, title, false, {kTextFilter, kSpreadsheetFilter});
}
QString AskSaveFileName(QWidget* parent, const QString& title) { return Ask(parent, title, true); }
QString AskSaveCsvFileName(QWidget* parent, const QString& title) {
  return Ask(parent, title, true, {QStringLiteral("CSV 文件( .csv) (*.csv)")}, QStringLiteral("csv"));
}

}  // namespace chengheng
