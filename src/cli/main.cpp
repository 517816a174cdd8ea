// chengheng-cli: the analyses of the program in batch, printing the same
// report texts as its windows.

#include "cli_common.h"
#include "command_line.h"

// Every write to standard output is checked at the end, the flush included.
int main(int argc, char* argv[]) {
  return chengheng::cli::FinishStandardOutput(chengheng::cli::RunCommandLine(argc, argv));
}
