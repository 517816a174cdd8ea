// chengheng-cli: the analyses of the program in batch, printing the same
// report texts as its windows.

#include "command_line.h"

int main(int argc, char* argv[]) { return chengheng::cli::RunCommandLine(argc, argv); }
