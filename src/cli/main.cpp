// chengheng-cli: the analyses of the program in batch, printing the same
// report texts as its windows.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_args.h"
#include "commands.h"

namespace {

const char* const kUsage =
    "usage: chengheng-cli COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  read    FILE                       the data as read, in tidy form\n"
    "  stats   FILE                       descriptive statistics of every column\n"
    "  det     FILE --order N             determinant of the top-left N x N block\n"
    "  fit     FILE --y COL --x COL       one-variable fit of one function form\n"
    "  report  FILE --y COL --x COL       all function forms, ranked by R\n"
    "  errors  FILE --y COL --x COL       systematic error report\n"
    "  multi   FILE --y COL               multivariate regression\n"
    "  combo   FILE --y COL --u TERMS     combination regression\n"
    "  solve   FILE                       linear equation system by Cramer's rule\n"
    "  calc    FUNCTION X                 one of sixteen common functions\n"
    "  plot    FILE --y COL --x COL -o OUT.png|OUT.svg   the graph of a fit\n"
    "\n"
    "Run 'chengheng-cli COMMAND --help' for the options of a command.\n";

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 2 || args[1] == "--help" || args[1] == "-h" || args[1] == "help") {
    std::fputs(kUsage, args.size() < 2 ? stderr : stdout);
    return args.size() < 2 ? chengheng::cli::kUsageStatus : 0;
  }
  try {
    return chengheng::cli::RunCommand(args);
  } catch (const chengheng::cli::CliError& e) {
    std::cerr << "chengheng-cli: " << e.what() << "\n";
    return e.status;
  } catch (const std::exception& e) {
    std::cerr << "chengheng-cli: " << e.what() << "\n";
    return 1;
  }
}
