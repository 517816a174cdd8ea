// chengheng-plot OUT.png|OUT.svg [TITLE]: the picture helper of
// chengheng-cli plot. Reads a scene written by SceneToText on standard
// input and writes it to OUT as an 800 x 600 PNG or SVG (TITLE names the
// SVG document). Exit status 0 when the picture is written, 1 when the
// scene cannot be read or the file cannot be written, 2 on a wrong call.

#include <QGuiApplication>
#include <QString>
#include <iostream>
#include <iterator>
#include <string>

#include "graph/scene_text.h"
#include "picture/scene_painter.h"

namespace {

// Qt's own notes on the environment (a missing runtime folder) are no news
// for a batch command; everything else is passed on, as from the command the
// user ran.
void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.startsWith(QStringLiteral("QStandardPaths: "))) return;
  std::cerr << "chengheng-cli: " << message.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: chengheng-plot OUT.png|OUT.svg [TITLE] < SCENE\n";
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  if (!svg && !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
    std::cerr << "chengheng-plot: " << argv[1] << " is neither a .png nor a .svg file\n";
    return 2;
  }
  const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  const auto scene = chengheng::SceneFromText(text);
  if (!scene) {
    std::cerr << "chengheng-plot: standard input holds no scene\n";
    return 1;
  }

  // Drawing into a file needs no display: render offscreen unless the user
  // chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(ForwardQtMessage);
  int qt_argc = 1;
  char name[] = "chengheng-plot";
  char* qt_argv[] = {name, nullptr};
  QGuiApplication app(qt_argc, qt_argv);
  chengheng::SubstituteSongFont();

  const QString title = argc == 3 ? QString::fromUtf8(argv[2]) : QString();
  const bool saved = svg ? chengheng::SaveSceneAsSvg(*scene, path, title) : chengheng::SaveSceneAsPng(*scene, path);
  return saved ? 0 : 1;
}
