#include "cli_common.h"

namespace chengheng::cli {

// Built without the graphics: there is no plot command.
PlotCommandEntry PlotCommand() { return {}; }

}  // namespace chengheng::cli
