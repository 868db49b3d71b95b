// The scenario checks as the real host answers them: a locale is known when Windows has it (the
// library then formats through Windows itself), and a .reg file is imported only by the simulated
// phone.
#pragma once

#include "scenario_checks.h"

namespace kavri::host {

const scenario::ScenarioChecks& hostChecks();

} // namespace kavri::host
