// The words of expect lines, checked before a scenario runs. Kept apart from the checks
// themselves, so that every engine that reads scenario files reads these lines the same way.
#pragma once

#include "scenario.h"

#include <optional>
#include <string>

namespace kavri::app {

constexpr int defaultShotTolerance = 8;

// What is wrong with the words of an expect line; nullopt when they are right.
std::optional<std::string> checkExpectation(const ScenarioCommand& command);

// The tolerance of a checked `expect shot` line: its own, or the default.
int shotTolerance(const ScenarioCommand& command);

} // namespace kavri::app
