// The commands of the scenario language, one table: for each command, the check of its words
// before anything runs and the carrying out on an engine. The commands themselves live by family
// (scenario_setup, scenario_session, scenario_touch, scenario_options, scenario_expect).
#pragma once

#include "scenario.h"
#include "scenario_checks.h"
#include "scenario_engine.h"
#include "scenario_words.h"
#include "trace/trace.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::scenario {

// What the commands of one run share while they are carried out.
struct ScenarioRun {
    ScenarioEngine& engine;
    trace::Trace& trace;
    std::filesystem::path outFolder; // screenshots go here
    std::string file;                // the scenario file, for messages and relative names
    const Scenario* scenario = nullptr;
    std::u16string modulePath;
    bool updateReferences = false;
    // Each as FILE:LINE: expected ..., got ...
    std::vector<std::string> failedExpectations;

    // A device path from "\", or relative to the module folder.
    std::u16string devicePath(const std::string& word) const;
    // A failure unless a started, enabled item has a window.
    Failure needsItem(const ScenarioCommand& command) const;
};

struct CommandForm {
    LineFault (*check)(const ScenarioCommand& command);
    Failure (*carryOut)(ScenarioRun& run, const ScenarioCommand& command);
    // The word (from 1) read into the phone's code page instead of UTF-8; 0 for none.
    size_t codePageWord = 0;
    // The rest of the check, which the program running the scenario answers (the locales it
    // knows); after `check`, and only when that passes. nullptr for none.
    LineFault (*programCheck)(const ScenarioCommand& command,
                              const ScenarioChecks& checks) = nullptr;
};

// A command that only calls the engine, and reaches only an item with a window.
template <void (ScenarioEngine::*call)()>
Failure itemCall(ScenarioRun& run, const ScenarioCommand& command) {
    if (auto failure = run.needsItem(command)) {
        return failure;
    }
    (run.engine.*call)();
    return std::nullopt;
}

// nullptr for a name that is no command.
const CommandForm* findCommand(std::string_view name);
// Every command's name, in order, separated by ", ".
std::string commandNames();

} // namespace kavri::scenario
