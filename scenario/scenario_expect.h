// Expectations, the checks of what happened so far: `expect shot [item] "REF.png" [TOLERANCE]`,
// `expect launch "CMDLINE"`, `expect no launch`, `expect file "PATH" "TEXT"`,
// `expect state FIELD VALUE`, `expect text "TEXT"` and `expect no text "TEXT"`. The engine judges
// each one; a missed one is kept as FILE:LINE: expected ..., got ... and the run goes on.
#pragma once

#include "scenario_commands.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kavri::scenario {

constexpr int defaultShotTolerance = 8;

namespace expectation {

extern const CommandForm expect;

} // namespace expectation

// The tolerance of a checked `expect shot` line: its own, or the default.
int shotTolerance(const ScenarioCommand& command);
// The reference picture an `expect shot` line names.
const std::string& referenceName(const ScenarioCommand& command);

// Why --update-references may not write the reference `name` in the scenario's folder: a name
// outside it (absolute, with a drive or "..") or a link on the way; nullopt when it may.
std::optional<std::string> referenceNotWritable(const std::filesystem::path& scenarioFolder,
                                                const std::string& name);
// The first `expect shot` line whose reference an update may not write.
std::optional<ScenarioError> checkReferenceNames(const Scenario& scenario);

} // namespace kavri::scenario
