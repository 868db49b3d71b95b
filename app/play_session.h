// A session of kavri-sim play: the window's input becomes scenario commands, carried out on the
// phone and kept as the recording, so that the recording replays to the same trace. Virtual time
// follows real time at the chosen speed; it is handed to the phone as one wait when a timer falls
// due or input comes, so the recording stays short.
#pragma once

#include "host_output.h"
#include "scenario_runner.h"
#include "sim_engine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kavri::app {

// What the session has to say as it happens: on the terminal at once, and for a few seconds of
// real time in the window's status line.
class Notices {
  public:
    static constexpr int64_t shownMicroseconds = 4'000'000;

    Notices(std::ostream& output, std::ostream& errors) : output_(output), errors_(errors) {}
    void say(const std::string& text) { show(text, output_); }
    void fault(const std::string& text) { show(text, errors_); }
    // Real time; what was said before the first call shows from it on.
    void setNow(int64_t realMicroseconds);
    // The latest notice while it is shown, else empty.
    std::string current() const;

  private:
    void show(const std::string& text, std::ostream& stream);

    std::ostream& output_;
    std::ostream& errors_;
    std::optional<int64_t> now_;
    int64_t shownUntil_ = 0;
    std::string latest_;
};

class PlaySession {
  public:
    static constexpr int64_t speeds[] = {1, 60, 3600};
    // A step of the signal level, a tenth of its range as the item shows it.
    static constexpr int64_t signalStep = 6553;

    // Each recorded line goes to `recording` at once when it is given. Files the lines name are
    // found beside `recordName`, the recording.
    PlaySession(sim::SimPhone& phone, std::filesystem::path outFolder, std::string recordName,
                Notices& notices, sim::HostStream* recording = nullptr);

    // Fixes the clock for the replay, runs the opening scenario's text (when given) and starts
    // the item unless the scenario did. The first fault is the result, with its line in
    // `scenarioFile`; so is each missed expectation, said as it happens.
    std::optional<std::string> open(const std::string& scenarioText,
                                    const std::string& scenarioFile);

    // One scenario line, carried out and recorded; a command that cannot be carried out is said
    // at once and left out of the recording.
    std::optional<std::string> command(const std::string& line);
    // A key that acts on the window alone, recorded as a comment.
    void note(const std::string& text);

    // Real time passed in the window.
    void elapse(int64_t realMicroseconds);
    // Gives the phone the virtual time owed so far.
    void flushTime();
    void jumpToNextMinute();
    void jumpToNextDay();
    void togglePause();
    void setSpeed(int64_t speed);

    // Input in screen coordinates: a tap or a hold in the item, or a click on a control of the
    // open options dialog.
    void press(Point screenPoint, bool hold);
    void typeKey(char character);
    void eraseKey();
    // The navigation pad and the action key reach a started, enabled item only.
    void padKey(const std::string& line);
    // The radio: the next operator of a short round (the one at the start, a long name, none),
    // and the signal level up or down by steps.
    void nextOperator();
    void stepSignal(int steps);
    // A screenshot of the screen under the next free name shot-N.png of the output folder.
    void takeShot();

    std::string status() const;
    sim::TodayHost& host() { return engine_.host(); }
    size_t missedExpectations() const { return runner_.failedExpectations().size(); }
    bool commandFailed() const { return commandFailed_; }
    // Why the recording could not be written; the session ends with it.
    std::optional<std::string> recordingFault() const;

  private:
    struct OpeningLines {
        std::string file;
        size_t first = 0; // line numbers in the recording, first <= line < end
        size_t end = 0;
    };

    void forEachDialogControl(
        const std::function<void(WindowHandle, const sim::SimWindow&)>& visit) const;
    std::optional<std::string> dialogCommandAt(Point screenPoint) const;
    std::optional<std::string> editText() const;
    std::optional<std::string> runLines(const std::string& text);
    void record(const std::string& text);
    void sayNewMisses();
    void setOperator(const std::optional<std::string>& name, int64_t level);

    sim::SimPhone& phone_;
    SimEngine engine_;
    scenario::ScenarioRunner runner_;
    std::filesystem::path outFolder_;
    std::string recordName_;
    Notices& notices_;
    sim::HostStream* recording_;
    size_t lines_ = 0;
    OpeningLines opening_;
    size_t missesSaid_ = 0;
    int64_t owedMicroseconds_ = 0; // virtual time, times the speed already applied
    int64_t speed_ = 1;
    bool paused_ = false;
    bool commandFailed_ = false;
    std::vector<std::optional<std::string>> operators_;
    size_t operatorIndex_ = 0;
    int64_t signalLevel_ = 0;
};

// A scenario word written so that the parser reads it back unchanged.
std::string quoteWord(std::string_view word);

// The scenario text with the host files its lines name (registry files, shot references) named
// from `toFolder` instead of `fromFolder`, each line at its number; the text itself when the two
// folders are one.
std::string renameHostFiles(const std::string& text, const std::string& file,
                            const std::filesystem::path& fromFolder,
                            const std::filesystem::path& toFolder);

// A missed expectation said at a line of the recording, said at its line of the opening
// scenario when it is one of its lines.
std::string placeInOpening(const std::string& missed, const std::string& recordName,
                           const std::string& scenarioFile, size_t first, size_t end);

} // namespace kavri::app
