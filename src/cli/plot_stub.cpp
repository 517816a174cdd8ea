#include "cli_common.h"

namespace chengheng::cli {

// Built without the graphics: there is no plot command.
std::optional<CommandSpec> PlotCommand() { return std::nullopt; }

}  // namespace chengheng::cli
