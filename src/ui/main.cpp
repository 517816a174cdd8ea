#include <QApplication>

#include "ui/platform/app_setup.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  return chengheng::RunProgram(app);
}
