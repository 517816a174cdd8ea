#include "ui/platform/app_setup.h"

#include <QApplication>
#include <QFont>
#include <QLabel>

namespace chengheng {

int RunProgram(QApplication& app) {
  // The windows ask for 宋体; map it to an installed CJK serif font so that
  // Chinese text shows its glyphs on any desktop.
  QFont::insertSubstitutions(QStringLiteral("宋体"),
                             {QStringLiteral("Noto Serif CJK SC"),
                              QStringLiteral("AR PL UMing CN"),
                              QStringLiteral("Noto Sans CJK SC")});
  QApplication::setFont(QFont(QStringLiteral("宋体"), 9));

  QLabel window(QStringLiteral("澄衡 — 数据处理窗口正在建设中"));
  window.setWindowTitle(QStringLiteral("澄衡"));
  window.resize(640, 400);
  window.setAlignment(Qt::AlignCenter);
  window.show();
  return app.exec();
}

}  // namespace chengheng
