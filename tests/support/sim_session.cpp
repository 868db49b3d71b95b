#include "sim_session.h"

#include <gtest/gtest.h>

namespace kavri::test {

SimSession::SimSession(sim::ScreenConfig screen)
    : phone_(std::make_unique<sim::SimPhone>(folder_.path() / "device", screen)),
      runner_(std::make_unique<app::ScenarioRunner>(*phone_, folder_.path() / "out")) {
    phone_->clock.setLocalTime(LocalTime{2026, 12, 5, 18, 9, 41, 0, 0});
}

void SimSession::run(std::string_view scenarioText) {
    app::Scenario scenario;
    const auto parseError = app::parseScenario(scenarioText, "test", scenario);
    ASSERT_FALSE(parseError.has_value()) << parseError->text();
    const auto runError = runner_->run(scenario);
    ASSERT_FALSE(runError.has_value()) << runError->text();
}

std::vector<nlohmann::json> SimSession::events(const std::string& event) const {
    return phone_->trace.eventsNamed(event);
}

std::vector<nlohmann::json> SimSession::eventsSince(size_t mark, const std::string& event) const {
    std::vector<nlohmann::json> found;
    const auto& all = phone_->trace.events();
    for (size_t i = mark; i < all.size(); ++i) {
        if (all[i]["ev"] == event) {
            found.push_back(all[i]);
        }
    }
    return found;
}

std::vector<std::string> SimSession::launchesSince(size_t mark) const {
    std::vector<std::string> lines;
    for (const auto& launch : eventsSince(mark, "launch")) {
        lines.push_back(launch["cmdline"].get<std::string>());
    }
    return lines;
}

} // namespace kavri::test
