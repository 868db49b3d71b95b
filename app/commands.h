// The three jobs of kavri-sim: setting up a device, running a scenario, the built-in demo.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace kavri::app {

struct SetupRequest {
    std::filesystem::path device;
    std::optional<std::filesystem::path> registry;
};

struct RunRequest {
    std::filesystem::path scenario;
    std::optional<std::filesystem::path> device;
    std::filesystem::path out = ".";
    std::optional<std::filesystem::path> trace;
    bool noTrace = false; // --trace none: no trace file
    bool updateReferences = false;
};

// Exit codes: 0 done, 2 bad input (said on `errors` with file and line), 3 a command that could
// not be carried out, 4 a failed expectation.
int runSetup(const SetupRequest& request, std::ostream& output, std::ostream& errors);
int runScenario(const RunRequest& request, std::ostream& output, std::ostream& errors);
int runDemo(const std::filesystem::path& out, std::ostream& output, std::ostream& errors);

// The demo's tour, as a scenario.
std::string_view demoScenario();

} // namespace kavri::app
