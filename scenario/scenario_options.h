// The item's options dialog: options open, click "LABEL", type "TEXT", up, down and ok.
#pragma once

#include "scenario_commands.h"

namespace kavri::scenario::options {

extern const CommandForm options;

} // namespace kavri::scenario::options
