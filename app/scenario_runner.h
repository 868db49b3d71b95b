// Carries out a checked scenario on a simulated phone.
#pragma once

#include "scenario.h"
#include "sim_phone.h"
#include "today_host.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kavri::app {

class ScenarioRunner {
  public:
    ScenarioRunner(sim::SimPhone& phone, std::filesystem::path outFolder);

    // Stops at a command that cannot be carried out (a label no control shows, say).
    std::optional<ScenarioError> run(const Scenario& scenario);

    sim::TodayHost& host() { return host_; }
    const std::vector<std::filesystem::path>& shots() const { return shots_; }

  private:
    std::optional<std::string> carryOut(const ScenarioCommand& command, const std::string& file);
    std::optional<std::string> options(const ScenarioCommand& command);
    std::optional<std::string> shot(const ScenarioCommand& command);
    std::u16string devicePath(const std::string& word) const;
    void applyPendingSettings();
    void start(bool enabled);
    std::optional<std::string> needsItem(const ScenarioCommand& command) const;

    sim::SimPhone& phone_;
    sim::TodayHost host_;
    std::filesystem::path outFolder_;
    sim::ScreenConfig pendingScreen_;
    std::string pendingLocale_ = "en-US";
    std::vector<std::filesystem::path> shots_;
};

// Every field of the item's state, under its name.
nlohmann::json stateJson(const ItemState& state);

} // namespace kavri::app
