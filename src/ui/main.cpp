#include <QApplication>
#include <QIcon>

#include "ui/platform/app_setup.h"
#include "version.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Names that let a desktop match the windows to the installed desktop
  // entry and its icon.
  QApplication::setApplicationName(QStringLiteral("chengheng"));
  QApplication::setApplicationVersion(QStringLiteral(CHENGHENG_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.chengheng.Chengheng"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/chengheng.svg")));
  return chengheng::RunProgram(app);
}
