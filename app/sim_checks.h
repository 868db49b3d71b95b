// The scenario checks as the simulated phone answers them: a locale is known when ICU gives its
// date and time pictures, and a .reg file must import into the phone's registry.
#pragma once

#include "scenario_checks.h"

namespace kavri::app {

const ScenarioChecks& simChecks();

} // namespace kavri::app
