// Carries out a checked scenario on a simulated phone.
#pragma once

#include "expect.h"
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
    // Failed expectations, each as FILE:LINE: expected ..., got ...; the run goes on past them.
    const std::vector<std::string>& failedExpectations() const { return failedExpectations_; }
    // Expected shots are written as the new references instead of compared.
    void setUpdateReferences(bool update) { updateReferences_ = update; }

  private:
    std::optional<std::string> carryOut(const ScenarioCommand& command, const std::string& file);
    std::optional<std::string> options(const ScenarioCommand& command);
    std::optional<std::string> shot(const ScenarioCommand& command);
    void expect(const ScenarioCommand& command, const std::string& file);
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
    Expectations expectations_;
    std::vector<std::string> failedExpectations_;
    bool updateReferences_ = false;
};

// Every field of the item's state, under its name.
nlohmann::json stateJson(const ItemState& state);

} // namespace kavri::app
