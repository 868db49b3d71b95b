// Expectations in scenarios: `expect shot [item] "REF.png" [TOLERANCE]`, `expect launch
// "CMDLINE"`, `expect file "PATH" "TEXT"`, `expect state FIELD VALUE`, `expect text "TEXT"`. A
// failed one is said as "expected ..., got ..." and the run goes on.
#pragma once

#include "expect_lines.h"
#include "imaging/picture.h"
#include "scenario.h"
#include "today_host.h"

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

struct ExpectPlaces {
    std::filesystem::path scenarioFolder; // references are named from here
    std::filesystem::path outFolder;      // NAME_err.png and NAME_diff.png go here
    bool updateReferences = false;
    std::function<std::u16string(const std::string&)> devicePath;
};

class Expectations {
  public:
    // "expected ..., got ..." when the expectation is not met.
    std::optional<std::string> check(const ScenarioCommand& command, sim::SimPhone& phone,
                                     sim::TodayHost& host, const ExpectPlaces& places);

  private:
    std::optional<std::string> launch(const std::string& cmdline, const sim::Trace& trace);

    size_t launchesFrom_ = 0; // trace events before it were seen by an earlier expect launch
};

} // namespace kavri::app
