// Scenario files: one command a line, "#" starts a comment, words separated by blanks, a word
// may be a "quoted text" with the escapes \t \r \n \\ \" \xHH.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::app {

struct ScenarioCommand {
    std::string name;
    std::vector<std::string> words; // after the name, escapes resolved (\xHH gives the raw byte)
    size_t line = 0;
};

struct Scenario {
    std::string file; // as named on the command line, for messages
    std::vector<ScenarioCommand> commands;
};

struct ScenarioError {
    std::string file;
    size_t line = 0;
    std::string message;
    std::string text() const;
};

// Reads and checks every line before anything runs; the first fault is the result.
std::optional<ScenarioError> parseScenario(std::string_view text, const std::string& file,
                                           Scenario& scenario);
std::optional<ScenarioError> loadScenario(const std::string& path, Scenario& scenario);

} // namespace kavri::app
