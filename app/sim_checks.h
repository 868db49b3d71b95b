// The scenario checks as the simulated phone answers them: a locale is known when the phone has
// its date and time pictures (and ICU its names of days and months), and a .reg file must import
// into the phone's registry.
#pragma once

#include "scenario_checks.h"

namespace kavri::app {

const scenario::ScenarioChecks& simChecks();

} // namespace kavri::app
