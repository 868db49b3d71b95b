// Carries out a checked scenario on an engine, each command first recorded in the trace with its
// line.
#pragma once

#include "scenario.h"
#include "scenario_commands.h"
#include "scenario_engine.h"
#include "trace/trace.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavri::scenario {

class ScenarioRunner {
  public:
    // Screenshots go under `outFolder`.
    ScenarioRunner(ScenarioEngine& engine, trace::Trace& trace, std::filesystem::path outFolder);

    // Stops at a command that cannot be carried out (a label no control shows, a tap outside the
    // item window, say).
    std::optional<ScenarioError> run(const Scenario& scenario);

    // Failed expectations, each as FILE:LINE: expected ..., got ...; the run goes on past them.
    const std::vector<std::string>& failedExpectations() const { return run_.failedExpectations; }
    // Expected shots are written as the new references instead of compared.
    void setUpdateReferences(bool update) { run_.updateReferences = update; }

  private:
    void record(const ScenarioCommand& command, const CommandForm& form);

    ScenarioRun run_;
};

} // namespace kavri::scenario
