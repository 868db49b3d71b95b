// kavri-sim play on SDL's dummy video driver: synthetic mouse and key events on a scripted real
// clock become taps, holds, keys and dialog clicks on the phone, and the recording replays to the
// same trace.
#include "commands.h"
#include "play.h"
#include "play_keys.h"
#include "play_session.h"
#include "play_trace.h"
#include "play_window.h"
#include "render/text_renderer.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"
#include "text_codec.h"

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

// Window pixels per phone pixel. The mouse events are scaled by it and request_ hands the same
// number to the window; the two must agree for a click to land where it is meant.
constexpr int zoom = 2;
// Height of the bar above the item at 96 dpi. Clicks are given in screen points but recorded in
// item points: y = 52 in the item is 78 on the screen and 156 in the window.
constexpr int taskBar = 26;

// Each step lets some real time pass, then puts its events in SDL's queue; after the last the
// window is closed.
struct Step {
    int64_t milliseconds;
    std::vector<SDL_Event> events;
};

// Takes the place of the real clock and of the pause between frames in runPlay. Time moves only in
// betweenFrames and by the scripted amounts, so waits and holds come out the same in each run.
class ScriptedDriver : public PlayDriver {
  public:
    explicit ScriptedDriver(std::vector<Step> steps) : steps_(std::move(steps)) {}
    // Runs before the events of a step, as a person's edit between two frames.
    void beforeStep(size_t step, std::function<void()> action) {
        // Steps count from 0, and a second action for the same step replaces the first. With a
        // click in step 0, an action before step 2 runs two calls of betweenFrames later, when the
        // click has been handled.
        actions_[step] = std::move(action);
    }
    int64_t realMicroseconds() override { return now_; }
    void betweenFrames() override {
        // The quit comes one call after the last step, so that step's events still get their
        // frame. The clock stands still here, so closing adds no wait.
        if (next_ == steps_.size()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return;
        }
        // Time moves first, then the action runs, then the events are queued: the events are
        // handled at the new time and find the action's edits in place.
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
    // Microseconds. The starting value does not show in a recording, which holds only differences:
    // steps of 100 and 120 ms give "wait 220".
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
        // The newlines on both sides make this a match of whole lines, so "wait 600" is not found
        // in "wait 60000". A recording's first line has no newline before it, so a caller who
        // looks for that line puts one in front.
        at = recording.find("\n" + line + "\n", at);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "no line '" << line << "' in order in\n"
                                                 << recording;
        }
        // One character on passes the newline before the found line but keeps the one after it,
        // which the next line needs as its own start. Two equal lines in the list thus need two in
        // the recording.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The recording and the trace are read back from their files after the session; each is empty if
// it was not asked for or is no regular file.
struct Played {
    int exitCode;
    std::string output;
    std::string errors;
    std::string recording;
    std::string trace;
};

class PlayTest : public ::testing::Test {
  protected:
    // Set before each test, replacing any value, because one test removes the variable and the
    // environment belongs to the whole process.
    void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }

    Played play(const std::string& opening, std::vector<Step> steps) {
        ScriptedDriver driver(std::move(steps));
        return play(opening, driver);
    }

    Played play(const std::string& opening, ScriptedDriver& driver) {
        writeHostFile(folder_.path() / "opening.scn", opening);
        PlayRequest request = request_;
        request.scenario = folder_.path() / "opening.scn";
        return play(request, driver);
    }

    // The streams are members so that an action can read them while the session still runs. They
    // are emptied first, or a second session in the same test would show the words of the first.
    Played play(const PlayRequest& request, ScriptedDriver& driver) {
        output_.str("");
        errors_.str("");
        const int code = runPlay(request, output_, errors_, &driver);
        const auto read = [](const std::optional<fs::path>& file) {
            return file && fs::is_regular_file(*file) ? readHostFile(*file) : std::string();
        };
        return {code, output_.str(), errors_.str(), read(request.record), read(request.trace)};
    }

    // The trace of the recording run by kavri-sim run on a fresh device.
    // Screenshots are named in the trace: a replay that takes them writes them where they were.
    std::string replay(const fs::path& recording, const fs::path& out) {
        RunRequest run;
        run.scenario = recording;
        run.out = out;
        std::ostringstream output;
        std::ostringstream errors;
        EXPECT_EQ(runScenario(run, output, errors), 0) << errors.str();
        return readHostFile(out / "trace.jsonl");
    }
    std::string replay(const fs::path& recording) {
        return replay(recording, folder_.path() / "replay");
    }
    std::string replay() { return replay(folder_.path() / "session.scn"); }

    TempFolder folder_;
    PlayRequest request_{std::nullopt,
                         folder_.path() / "device",
                         zoom,
                         folder_.path() / "session.scn",
                         folder_.path() / "play.jsonl",
                         folder_.path() / "out"};
    std::ostringstream output_;
    std::ostringstream errors_;
};

const std::string opening = "clock 2026-12-18 09:41\noperator \"Kavri Net\" 40000\nstart\n";

// Five 40-pixel cells from x = 24 in the icon row at y = 36 of the item, which sits below the
// 26-pixel task bar: the fourth cell's middle is at (164, 52).
TEST_F(PlayTest, AClickIsATapAndAPressHeldASecondIsAHold) {
    // The tap is recorded at the release, 100 + 120 = 220 ms in. The second press is short of a
    // second after 600 ms and past it after 1100, so the hold comes there, 2000 + 600 + 500 = 3100
    // ms after the tap.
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
    // The speed chosen before the pause still holds after it. The jump of 56970 ms ends at
    // 09:43:00 and 10 ms at 60 times add 600, so midnight is 14 h 17 min less 0.6 s away, which is
    // 51419400 ms.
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

// The screen rectangle of the first control of the open options dialog that `pick` takes.
std::optional<Rect> dialogControl(const std::function<bool(const sim::SimWindow&)>& pick) {
    test::SimSession probe;
    // A session of its own opens the dialog just to measure it. The points are then clicked in the
    // played session, which works as long as both lay the dialog out alike.
    probe.run("start\noptions open");
    std::optional<Rect> found;
    auto& windows = probe.phone().windowManager;
    windows.enumerateTopLevel([&](WindowHandle top) {
        for (const auto child : windows.children(top)) {
            // The loop goes on over the remaining children after a match, so the check of found
            // keeps the first one.
            if (!found && pick(*windows.find(child))) {
                found = windows.screenRectOf(child);
            }
        }
        return !found;
    });
    return found;
}

// The options dialog's controls are clicked where the window shows them.
TEST_F(PlayTest, AKeyOpensTheOptionsDialogWhoseControlsAreClicked) {
    const auto box =
        dialogControl([](const sim::SimWindow& control) { return control.title == u"Text"; });
    ASSERT_TRUE(box);
    // These are screen points already, so no taskBar is added; two pixels in from the corner lies
    // inside the control.
    const Point text{box->left + 2, box->top + 2};
    const auto played = play(opening, {
                                          {10, {key(SDLK_o)}},
                                          {10, {mouse(SDL_MOUSEBUTTONDOWN, text.x, text.y)}},
                                          {10, {mouse(SDL_MOUSEBUTTONUP, text.x, text.y)}},
                                          {10, {key(SDLK_RETURN)}},
                                      });
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    // The click is recorded by the control's title and not by its point, so the recording reads as
    // what was chosen.
    EXPECT_TRUE(
        recordsInOrder(played.recording, {"options open", "options click \"Text\"", "options ok"}));
    EXPECT_NE(played.trace.find(R"("ev":"dialog-end")"), std::string::npos);
    EXPECT_EQ(played.trace, replay());
}

// A hand edit of a mode's name between two frames shows at the next paint: here the one that the
// tap in the text display asks for, which steps from Normal to Loud.
TEST_F(PlayTest, AnEditOfADeviceDocumentShowsAtTheNextPaint) {
    // The edit is made before step 1, when a frame has already passed, and the tap that brings the
    // next paint follows in steps 1 and 2.
    ScriptedDriver driver({{10, {}},
                           {10, {mouse(SDL_MOUSEBUTTONDOWN, 100, taskBar + 45)}},
                           {10, {mouse(SDL_MOUSEBUTTONUP, 100, taskBar + 45)}}});
    driver.beforeStep(1, [this] {
        const auto mode =
            folder_.path() / "device" / "Program Files" / "Kavri" / "KavriModes" / "KavriMode4.txt";
        auto text = readHostFile(mode);
        const auto name = text.find("<Mode Name : Loud>");
        ASSERT_NE(name, std::string::npos);
        // 18 is the length of the replaced text, brackets included.
        writeHostFile(mode, text.replace(name, 18, "<Mode Name : Very Loud>"));
    });
    // The document is written between two starts, so the second start comes up in the text display
    // with mode 3.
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
    // The recording is named as a folder, and no driver is handed over: the call has to return by
    // itself, as nothing here would close a window.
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
    // Without steps the driver asks to quit at the first frame, so a window that did open would
    // end the session and not hang the test.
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

// Press and release share a step, so no time passes between them and the click is a tap. The
// coordinates are set afresh from x and y, replacing the scaling by zoom; a windowZoom of 1 takes
// them as window pixels.
std::vector<SDL_Event> click(int x, int y, int windowZoom = zoom) {
    std::vector<SDL_Event> events = {mouse(SDL_MOUSEBUTTONDOWN, x, y),
                                     mouse(SDL_MOUSEBUTTONUP, x, y)};
    for (auto& event : events) {
        event.button.x = x * windowZoom;
        event.button.y = y * windowZoom;
    }
    return events;
}

TEST_F(PlayTest, TheUpDownArrowsOfTheOptionsDialogAreClickedWithTheMouse) {
    const auto arrows = dialogControl(
        [](const sim::SimWindow& control) { return control.className == u"msctls_updown32"; });
    ASSERT_TRUE(arrows);
    const int x = (arrows->left + arrows->right) / 2;
    // One pixel below the top edge hits the up arrow, two above the bottom edge the down arrow,
    // and each click is recorded as one command.
    const auto played = play(opening, {{10, {key(SDLK_o)}},
                                       {10, click(x, arrows->top + 1)},
                                       {10, click(x, arrows->top + 1)},
                                       {10, click(x, arrows->bottom - 2)},
                                       {10, {key(SDLK_RETURN)}}});
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(recordsInOrder(played.recording, {"options open", "options up", "options up",
                                                  "options down", "options ok"}));
    EXPECT_EQ(played.trace, replay());
}

// A missed expectation of the opening scenario is said with its own line while the window is
// open, and the session ends with 4.
TEST_F(PlayTest, AMissedExpectationIsSaidWithItsLineAsItHappens) {
    ScriptedDriver driver({{10, {}}, {10, {}}});
    std::string saidWhileOpen;
    driver.beforeStep(1, [&] { saidWhileOpen = errors_.str(); });
    const auto played = play(opening + "expect text \"Mode : Nowhere\"\n"
                                       "expect state currentMode 3\n",
                             driver);
    EXPECT_EQ(played.exitCode, 4) << played.errors;
    EXPECT_NE(saidWhileOpen.find("opening.scn:4: expected"), std::string::npos) << saidWhileOpen;
    EXPECT_EQ(played.errors.find("opening.scn:5:"), std::string::npos) << played.errors;
    EXPECT_EQ(played.errors.find("session.scn"), std::string::npos) << played.errors;
}

TEST_F(PlayTest, ExpectationsThatAreMetEndTheSessionWithZero) {
    const auto played = play(opening + "expect state currentMode 3\n", {{10, {}}});
    EXPECT_EQ(played.exitCode, 0) << played.errors;
}

// The opening scenario's registry file and shot reference are found beside it, in the session and
// in the replay of a recording kept in another folder.
TEST_F(PlayTest, FilesTheScenarioNamesAreFoundBesideItAlsoInTheReplay) {
    // This first run makes the reference. Its out folder is setup/ref, so the shot lands where the
    // later opening's ref/item.png points, and the same clock makes it show the same time.
    writeHostFile(folder_.path() / "reference.scn",
                  "clock 2026-12-18 09:41\nstart\nshot item \"item.png\"\n");
    RunRequest reference;
    reference.scenario = folder_.path() / "reference.scn";
    reference.out = folder_.path() / "setup" / "ref";
    std::ostringstream said;
    ASSERT_EQ(runScenario(reference, said, said), 0) << said.str();
    writeHostFile(folder_.path() / "setup" / "tones.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\ControlPanel\\Sounds]\n\"Tone\"=\"x\"\n");
    writeHostFile(folder_.path() / "setup" / "opening.scn",
                  "clock 2026-12-18 09:41\nregistry \"tones.reg\"\nstart\n"
                  "expect shot item \"ref/item.png\" 2\n");
    PlayRequest request = request_;
    request.scenario = folder_.path() / "setup" / "opening.scn";
    // The recording goes into a folder beside setup, so the files named in it need ../setup/ in
    // front.
    request.record = folder_.path() / "sessions" / "session.scn";
    ScriptedDriver driver({{10, {}}});
    const auto played = play(request, driver);
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(recordsInOrder("\n" + played.recording,
                               {"clock 2026-12-18 09:41", "registry \"../setup/tones.reg\"",
                                "start", "expect shot item \"../setup/ref/item.png\" 2"}));
    EXPECT_EQ(played.trace, replay(*request.record));
}

struct Renaming {
    std::string line;
    std::string renamed;
};

// GoogleTest calls PrintTo to show a parameter, so a failing case is told by its line.
void PrintTo(const Renaming& renaming, std::ostream* out) {
    *out << renaming.line;
}

class HostFileRenaming : public ::testing::TestWithParam<Renaming> {};

TEST_P(HostFileRenaming, NamesTheFileFromTheOtherFolder) {
    const std::string text = "start\n" + GetParam().line + "\nwait 10";
    // Two steps up from /x/b/c lead to /x, and a follows from there. The lines around the renamed
    // one come through unchanged, also without a newline at the end.
    EXPECT_EQ(renameHostFiles(text, "a/s.scn", "/x/a", "/x/b/c"),
              "start\n" + GetParam().renamed + "\nwait 10");
    // The two folders differ only in a trailing slash, so they count as one and the text stays as
    // it is.
    EXPECT_EQ(renameHostFiles(text, "a/s.scn", "/x/a", "/x/a/"), text);
}

TEST(HostFileRenamingApart, NamesTheFileWholeWhenTheFoldersMeetOnlyAtTheRoot) {
    EXPECT_EQ(renameHostFiles("registry r.reg\n", "s.scn", "/x/a", "/y/b"),
              "registry \"/x/a/r.reg\"\n");
}

// In /x/a the name ../r.png means /x/r.png, which from /x/b/c is ../../r.png. Full paths stay, and
// so do words that only look like a host file: the text of expect text, and the path of write,
// which is on the device.
INSTANTIATE_TEST_SUITE_P(
    Lines, HostFileRenaming,
    ::testing::Values(Renaming{"registry r.reg", "registry \"../../a/r.reg\""},
                      Renaming{"registry \"sub/my r.reg\"", "registry \"../../a/sub/my r.reg\""},
                      Renaming{"registry \"/etc/r.reg\"", "registry \"/etc/r.reg\""},
                      Renaming{"expect shot \"ref/s.png\"", "expect shot \"../../a/ref/s.png\""},
                      Renaming{"expect shot item ../r.png 3", "expect shot item \"../../r.png\" 3"},
                      Renaming{"expect text \"ref/s.png\"", "expect text \"ref/s.png\""},
                      Renaming{"write \"a.txt\" \"x\"", "write \"a.txt\" \"x\""}));

TEST(PlacedInOpening, OnlyLinesOfTheOpeningAreRenumbered) {
    EXPECT_EQ(placeInOpening("r.scn:5: expected x", "r.scn", "o.scn", 2, 9), "o.scn:4: expected x");
    EXPECT_EQ(placeInOpening("r.scn:9: expected x", "r.scn", "o.scn", 2, 9), "r.scn:9: expected x");
    EXPECT_EQ(placeInOpening("q.scn:5: expected x", "r.scn", "o.scn", 2, 9), "q.scn:5: expected x");
}

TEST_F(PlayTest, LaunchesAndCompanionCommandsAreShownAsTheyHappen) {
    ScriptedDriver driver({{10, click(164, taskBar + 52)}, {10, {}}, {10, {}}});
    std::string shownAfterTap;
    // Reading the output here, before the session ends, shows that the notices came while it was
    // running.
    driver.beforeStep(2, [&] { shownAfterTap = output_.str(); });
    const auto played = play(opening, driver);
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_NE(shownAfterTap.find("launch: \\Program Files\\Kavri\\KavriTools.exe SetMode 4\n"),
              std::string::npos)
        << shownAfterTap;
    EXPECT_NE(shownAfterTap.find("companion: SetMode 4\n"), std::string::npos) << shownAfterTap;
}

TEST(LaunchNotice, SaysAProgramThatDidNotStart) {
    // Backslashes doubled in the trace's JSON come out single. An event that is no launch, like
    // the paint below, gives an empty notice.
    EXPECT_EQ(launchNotice("launch", R"({"t":1,"ev":"launch","program":"\\Windows\\ctlpnl.exe",)"
                                     R"("cmdline":"cplmain.cpl,1,0","flags":0,"started":false})"),
              "launch: \\Windows\\ctlpnl.exe cplmain.cpl,1,0 (not started)");
    EXPECT_EQ(launchNotice("paint", R"({"t":1,"ev":"paint"})"), "");
}

TEST(PlayNotices, StayInTheStatusLineForAFewSeconds) {
    std::ostringstream output;
    std::ostringstream errors;
    Notices notices(output, errors);
    // Said before there is a time, this notice counts from the first setNow. At exactly
    // shownMicroseconds after that it is gone; one microsecond earlier, as checked with the next
    // notice, it would still stand.
    notices.say("said before the window opens");
    notices.setNow(1'000'000);
    EXPECT_EQ(notices.current(), "said before the window opens");
    notices.setNow(1'000'000 + Notices::shownMicroseconds);
    EXPECT_EQ(notices.current(), "");
    notices.setNow(1'000'000);
    notices.say("launch: x");
    notices.setNow(1'000'000 + Notices::shownMicroseconds - 1);
    EXPECT_EQ(notices.current(), "launch: x");
    // The status line takes only the first line of a fault, the error stream both. The fault is
    // said at 1 s + shownMicroseconds - 1, so at the last setNow it is one microsecond past its
    // time.
    notices.fault("a fault\nits second line");
    EXPECT_EQ(notices.current(), "a fault");
    notices.setNow(1'000'000 + 2 * Notices::shownMicroseconds);
    EXPECT_EQ(notices.current(), "");
    EXPECT_EQ(output.str(), "said before the window opens\nlaunch: x\n");
    EXPECT_EQ(errors.str(), "a fault\nits second line\n");
}

// Every key of the session is in its recording: those of the radio and the screenshot as
// commands, those of the window as comments.
TEST_F(PlayTest, KeysChangeTheOperatorAndTheSignalAndTakeShots) {
    // The n key goes round the partner network, no operator and Kavri Net. The equals key pressed
    // without an operator leaves the level at 40000 for the next n. Plus then adds 6553, giving
    // 46553, and each minus takes 6553 away, giving 40000 and 33447.
    const auto played = play(opening, {{10, {key(SDLK_n)}},
                                       {10, {key(SDLK_n)}},
                                       {10, {key(SDLK_EQUALS)}},
                                       {10, {key(SDLK_n)}},
                                       {10, {key(SDLK_PLUS), key(SDLK_MINUS), key(SDLK_MINUS)}},
                                       {10, {key(SDLK_s), key(SDLK_s)}},
                                       {10, {key(SDLK_SLASH), key(SDLK_SPACE), key(SDLK_q)}}});
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(recordsInOrder(played.recording,
                               {"operator \"Kavri Roaming Partner Network\" 40000", "operator none",
                                "operator \"Kavri Net\" 40000", "operator \"Kavri Net\" 46553",
                                "operator \"Kavri Net\" 40000", "operator \"Kavri Net\" 33447",
                                "shot \"shot-1.png\"", "shot \"shot-2.png\"", "# keys shown",
                                "# virtual time paused", "# session ended"}));
    EXPECT_TRUE(fs::is_regular_file(folder_.path() / "out" / "shot-2.png"));
    EXPECT_NE(played.output.find("screenshot " + (folder_.path() / "out" / "shot-1.png").string()),
              std::string::npos)
        << played.output;
    EXPECT_EQ(played.trace, replay(folder_.path() / "session.scn", folder_.path() / "out"));
}

TEST_F(PlayTest, AShotNeverReplacesAnEarlierOne) {
    // The first name is taken before the session starts, so the numbering has to move on to
    // shot-2.
    writeHostFile(folder_.path() / "out" / "shot-1.png", "kept");
    const auto played = play(opening, {{10, {key(SDLK_s)}}});
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(recordsInOrder(played.recording, {"shot \"shot-2.png\""}));
    EXPECT_EQ(readHostFile(folder_.path() / "out" / "shot-1.png"), "kept");
}

// The screen is 240 x 320 at 96 dpi, 480 x 640 at 192, with a status line of two 14-pixel rows
// at its scale; SDL's dummy display is 1024 x 768.
TEST_F(PlayTest, TheWindowTakesTheLargestZoomThatFitsTheDisplay) {
    request_.zoom = std::nullopt;
    // With its status line the phone is 480 x 696, and zoom 2 would need 1392 of the display's 768
    // rows, so zoom 1 is taken. The click is in window pixels: the bar is 52 high at this dpi, so
    // y = 156 is 104 in the item.
    const auto played =
        play("screen 480 640 192\n" + opening, {{10, click(328, 2 * taskBar + 104, 1)}});
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(recordsInOrder(played.recording, {"tap 328 104"}));
}

// A window made a little larger than the phone at zoom 1 takes zoom 1; one three times the
// phone's size stays at 2, the largest that shows the status line on the dummy display.
TEST_F(PlayTest, AResizedWindowTakesTheNearestWholeZoomThatFitsTheDisplay) {
    // The phone with its status line is 240 x 348. A height of 368 is 1.06 times that, so zoom 1
    // is nearest; three times the size would be 1044 high, more than the display's 768, while zoom
    // 2 takes 696.
    for (const auto& [width, height, takes] :
         {std::tuple{240 + 100, 348 + 20, 1}, std::tuple{3 * 240, 3 * 348, 2}}) {
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        resized.window.data1 = width;
        resized.window.data2 = height;
        // The resize has a step of its own, so the new zoom is in force before the click. The
        // click is scaled by the expected zoom and would land elsewhere under another.
        const auto played = play(opening, {{10, {resized}}, {10, click(164, taskBar + 52, takes)}});
        ASSERT_EQ(played.exitCode, 0) << played.errors;
        EXPECT_TRUE(recordsInOrder(played.recording, {"tap 164 52"})) << width;
    }
}

// fits is the largest whole zoom that goes into the room, nearest the rounded one, which may be
// larger than the room.
struct Fit {
    PixelSize room;
    int fits;
    int nearest;
};

void PrintTo(const Fit& fit, std::ostream* out) {
    *out << fit.room.width << " x " << fit.room.height;
}

class ZoomTest : public ::testing::TestWithParam<Fit> {};

TEST_P(ZoomTest, IsWholeAndWithinItsRange) {
    const PixelSize frame{240, 348};
    EXPECT_EQ(fitZoom(frame, GetParam().room), GetParam().fits);
    EXPECT_EQ(nearestZoom(frame, GetParam().room), GetParam().nearest);
}

// The smaller of the two ratios decides. 1050 / 348 = 3.02 fits 3, while 1043 / 348 = 2.997 fits 2
// but is nearest to 3. 869 / 348 = 2.497 rounds to 2 and 870 / 348 = 2.5 up to 3. Results stay
// within 1 to 8, also for an empty room.
INSTANTIATE_TEST_SUITE_P(Rooms, ZoomTest,
                         ::testing::Values(Fit{{1920, 1050}, 3, 3}, Fit{{1920, 1043}, 2, 3},
                                           Fit{{719, 1044}, 2, 3}, Fit{{100, 100}, 1, 1},
                                           Fit{{0, 0}, 1, 1}, Fit{{9000, 9000}, 8, 8},
                                           Fit{{600, 869}, 2, 2}, Fit{{600, 870}, 2, 3}));

// The help panel lists each key with what it does in two columns that fit the smallest screen.
TEST(PlayKeys, FitTheirColumnsOnTheSmallestScreen) {
    const auto text = sim::TextRenderer::create();
    ASSERT_NE(text, nullptr);
    const sim::FontSpec font{11, 400};
    for (const auto& key : playKeys()) {
        // The keys' column is 54 wide with 4 pixels kept free on each side, which leaves 46. The
        // descriptions run from 54 to 240 less 4, which leaves 182.
        EXPECT_LT(text->measureWidth(sim::fromUtf8(key.keys), font), 54 - 4 - 4) << key.keys;
        EXPECT_LE(text->measureWidth(sim::fromUtf8(key.does), font), 240 - 54 - 4) << key.does;
        EXPECT_NE(playKeysText().find(key.does), std::string::npos);
    }
}

TEST_F(PlayTest, TheTraceAndTheRecordingAreWrittenAsTheSessionGoes) {
    ScriptedDriver driver({{10, click(164, taskBar + 52)}, {10, {}}, {10, {}}});
    std::string recorded;
    std::string traced;
    // Both files are read while the session still runs, so they must hold the tap already, and the
    // trace must end with a whole line.
    driver.beforeStep(2, [&] {
        recorded = readHostFile(folder_.path() / "session.scn");
        traced = readHostFile(folder_.path() / "play.jsonl");
    });
    const auto played = play(opening, driver);
    ASSERT_EQ(played.exitCode, 0) << played.errors;
    EXPECT_TRUE(recordsInOrder(recorded, {"start", "tap 164 52"})) << recorded;
    EXPECT_NE(traced.find(R"("cmdline":"SetMode 4")"), std::string::npos);
    EXPECT_TRUE(traced.ends_with("\n"));
}

// A full disk: the file and why, and 3; never "session recorded".
TEST_F(PlayTest, AFailedWriteIsSaidWithTheFileAndWhy) {
    // Every write to this Linux device fails for lack of space; systems without it skip the test.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // One file at a time goes to the full device while the other keeps its usual path, so the
    // message has to name the right one.
    for (const bool record : {true, false}) {
        PlayRequest request = request_;
        (record ? request.record : request.trace) = "/dev/full";
        ScriptedDriver driver({{10, click(164, taskBar + 52)}});
        const auto played = play(request, driver);
        EXPECT_EQ(played.exitCode, 3) << played.errors;
        const std::string said = std::string("/dev/full: cannot write the ") +
                                 (record ? "recording" : "trace") + ": No space left on device";
        EXPECT_NE(played.errors.find(said), std::string::npos) << played.errors;
        EXPECT_EQ(played.output.find("session recorded in /dev/full"), std::string::npos);
    }
}

// An editor's lock link beside a document ends the session with the device's word on it; what
// was recorded up to then stays.
TEST_F(PlayTest, ALinkThatAppearsInTheDeviceEndsTheSessionAndKeepsTheRecording) {
    // Two steps remain once the link appears, which gives the session frames in which to notice it
    // before the quit.
    ScriptedDriver driver({{10, click(164, taskBar + 52)}, {10, {}}, {10, {}}, {10, {}}});
    driver.beforeStep(2, [this] {
        // The link's target need not exist: creating a symbolic link only stores the name, and
        // here the link itself is what the session must stop at.
        fs::create_symlink("user@host.4242", folder_.path() / "device" / "Program Files" / "Kavri" /
                                                 "KavriModes" / ".#KavriPhone.txt");
    });
    const auto played = play(opening, driver);
    EXPECT_EQ(played.exitCode, 2);
    EXPECT_NE(played.errors.find(".#KavriPhone.txt"), std::string::npos) << played.errors;
    EXPECT_TRUE(recordsInOrder(played.recording, {"start", "tap 164 52"})) << played.recording;
}

} // namespace
} // namespace kavri::app
