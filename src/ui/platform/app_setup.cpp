#include "ui/platform/app_setup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include "picture/scene_painter.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {

namespace {

// 宋体 everywhere, so Chinese text shows its glyphs on any desktop.
void SetUpFonts(QApplication& app) {
  SubstituteSongFont();
  app.setFont(SongFont(9));
}

// Qt's own texts (message-box buttons, the file dialog) in Simplified
// Chinese; without the translation file they stay English.
void SpeakChinese(QApplication& app) {
  // The program's locale is Chinese whatever the system's, so sizes, dates
  // and file types in Qt's dialogs are Chinese too.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

void KeepNoSettings() {
  // Qt's own dialogs keep a user settings file (the file dialog its history
  // and last folder). "/dev/null" is a file, so no folder can be made there:
  // such settings are neither read nor written.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
  }
}

}  // namespace

void SetUpApplication(QApplication& app) {
  SetUpFonts(app);
  SpeakChinese(app);
  KeepNoSettings();
}

}  // namespace chengheng
