#include "sim_session.h"

#include "sim_checks.h"

#include <gtest/gtest.h>

namespace kavri::test {

std::vector<nlohmann::json> parsedLines(const trace::MemorySink& sink, size_t mark) {
    EXPECT_GE(mark, sink.dropped()) << "the trace lines since the mark are no longer held";
    std::vector<nlohmann::json> lines;
    const auto& held = sink.lines();
    for (size_t i = mark > sink.dropped() ? mark - sink.dropped() : 0; i < held.size(); ++i) {
        lines.push_back(nlohmann::json::parse(held[i]));
    }
    return lines;
}

namespace {

// The device folder of a new phone, a copy of another phone's when one is named.
std::filesystem::path deviceFolderOf(const TempFolder& folder,
                                     const std::filesystem::path& copyOf) {
    const auto device = folder.path() / "device";
    // Without a source the path is only named here, not created.
    if (!copyOf.empty()) {
        std::filesystem::copy(copyOf, device, std::filesystem::copy_options::recursive);
    }
    return device;
}

} // namespace

SimSession::SimSession(sim::ScreenConfig screen, const std::filesystem::path& copyOfDevice)
    : phone_(std::make_unique<sim::SimPhone>(deviceFolderOf(folder_, copyOfDevice), screen)),
      engine_(std::make_unique<app::SimEngine>(*phone_)),
      runner_(std::make_unique<scenario::ScenarioRunner>(*engine_, phone_->trace,
                                                         folder_.path() / "out")) {
    phone_->trace.setSink(&trace_);
    phone_->clock.setLocalTime(LocalTime{2026, 12, 5, 18, 9, 41, 0, 0});
}

void SimSession::run(std::string_view scenarioText) {
    const auto fault = tryRun(scenarioText);
    ASSERT_FALSE(fault.has_value()) << *fault;
}

std::optional<std::string> SimSession::tryRun(std::string_view scenarioText) {
    scenario::Scenario scenario;
    if (const auto parseError =
            scenario::parseScenario(scenarioText, "test", app::simChecks(), scenario)) {
        return parseError->text();
    }
    if (const auto runError = runner_->run(scenario)) {
        return runError->text();
    }
    return std::nullopt;
}

std::vector<nlohmann::json> SimSession::events() const {
    return parsedLines(trace_);
}

std::vector<nlohmann::json> SimSession::events(const std::string& event) const {
    // Starting at the dropped count means the first line still held, which satisfies the check in
    // parsedLines even after lines were lost.
    return eventsSince(trace_.dropped(), event);
}

std::vector<nlohmann::json> SimSession::eventsSince(size_t mark, const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (auto& line : parsedLines(trace_, mark)) {
        if (line["ev"] == event) {
            found.push_back(std::move(line));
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
