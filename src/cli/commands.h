#pragma once

#include <vector>

#include "cli_common.h"

namespace chengheng::cli {

// Every subcommand in the order of the list of commands (plot last, when the
// program is built with its graphics).
std::vector<CommandSpec> CommandTable();

}  // namespace chengheng::cli
