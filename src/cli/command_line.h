#pragma once

namespace chengheng::cli {

// Parses the command line (subcommand, its options, the common options, help
// and version), runs the subcommand and reports failures on standard error;
// returns the exit status: 0 success, 1 data error, 2 usage error.
int RunCommandLine(int argc, char* argv[]);

}  // namespace chengheng::cli
