// The commands that set the phone up: screen, locale, clock, module, operator, lines, write,
// delete, registry, window, companion and colors.
#pragma once

#include "scenario_commands.h"

namespace kavri::scenario::setup {

extern const CommandForm screen, locale, clock, module, radioOperator, lines, write, remove,
    registry, window, companion, colours;

} // namespace kavri::scenario::setup
