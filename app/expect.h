// The simulated phone's judging of expectations (their lines are read in scenario_expect): a
// failed one is said as "expected ..., got ..." and the run goes on.
#pragma once

#include "imaging/picture.h"
#include "scenario.h"
#include "scenario_engine.h"
#include "scenario_expect.h"
#include "shown_item.h"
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

// Whether the line looks back on what the watcher keeps: an expectation of the item's texts or of
// launches, or a tap or hold on something by name.
bool looksBack(const scenario::ScenarioCommand& command);
// Whether any line of the scenario does: a run of one that does not needs no watcher.
bool needsWatching(const scenario::Scenario& scenario);

// It watches the trace as it streams past for what the expectations look back on: what the item
// window shows, and the launches since the last one an expectation found.
class Expectations : public trace::Sink {
  public:
    void write(std::string_view event, std::string_view line) override;

    // "expected ..., got ..." when the expectation is not met.
    std::optional<std::string> check(const scenario::ScenarioCommand& command, sim::SimPhone& phone,
                                     sim::TodayHost& host, const scenario::ExpectPlaces& places);

    const ShownItem& shownItem() const { return shown_; }

  private:
    std::optional<std::string> launch(const std::string& cmdline);
    std::optional<std::string> noLaunch() const;
    std::optional<std::string> text(const std::string& wanted, bool present) const;

    // Enough of the past for any scenario; the oldest launches go first.
    static constexpr size_t launchCapacity = 1000;

    ShownItem shown_;
    std::deque<std::string> launches_;
};

} // namespace kavri::app
