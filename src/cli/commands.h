#pragma once

#include <string>
#include <vector>

namespace chengheng::cli {

// Runs the subcommand named by args[1]; returns the exit status. Failures are
// thrown as CliError.
int RunCommand(const std::vector<std::string>& args);

}  // namespace chengheng::cli
