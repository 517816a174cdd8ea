#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string_view>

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
  // --help and --version answer on the terminal without opening a window
  // (nor needing a display); every other argument is Qt's.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version" || arg == "-v") {
      std::printf("chengheng %s\n", CHENGHENG_VERSION);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (arg == "--help" || arg == "-h") {
      std::printf(
          "Usage: chengheng [QT-OPTIONS]\n"
          "\n"
          "Opens the main window of chengheng (澄衡): type or paste a table of up to 1000 rows and\n"
          "24 columns, or load a text file, a workbook or a CSV file, and fit function forms,\n"
          "multivariate and combination regressions, statistics, error reports, determinants and\n"
          "linear systems. The windows speak Chinese.\n"
          "\n"
          "Options:\n"
          "  -h, --help     print this help and exit\n"
          "  -v, --version  print the version and exit\n"
          "\n"
          "Qt's own options (such as -platform offscreen) are passed on. Without a display, run it\n"
          "under xvfb-run, or use chengheng-cli, which does the same analyses in batch.\n");
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
  }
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
