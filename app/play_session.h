// A session of kavri-sim play: the window's input becomes scenario commands, carried out on the
// phone and kept as the recording, so that the recording replays to the same trace. Virtual time
// follows real time at the chosen speed; it is handed to the phone as one wait when a timer falls
// due or input comes, so the recording stays short.
#pragma once

#include "scenario_runner.h"
#include "sim_engine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavri::app {

class PlaySession {
  public:
    static constexpr int64_t speeds[] = {1, 60, 3600};

    PlaySession(sim::SimPhone& phone, std::filesystem::path outFolder, std::string recordName);

    // Fixes the clock for the replay, runs the opening scenario's text (when given) and starts
    // the item unless the scenario did. The first fault is the result. Every line runs as a line
    // of `recordName`, the recording, so files it names are found beside the recording.
    std::optional<ScenarioError> open(const std::string& scenarioText,
                                      const std::string& scenarioFile);

    // One scenario line, carried out and recorded; a command that cannot be carried out is said
    // in the result and left out of the recording.
    std::optional<std::string> command(const std::string& line);

    // Real time passed in the window.
    void elapse(int64_t realMicroseconds);
    // Gives the phone the virtual time owed so far.
    void flushTime();
    void jumpToNextMinute();
    void jumpToNextDay();
    void togglePause() { paused_ = !paused_; }
    void setSpeed(int64_t speed) { speed_ = speed; }

    // Input in screen coordinates: a tap or a hold in the item, or a click on a control of the
    // open options dialog.
    void press(Point screenPoint, bool hold);
    void typeKey(char character);
    void eraseKey();

    std::string status() const;
    const std::string& recording() const { return recording_; }
    sim::TodayHost& host() { return engine_.host(); }
    const std::vector<std::string>& failures() const { return failures_; }

  private:
    void forEachDialogControl(
        const std::function<void(WindowHandle, const sim::SimWindow&)>& visit) const;
    std::optional<std::string> controlLabelAt(Point screenPoint) const;
    std::optional<std::string> editText() const;
    std::optional<std::string> runLines(const std::string& text);
    void record(const std::string& text);

    sim::SimPhone& phone_;
    SimEngine engine_;
    ScenarioRunner runner_;
    std::string recordName_;
    std::string recording_;
    size_t lines_ = 0;
    int64_t owedMicroseconds_ = 0; // virtual time, times the speed already applied
    int64_t speed_ = 1;
    bool paused_ = false;
    std::vector<std::string> failures_;
};

// A scenario word written so that the parser reads it back unchanged.
std::string quoteWord(std::string_view word);

} // namespace kavri::app
