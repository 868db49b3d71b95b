// Scenario files: one command a line, a line whose first word starts with "#" is a comment,
// words separated by blanks, a word may be a "quoted text" with the escapes \t \r \n \\ \" \xHH
// (any other backslash is kept as it is).
#pragma once

#include "scenario_checks.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::scenario {

struct ScenarioCommand {
    std::string name;
    // After the name, escapes resolved and UTF-8; write's text is already in the phone's code
    // page, Windows-1252, with \xHH giving the raw byte.
    std::vector<std::string> words;
    size_t line = 0;
};

struct Scenario {
    std::string file; // as named on the command line, for messages
    std::vector<ScenarioCommand> commands;
};

struct ScenarioError {
    std::string file;
    size_t line = 0; // 0 for a fault of the whole file
    std::string message;
    std::string text() const;
};

// Reads and checks every line before anything runs, asking `checks` what only the program
// running it knows; the first fault is the result. Touches no file: the registry files a
// scenario names are checked by loadScenario.
std::optional<ScenarioError> parseScenario(std::string_view text, const std::string& file,
                                           const ScenarioChecks& checks, Scenario& scenario);
// Reads the file, parses it, and checks every registry file it imports.
std::optional<ScenarioError> loadScenario(const std::string& path, const ScenarioChecks& checks,
                                          Scenario& scenario);

// A host file read whole; on failure the reason ("no such file", "is a folder, not a file", ...).
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& text);

} // namespace kavri::scenario
