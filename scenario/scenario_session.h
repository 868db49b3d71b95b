// The commands that run the item: start, stop, wait, inspect, shot, and the host's own calls
// refresh, clearcache and query.
#pragma once

#include "scenario_commands.h"

namespace kavri::scenario::session {

extern const CommandForm start, stop, wait, inspect, shot, refresh, clearCache, query;

} // namespace kavri::scenario::session
