// chengheng-cli plot: the graph window's canvas after its first run, written
// to a PNG or SVG file without any display. The run is made here; the
// painting is left to the picture helper chengheng-plot, so that this
// program links no Qt.

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli_common.h"
#include "cli_paths.h"
#include "fitting/function_catalogue.h"
#include "graph/plot_scene.h"
#include "graph/scene_text.h"

extern char** environ;

namespace chengheng::cli {
namespace {

// Only the capitals of s are folded to lower case, ASCII A to Z alone, so "OUT.PNG" matches
// ".png"; suffix is compared as given and must be lower case.
bool EndsWith(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

void CheckPictureName(const std::string& path) {
  if (EndsWith(path, ".png") || EndsWith(path, ".svg")) return;
  throw CliError(kUsageStatus, "-o must name a .png or .svg file, not " + path);
}

// An absent option gives fallback; a present one must read as an integer from 0 up to
// kFunctionFormCount, exclusive, or it is a usage error. Callers pass 2 for --function and 1 for
// --form.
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
  // The whole trimmed text must be consumed, so "1.5x" and an empty field fail, as do values
  // strtod reads as infinite or NaN, such as "inf" or "1e999".
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v)) {
    throw CliError(kUsageStatus, "--params takes up to four numbers A,B,C,D, not \"" + text + "\"");
  }
  return v;
}

FitParameters ParseParams(const std::string& text, FitParameters p) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // i runs one past the end so that the field after the last comma is kept. Empty fields are kept
  // too, so "1,,3" fails on its empty middle field and an empty text fails on its single empty
  // field.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() > 4) throw CliError(kUsageStatus, "--params takes at most four numbers A,B,C,D");
  double* targets[] = {&p.A, &p.B, &p.C, &p.D};
  // Fields fill A, B, C, D from the left and the rest keep their values in p: "2,5" over p = {0,
  // 1, 1, 1} gives {2, 5, 1, 1}.
  for (std::size_t k = 0; k < fields.size(); ++k) *targets[k] = ParseNumber(fields[k]);
  return p;
}

PlotRun BuildRun(const Args& a, const CommonOptions& o) {
  // With --function no data is read, so every option that needs a FILE is refused; without it a
  // FILE is loaded and fitted and --params is refused. --mode is read as 0 when absent here, while
  // the data path always goes through ParseMode.
  if (a.Value("--function")) {
    if (!a.Positional().empty()) throw CliError(kUsageStatus, "--function draws without a FILE");
    for (const char* option : {"--y", "--x", "--form"}) {
      if (a.Value(option)) throw CliError(kUsageStatus, std::string(option) + " needs a FILE, not --function");
    }
    if (a.Flag("--swap")) throw CliError(kUsageStatus, "--swap needs a FILE, not --function");
    const int form = ParseForm(a, "--function", 2);
    const int mode = a.Value("--mode") ? ParseMode(a) : 0;
    std::optional<FitParameters> params;
    // The given numbers overlay this form's defaults for the chosen mode; without --params the
    // optional stays empty.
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
  if (const auto bands = a.Value("--bands")) {
    const int level = ParseInt(*bands, "--bands");
    if (level != 90 && level != 95 && level != 99) throw CliError(kUsageStatus, "--bands must be 90, 95 or 99");
    // The level is a percentage kept as a fraction: 95 becomes 0.95.
    choice.BandLevel = level / 100.0;
  }
  choice.ErrorBaseline = o.error_baseline;
  choice.ErrorBaselineText = o.error_baseline_text;
  choice.DisplayPattern = ws.DisplayPattern;
  return FirstDataRun(s.selection, choice);
}

// The folder of this program, from the kernel's link to it; empty when it
// cannot be read.
std::string OwnFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  // readlink writes no terminating zero, so the string is built from n bytes, one byte of the
  // buffer held back; a path with no slash also gives empty.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::string();
  const std::string path(buffer.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links, so a link to an executable regular file counts, while folders and
  // missing paths do not.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The picture helper: beside this program (the build folder), or in the
// installation's folder of private helpers, found relative to this program
// so that an installation can be moved.
std::string FindPictureHelper() {
  const std::string folder = OwnFolder();
  if (folder.empty()) throw CliError(kDataStatus, "cannot find the folder of chengheng-cli");
  // The build-folder name is tried first, so a helper beside the program wins over the installed
  // one.
  for (const std::string& candidate :
       {folder + "/chengheng-plot", folder + "/" + kPlotHelperFromBinDir}) {
    if (IsExecutableFile(candidate)) return candidate;
  }
  throw CliError(kDataStatus, std::string("the picture helper chengheng-plot is not installed (looked beside ") +
                                  "chengheng-cli and in " + folder + "/" + kPlotHelperFromBinDir + ")");
}

// Runs the helper on the scene and returns its exit status. The scene goes
// through a socket rather than a pipe, so that a helper that ends early
// cannot stop this program with a broken-pipe signal. The output path is an
// argument of its own; no shell is involved.
int DrawWithHelper(const std::string& helper, const PlotScene& scene, const std::string& out) {
  int fds[2];
  // Both ends are close-on-exec; the dup2 in the file actions makes the child's standard input a
  // copy without that flag, so the helper keeps only that descriptor.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    throw CliError(kDataStatus, "cannot start the picture helper");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
  std::string title = "澄衡";
  // The argument list ends with a null pointer, as posix_spawn requires.
  std::vector<char*> argv = {const_cast<char*>(helper.c_str()), const_cast<char*>(out.c_str()), title.data(),
                             nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's end at once, before any error is handled, so it is closed on both
  // paths.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    throw CliError(kDataStatus, "cannot start the picture helper " + helper);
  }
  const std::string text = SceneToText(scene);
  std::size_t sent = 0;
  // send may take part of the text, so the loop resumes at sent and retries after EINTR;
  // MSG_NOSIGNAL makes a closed peer an error rather than SIGPIPE. Any error or zero ends the loop
  // without a message, leaving the outcome to the helper's exit status.
  while (sent < text.size()) {
    const ssize_t n = send(fds[0], text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Closing the write side gives the helper end of file on its standard input, the end of the
  // scene text.
  shutdown(fds[0], SHUT_WR);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // Interrupted waits are repeated; any other failure, or a helper ended by a signal, gives -1,
    // which Run treats like any non-zero exit.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const Args& a, const CommonOptions& o) {
  const auto out = a.Value("-o");
  // -o and its extension are checked before the run and the helper search, so a bad name fails
  // before any file is loaded.
  if (!out) throw CliError(kUsageStatus, "plot needs -o OUT.png or -o OUT.svg");
  CheckPictureName(*out);
  const PlotRun run = BuildRun(a, o);
  const std::string helper = FindPictureHelper();
  if (DrawWithHelper(helper, run.Scene, *out) != 0) {
    throw WriteFailure(*out, "无法写入图片");
  }

  // The picture and status line are produced even when a check fails; each failed check of axes,
  // axis values or fit prints its own message and the command ends with kDataStatus.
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

// The plot entry for CommandTable, with Run as its action; plot_stub.cpp gives no entry when built
// without the graphics.
std::optional<CommandSpec> PlotCommand() {
  return CommandSpec{
      "plot", "the graph of a fit, as a PNG or SVG picture",
      {"plot FILE --y COL --x COL [--form I] [--mode 0|1] [--swap] -o OUT.png|OUT.svg",
       "plot --function I [--mode 0|1] [--params A,B,C,D] -o OUT.png|OUT.svg"},
      "Draws the graph window's picture after its first run and prints the status line under it.\n"
      "With FILE: the points of Y against X, automatic axes, and the fitted curve of form I with\n"
      "the linear term mode. With --function: the curve of form I over its demonstration ranges,\n"
      "parameters A = 0 and 1 for each other parameter the form shows. The picture is 800 x 600\n"
      "pixels (12000 x 9000 twips); --k sets the error baseline of T in the status line. --bands\n"
      "draws the confidence band of the fitted curve (light blue) and the prediction band (light\n"
      "green) at that level over the range of X of the points (not for the square-root forms).",
      {{"FILE", "the data file (- reads standard input)"}},
      {{"-o", "OUT.png|OUT.svg", "the picture to write"},
       {"--y", "COL", "column of Y"},
       {"--x", "COL", "column of X; 0: the point numbers"},
       {"--form", "0..28", "function form of the fitted curve (default 1)"},
       {"--mode", "0|1", "linear term mode: 0 + A, 1 + A + B*X (default 1; with --function 0)"},
       {"--swap", "", "exchange X and Y"},
       {"--bands", "90|95|99", "draw the confidence and prediction bands at this level"},
       {"--function", "0..28", "draw function form I without data"},
       {"--params", "A,B,C,D", "parameters of --function, replacing the defaults from the left"}},
      Run};
}

}  // namespace chengheng::cli
