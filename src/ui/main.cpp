#include <QApplication>
#include <QIcon>

#include "fitting/function_catalogue.h"
#include "fitting/transform_catalogue.h"
#include "ui/app_state.h"
#include "ui/form_xg_chu_li.h"
#include "ui/platform/app_setup.h"
#include "ui/platform/ui_helpers.h"
#include "version.h"

// The program: sets up the application, fills the catalogues, shows the main
// window and runs the event loop until the main window is closed.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Names that let a desktop match the windows to the installed desktop
  // entry and its icon.
  QApplication::setApplicationName(QStringLiteral("chengheng"));
  QApplication::setApplicationVersion(QStringLiteral(CHENGHENG_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.chengheng.Chengheng"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/chengheng.svg")));
  chengheng::SetUpApplication(app);
  chengheng::FillFunctionCatalogue();
  chengheng::FillTransformCatalogue();
  chengheng::AppState state;
  chengheng::FormXgChuLi window(state);
  window.show();
  chengheng::CentreOnScreen(&window);
  return app.exec();
}
