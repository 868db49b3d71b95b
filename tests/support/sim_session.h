// A simulated phone on a fresh device folder with its Today screen, for tests that run the item
// end to end; scenario text runs on it as kavri-sim runs a scenario file.
#pragma once

#include "scenario_runner.h"
#include "sim_engine.h"
#include "sim_phone.h"
#include "support/temp_folder.h"
#include "today_host.h"
#include "trace/trace.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::test {

// The trace lines a session keeps, the latest ones; more than any test looks back on.
constexpr size_t traceCapacity = 20000;

// The parsed lines of a memory sink from a mark (a count of lines written) on.
std::vector<nlohmann::json> parsedLines(const trace::MemorySink& sink, size_t mark = 0);

class SimSession {
  public:
    // The device starts as a copy of the folder `copyOfDevice` when one is named: its documents
    // and its registry.reg.
    explicit SimSession(sim::ScreenConfig screen = {},
                        const std::filesystem::path& copyOfDevice = {});

    // Runs scenario lines; a line that does not parse or cannot be carried out fails the test.
    void run(std::string_view scenarioText);
    // The same, answering the fault as FILE:LINE: what is wrong instead of failing the test.
    std::optional<std::string> tryRun(std::string_view scenarioText);

    sim::SimPhone& phone() { return *phone_; }
    sim::TodayHost& host() { return engine_->host(); }
    ItemState& state() { return host().library()->state(); }
    std::filesystem::path deviceFolder() const { return folder_.path() / "device"; }
    std::filesystem::path moduleHostFolder() const {
        return folder_.path() / "device" / "Program Files" / "Kavri";
    }

    // The trace's lines still held, parsed: all of them, or those of one event.
    std::vector<nlohmann::json> events() const;
    std::vector<nlohmann::json> events(const std::string& event) const;
    std::vector<nlohmann::json> eventsSince(size_t mark, const std::string& event) const;
    size_t mark() const { return trace_.written(); }
    const trace::MemorySink& traceSink() const { return trace_; }
    // The command lines of the launches since a mark, in order.
    std::vector<std::string> launchesSince(size_t mark) const;

  private:
    TempFolder folder_;
    trace::MemorySink trace_{traceCapacity};
    std::unique_ptr<sim::SimPhone> phone_;
    std::unique_ptr<app::SimEngine> engine_;
    std::unique_ptr<scenario::ScenarioRunner> runner_;
};

} // namespace kavri::test
