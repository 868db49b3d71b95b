// kavri-sim play on SDL's dummy video driver: synthetic mouse and key events on a scripted real
// clock become taps, holds, keys and dialog clicks on the phone, and the recording replays to the
// same trace.
#include "commands.h"
#include "play.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace kavri::app {
namespace {

namespace fs = std::filesystem;
using test::readHostFile;
using test::TempFolder;
using test::writeHostFile;

constexpr int zoom = 2;
constexpr int taskBar = 26;

// Each step lets some real time pass, then puts its events in SDL's queue; after the last the
// window is closed.
struct Step {
    int64_t milliseconds;
    std::vector<SDL_Event> events;
};

class ScriptedDriver : public PlayDriver {
  public:
    explicit ScriptedDriver(std::vector<Step> steps) : steps_(std::move(steps)) {}
    // Runs before the events of a step, as a person's edit between two frames.
    void beforeStep(size_t step, std::function<void()> action) {
        actions_[step] = std::move(action);
    }
    int64_t realMicroseconds() override { return now_; }
    void betweenFrames() override {
        if (next_ == steps_.size()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return;
        }
        now_ += steps_[next_].milliseconds * 1000;
        if (const auto action = actions_.find(next_); action != actions_.end()) {
            action->second();
        }
        for (auto event : steps_[next_].events) {
            SDL_PushEvent(&event);
        }
        ++next_;
    }

  private:
    std::vector<Step> steps_;
    std::map<size_t, std::function<void()>> actions_;
    size_t next_ = 0;
    int64_t now_ = 5'000'000;
};

// A stylus event at a point of the phone's screen.
SDL_Event mouse(uint32_t type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x * zoom;
    event.button.y = y * zoom;
    return event;
}

SDL_Event key(SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    return event;
}

// The lines appear in the recording in this order, others between them.
::testing::AssertionResult recordsInOrder(const std::string& recording,
                                          const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const auto& line : lines) {
        at = recording.find("\n" + line + "\n", at);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "no line '" << line << "' in order in\n"
                                                 << recording;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

struct Played {
    int exitCode;
    std::string errors;
    std::string recording;
    std::string trace;
};

class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }

    Played play(const std::string& opening, std::vector<Step> steps) {
        ScriptedDriver driver(std::move(steps));
        return play(opening, driver);
    }

    Played play(const std::string& opening, ScriptedDriver& driver) {
        writeHostFile(folder_.path() / "opening.scn", opening);
        PlayRequest request;
        request.scenario = folder_.path() / "opening.scn";
        request.record = folder_.path() / "session.scn";
        request.trace = folder_.path() / "play.jsonl";
        request.out = folder_.path() / "out";
        request.device = folder_.path() / "device";
        std::ostringstream output;
        std::ostringstream errors;
        const int code = runPlay(request, output, errors, &driver);
        return {code, errors.str(), readHostFile(*request.record), readHostFile(*request.trace)};
    }

    // The trace of the recording run by kavri-sim run on a fresh device.
    std::string replay() {
        RunRequest run;
        run.scenario = folder_.path() / "session.scn";
        run.out = folder_.path() / "replay";
        std::ostringstream output;
        std::ostringstream errors;
        EXPECT_EQ(runScenario(run, output, errors), 0) << errors.str();
        return readHostFile(folder_.path() / "replay" / "trace.jsonl");
    }

    TempFolder folder_;
};

const std::string opening = "clock 2026-12-18 09:41\noperator \"Kavri Net\" 40000\nstart\n";

// Five 40-pixel cells from x = 24 in the icon row at y = 36 of the item, which sits below the
// 26-pixel task bar: the fourth cell's middle is at (164, 52).
TEST_F(PlayTest, AClickIsATapAndAPressHeldASecondIsAHold) {
    const auto played = play(opening, {
                                          {100, {mouse(SDL_MOUSEBUTTONDOWN, 164, taskBar + 52)}},
                                          {120, {mouse(SDL_MOUSEBUTTONUP, 164, taskBar + 52)}},
                                          {2000, {mouse(SDL_MOUSEBUTTONDOWN, 60, taskBar + 52)}},
                                          {600, {}},
                                          {500, {}},
                                          {50, {mouse(SDL_MOUSEBUTTONUP, 60, taskBar + 52)}},
                                          {10, {mouse(SDL_MOUSEBUTTONDOWN, 100, 300)}},
                                          {10, {mouse(SDL_MOUSEBUTTONUP, 100, 300)}},
                                      });
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(
        recordsInOrder(played.recording, {"wait 220", "tap 164 52", "wait 3100", "hold 60 52"}));
    // The click below the item is no tap.
    EXPECT_EQ(played.recording.find("tap 100"), std::string::npos) << played.recording;
    EXPECT_NE(played.trace.find(R"("cmdline":"SetMode 4")"), std::string::npos);
    EXPECT_EQ(played.trace, replay());
}

TEST_F(PlayTest, KeysDriveThePadTheSpeedAndTheJumps) {
    const auto played = play(opening, {
                                          {10, {key(SDLK_DOWN)}},
                                          {10, {key(SDLK_RIGHT)}},
                                          {10, {key(SDLK_RETURN)}},
                                          {3000, {key(SDLK_2)}},
                                          {1000, {key(SDLK_SPACE)}},
                                          {5000, {key(SDLK_SPACE), key(SDLK_m)}},
                                          {10, {key(SDLK_d)}},
                                      });
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    // 3 s at real speed and 1 s at 60 times, nothing while paused; from 09:42:03.030 to the next
    // minute, 10 ms at 60 times, and on to midnight.
    EXPECT_TRUE(recordsInOrder(played.recording,
                               {"key down", "key right", "action", "wait 3000", "wait 60000",
                                "wait 56970", "wait 600", "wait 51419400"}));
    EXPECT_NE(played.trace.find(R"("cmdline":"SetMode 4")"), std::string::npos);
    EXPECT_EQ(played.trace, replay());
}

// The options dialog's controls are clicked where the window shows them.
TEST_F(PlayTest, AKeyOpensTheOptionsDialogWhoseControlsAreClicked) {
    test::SimSession probe;
    probe.run("start\noptions open");
    std::optional<Point> text;
    auto& windows = probe.phone().windowManager;
    windows.enumerateTopLevel([&](WindowHandle top) {
        for (const auto child : windows.children(top)) {
            if (windows.find(child)->title == u"Text") {
                const Rect rect = windows.screenRectOf(child);
                text = Point{rect.left + 2, rect.top + 2};
            }
        }
        return !text;
    });
    ASSERT_TRUE(text);
    const auto played = play(opening, {
                                          {10, {key(SDLK_o)}},
                                          {10, {mouse(SDL_MOUSEBUTTONDOWN, text->x, text->y)}},
                                          {10, {mouse(SDL_MOUSEBUTTONUP, text->x, text->y)}},
                                          {10, {key(SDLK_RETURN)}},
                                      });
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(
        recordsInOrder(played.recording, {"options open", "options click \"Text\"", "options ok"}));
    EXPECT_NE(played.trace.find(R"("ev":"dialog-end")"), std::string::npos);
    EXPECT_EQ(played.trace, replay());
}

// A hand edit of a mode's name between two frames shows at the next paint: here the one that the
// tap in the text display asks for, which steps from Normal to Loud.
TEST_F(PlayTest, AnEditOfADeviceDocumentShowsAtTheNextPaint) {
    ScriptedDriver driver({{10, {}},
                           {10, {mouse(SDL_MOUSEBUTTONDOWN, 100, taskBar + 45)}},
                           {10, {mouse(SDL_MOUSEBUTTONUP, 100, taskBar + 45)}}});
    driver.beforeStep(1, [this] {
        const auto mode =
            folder_.path() / "device" / "Program Files" / "Kavri" / "KavriModes" / "KavriMode4.txt";
        auto text = readHostFile(mode);
        const auto name = text.find("<Mode Name : Loud>");
        ASSERT_NE(name, std::string::npos);
        writeHostFile(mode, text.replace(name, 18, "<Mode Name : Very Loud>"));
    });
    const auto played = play("start\n"
                             "write \"KavriModes\\\\KavriPhone.txt\" "
                             "\"<DefaultMode : 3>\\r\\n<KavriTodayIcon : 0>\\r\\n\"\n"
                             "start\n"
                             "wait 1000\n",
                             driver);
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_NE(played.trace.find(R"("text":"Mode : Very Loud")"), std::string::npos)
        << played.recording;
}

TEST_F(PlayTest, ARecordingThatCannotBeWrittenIsRefusedBeforeTheWindowOpens) {
    fs::create_directories(folder_.path() / "taken");
    PlayRequest request;
    request.record = folder_.path() / "taken";
    std::ostringstream output;
    std::ostringstream errors;
    EXPECT_EQ(runPlay(request, output, errors), 2);
    EXPECT_NE(errors.str().find("--record "), std::string::npos) << errors.str();
}

TEST_F(PlayTest, WithoutADisplayNoInvisibleWindowIsOpened) {
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ScriptedDriver closesAtOnce({});
    std::ostringstream output;
    std::ostringstream errors;
    EXPECT_EQ(runPlay(PlayRequest{}, output, errors, &closesAtOnce), 5);
    EXPECT_NE(errors.str().find("no display to show the window on"), std::string::npos)
        << errors.str();
}

TEST_F(PlayTest, ABadOpeningScenarioIsRefusedWithItsLine) {
    const auto played = play("start\nwait soon\n", {});
    EXPECT_EQ(played.exitCode, 2);
    EXPECT_NE(played.errors.find("opening.scn:2: "), std::string::npos) << played.errors;
}

} // namespace
} // namespace kavri::app
