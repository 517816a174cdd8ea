// chengheng-cli plot: the graph window's canvas after its first run, written
// to a PNG or SVG file without any display.

#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "graph/plot_scene.h"
#include "cli_common.h"
#include "ui/platform/app_setup.h"
#include "fitting/function_catalogue.h"
#include "ui/platform/plot_canvas.h"

namespace chengheng::cli {
namespace {

// Qt's own notes on the environment (a missing runtime folder) are no news
// for a batch command; everything else is passed on.
void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (message.startsWith(QStringLiteral("QStandardPaths: "))) return;
  std::cerr << "chengheng-cli: " << message.toStdString() << "\n";
}

enum class ImageKind { kPng, kSvg };

ImageKind KindOf(const std::string& path) {
  const QString p = QString::fromStdString(path);
  if (p.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return ImageKind::kPng;
  if (p.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return ImageKind::kSvg;
  throw CliError(kUsageStatus, "-o must name a .png or .svg file, not " + path);
}

int ParseForm(const Args& a, const std::string& option, int fallback) {
  const auto v = a.Value(option);
  if (!v) return fallback;
  const int form = ParseInt(*v, option);
  if (form < 0 || form >= kFunctionFormCount) throw CliError(kUsageStatus, option + " must be 0..28");
  return form;
}

double ParseNumber(const std::string& text) {
  const std::string t = TrimBlanksOf(text);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v)) {
    throw CliError(kUsageStatus, "--params takes up to four numbers A,B,C,D, not \"" + text + "\"");
  }
  return v;
}

FitParameters ParseParams(const std::string& text, FitParameters p) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() > 4) throw CliError(kUsageStatus, "--params takes at most four numbers A,B,C,D");
  double* targets[] = {&p.A, &p.B, &p.C, &p.D};
  for (std::size_t k = 0; k < fields.size(); ++k) *targets[k] = ParseNumber(fields[k]);
  return p;
}

PlotRun BuildRun(const Args& a, const CommonOptions& o) {
  if (a.Value("--function")) {
    if (!a.Positional().empty()) throw CliError(kUsageStatus, "--function draws without a FILE");
    for (const char* option : {"--y", "--x", "--form"}) {
      if (a.Value(option)) throw CliError(kUsageStatus, std::string(option) + " needs a FILE, not --function");
    }
    if (a.Flag("--swap")) throw CliError(kUsageStatus, "--swap needs a FILE, not --function");
    const int form = ParseForm(a, "--function", 2);
    const int mode = a.Value("--mode") ? ParseMode(a) : 0;
    std::optional<FitParameters> params;
    if (const auto p = a.Value("--params")) params = ParseParams(*p, DefaultParameters(form, mode));
    return FirstFunctionGraphRun(form, mode, params);
  }
  if (a.Value("--params")) throw CliError(kUsageStatus, "--params goes with --function; a FILE's curve is fitted");
  Workspace ws;
  LoadWorkspace(RequireFile(a), o, ws, true);
  const Selection s = SelectColumns(a, ws, true);
  DataRunChoice choice;
  choice.FunctionIndex = ParseForm(a, "--form", 1);
  choice.LinearTermMode = ParseMode(a);
  choice.Swapped = a.Flag("--swap");
  choice.ErrorBaseline = o.error_baseline;
  choice.ErrorBaselineText = o.error_baseline_text;
  choice.DisplayPattern = ws.DisplayPattern;
  return FirstDataRun(s.selection, choice);
}

int Run(const Args& a, const CommonOptions& o) {
  const auto out = a.Value("-o");
  if (!out) throw CliError(kUsageStatus, "plot needs -o OUT.png or -o OUT.svg");
  const ImageKind kind = KindOf(*out);
  const PlotRun run = BuildRun(a, o);

  // Drawing into a file needs no display: render offscreen unless the user
  // chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(ForwardQtMessage);
  int argc = 1;
  char name[] = "chengheng-cli";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  SubstituteSongFont();

  const QString path = QString::fromStdString(*out);
  const bool saved = kind == ImageKind::kPng
                         ? SaveSceneAsPng(run.Scene, path)
                         : SaveSceneAsSvg(run.Scene, path, QStringLiteral("澄衡"));
  if (!saved) throw CliError(kDataStatus, *out + ": cannot write the picture");

  Emit(run.StatusLine, o);
  int status = 0;
  if (!run.Axes.Ok) {
    std::cerr << "chengheng-cli: " << kAxisScalingFaultText << "\n";
    status = kDataStatus;
  }
  if (!run.Values.Ok) {
    std::cerr << "chengheng-cli: " << kAxisValuesFaultText << "\n";
    status = kDataStatus;
  }
  if (!run.FitOk) {
    std::cerr << "chengheng-cli: " << kGraphFitFaultText << "\n";
    status = kDataStatus;
  }
  return status;
}

}  // namespace

std::optional<CommandSpec> PlotCommand() {
  return CommandSpec{
      "plot", "the graph of a fit, as a PNG or SVG picture",
      {"plot FILE --y COL --x COL [--form I] [--mode 0|1] [--swap] -o OUT.png|OUT.svg",
       "plot --function I [--mode 0|1] [--params A,B,C,D] -o OUT.png|OUT.svg"},
      "Draws the graph window's picture after its first run and prints the status line under it.\n"
      "With FILE: the points of Y against X, automatic axes, and the fitted curve of form I with\n"
      "the linear term mode. With --function: the curve of form I over its demonstration ranges,\n"
      "parameters A = 0 and 1 for each other parameter the form shows. The picture is 800 x 600\n"
      "pixels (12000 x 9000 twips); --k sets the error baseline of T in the status line.",
      {{"FILE", "the data file (- reads standard input)"}},
      {{"-o", "OUT.png|OUT.svg", "the picture to write"},
       {"--y", "COL", "column of Y"},
       {"--x", "COL", "column of X; 0: the point numbers"},
       {"--form", "0..28", "function form of the fitted curve (default 1)"},
       {"--mode", "0|1", "linear term mode: 0 + A, 1 + A + B*X (default 1; with --function 0)"},
       {"--swap", "", "exchange X and Y"},
       {"--function", "0..28", "draw function form I without data"},
       {"--params", "A,B,C,D", "parameters of --function, replacing the defaults from the left"}},
      Run};
}

}  // namespace chengheng::cli
