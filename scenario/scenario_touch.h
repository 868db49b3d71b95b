// The commands that touch the item: tap and hold (at a point or by name), action, select,
// deselect and key.
#pragma once

#include "scenario_commands.h"

namespace kavri::scenario::touch {

extern const CommandForm tap, hold, action, select, deselect, key;

// The target a tap or hold line names ("mode 3", "settings", "date"); nullopt for a point.
std::optional<TapTarget> targetOf(const ScenarioCommand& command);

} // namespace kavri::scenario::touch
