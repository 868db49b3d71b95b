// What the checks of a scenario ask of the program that runs it. kavri-sim and the Today host
// under Wine read the same language, but each knows its own locales, and only the simulated
// phone imports a .reg file: each program gives its own answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::scenario {

// Where a .reg file's text is wrong.
struct RegTextFault {
    size_t line = 0; // from 1
    std::string message;
};

class ScenarioChecks {
  public:
    virtual ~ScenarioChecks() = default;

    // Whether the phone has date and time pictures for the locale.
    virtual bool knowsLocale(std::string_view name) const = 0;
    // Every locale it has them for, as the message about an unknown one lists them.
    virtual std::vector<std::string> knownLocales() const = 0;
    // The first fault of a .reg file's text; nullopt when the phone imports it.
    virtual std::optional<RegTextFault> regTextFault(std::string_view text) const = 0;
};

} // namespace kavri::scenario
