// Expectations in scenarios: `expect shot [item] "REF.png" [TOLERANCE]`, `expect launch
// "CMDLINE"`, `expect file "PATH" "TEXT"`, `expect state FIELD VALUE`, `expect text "TEXT"`. A
// failed one is said as "expected ..., got ..." and the run goes on.
#pragma once

#include "expect_lines.h"
#include "imaging/picture.h"
#include "scenario.h"
#include "scenario_engine.h"
#include "today_host.h"
#include "trace/trace.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kavri::app {

// Where the first pixel differs by more than the tolerance in a channel, with a picture of every
// differing pixel; nullopt when the pictures agree.
struct PictureDifference {
    std::string said;
    sim::Picture diff;
};
std::optional<PictureDifference> comparePictures(const sim::Picture& actual,
                                                 const sim::Picture& reference, int tolerance);

// It watches the trace as it streams past for what the expectations look back on: the last
// paint, and the launches since the last one an expectation found.
class Expectations : public trace::Sink {
  public:
    void write(std::string_view event, std::string_view line) override;

    // "expected ..., got ..." when the expectation is not met.
    std::optional<std::string> check(const ScenarioCommand& command, sim::SimPhone& phone,
                                     sim::TodayHost& host, const ExpectPlaces& places);

  private:
    std::optional<std::string> launch(const std::string& cmdline);

    // Enough of the past for any scenario; the oldest launches go first.
    static constexpr size_t launchCapacity = 1000;

    std::string lastPaint_;
    std::deque<std::string> launches_;
};

} // namespace kavri::app
