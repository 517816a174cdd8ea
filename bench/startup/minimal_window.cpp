// The yardstick of the start-up benchmark: the least a Qt program with a
// window in the same CJK font does before it waits for input.
#include <QApplication>
#include <QFont>
#include <QLabel>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
  QLabel label(QStringLiteral("澄衡 回归与相关分析"));
  label.resize(800, 600);
  label.show();
  return app.exec();
}
