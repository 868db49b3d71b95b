// The item window procedure: the cell test, taps, the navigation pad and the action key, and the
// Today screen's messages, on the simulated phone.
#include "item/item_test_support.h"
#include "item/today_contract.h"
#include "item/window_procedure.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using test::device;
using test::invalidationsSince;
using test::SimSession;
using Lines = std::vector<std::string>;

// A 480-wide screen at 192 dpi, where lengths double against the 96 dpi cases: the 70-high item
// becomes 140 high. The line goes before the device's documents, so that the screen is set before
// the item starts.
const std::string large = "screen 480 640 192\n";
const std::string hiddenSettings = "KavriTodaySettingsIcon : 0";

// The setup runs with "start" directly behind it, so it has to end with a line break, as the lines
// from `device` do.
struct CellCase {
    std::string setup;
    std::vector<std::pair<int32_t, int32_t>> cellsAtX; // x, then the cell (0 for none)
};

// Cells of the icon row: 240 wide, margin 12, five modes give 40-pixel cells from x = 24; at 192
// dpi 81-pixel cells from 48; without the settings icon 45-pixel cells from 0; eight modes on a
// 320-pixel screen 35-pixel cells; seven modes on 240 pixels are narrower than the icon.
TEST(ModeCellAt, FindsTheDrawnCellUnderX) {
    // The x values stand on both sides of each edge. A cell takes in its right edge: with 40-pixel
    // cells from 24, x = 64 is still cell 1 and 65 is cell 2, and 24 + 5 x 40 = 224 is the last x
    // of cell 5. Only the first cell also owns its left edge, x = 24. At 192 dpi the last one is
    // 48 + 5 x 81 = 453. With seven modes or none, 0 is expected at both x values tried.
    const CellCase cases[] = {
        {device(5, 3),
         {{23, 0}, {24, 1}, {64, 1}, {65, 2}, {104, 2}, {105, 3}, {224, 5}, {225, 0}, {239, 0}}},
        {large + device(5, 3), {{48, 1}, {49, 1}, {129, 1}, {130, 2}, {453, 5}, {454, 0}}},
        {device(5, 3, {hiddenSettings}), {{0, 1}, {45, 1}, {46, 2}, {225, 5}, {226, 0}}},
        {"screen 320 240 96\n" + device(8, 3), {{268, 7}, {269, 7}, {270, 8}, {304, 8}, {305, 0}}},
        {device(7, 3), {{30, 0}, {100, 0}}},
        {device(0, 3), {{30, 0}, {100, 0}}},
    };
    // The cell test is called directly after the start, without a tap, so all x values of a case
    // meet the same state.
    for (const auto& c : cases) {
        SimSession session;
        session.run(c.setup + "start");
        for (const auto& [x, cell] : c.cellsAtX) {
            EXPECT_EQ(modeCellAt(session.phone(), session.state(), x), cell)
                << "x " << x << " after\n"
                << c.setup;
        }
    }
}

// One input on a freshly started item. The launches are compared by command line alone; programs
// and flags have a test of their own.
struct TapCase {
    std::string setup;
    std::string input;
    Lines launches;
    int32_t mode; // the current mode right after the input
    Lines invalidated;
};

const std::string controlPanel = "cplmain.cpl,16,1";
// Stands for "nothing repainted": a tap that only starts a program must leave the item as drawn.
const Lines none;

// The mode area lies below y = 35 on the 70-pixel two-line icon item (70 of 140 at 192 dpi, 16
// of 52 with the date hidden); the one-line mode name from 28 to half the screen less 30.
TEST(Taps, AreDecidedInTheirOrder) {
    // These inputs run without a wait behind them. A pick that goes through the timer therefore
    // shows a changed mode and no launch, while an icon tap shows its launch at once.
    const std::string five = device(5, 3);
    const std::string oneLine = device(5, 3, {"KavriOneLine : 1"});
    const Lines modeArea = {"[0,35,240,70] erase"};
    const Lines largeModeArea = {"[0,70,480,140] erase"};
    // The order shows where areas overlap. A held stylus gives "Lock" even over the settings icon.
    // The settings column comes next, down the whole height and up to x = 24, although the cell
    // test alone gives cell 1 there. Then comes the date row, up to y = 19. The rest belongs to
    // the modes: 104 is the last x of cell 2, and where no cell is hit, as at 230 or with seven
    // modes, the stored mode is sent again. On one line x = 119 steps from 3 to 4 and x = 120
    // already belongs to the date half.
    const TapCase cases[] = {
        {five, "hold 120 50", {"Lock"}, 3, none},
        {five, "hold 10 50", {"Lock"}, 3, none},
        {five, "tap 10 5", {"Tools"}, 3, none},
        {five, "tap 24 50", {"Tools"}, 3, none},
        {five, "tap 25 50", {"SetMode 1"}, 1, modeArea},
        {five, "tap 100 19", {controlPanel}, 3, none},
        {five, "tap 100 20", {"SetMode 2"}, 2, modeArea},
        {five, "tap 104 50", {"SetMode 2"}, 2, modeArea},
        {five, "tap 200 60", {"SetMode 5"}, 5, modeArea},
        {five, "tap 230 50", {"SetMode 3"}, 3, modeArea},
        {large + five, "tap 40 100", {"Tools"}, 3, none},
        {large + five, "tap 48 100", {"Tools"}, 3, none},
        {large + five, "tap 49 100", {"SetMode 1"}, 1, largeModeArea},
        {large + five, "tap 100 39", {controlPanel}, 3, none},
        {large + five, "tap 100 40", {"SetMode 1"}, 1, largeModeArea},
        {device(5, 3, {hiddenSettings}), "tap 0 50", {"SetMode 1"}, 1, modeArea},
        {device(5, 3, {"KavriTodayDate : 0"}),
         "tap 100 10",
         {"SetMode 2"},
         2,
         {"[0,16,240,52] erase"}},
        {"screen 320 240 96\n" + device(8, 3),
         "tap 280 50",
         {"SetMode 8"},
         8,
         {"[0,35,320,70] erase"}},
        {device(7, 2), "tap 100 50", {"SetMode 2"}, 2, modeArea},
        {oneLine, "tap 119 10", {}, 4, {"[28,0,90,20] erase"}},
        {oneLine, "tap 120 10", {controlPanel}, 3, none},
        {oneLine, "tap 10 10", {"Tools"}, 3, none},
        {large + oneLine, "tap 239 10", {}, 4, {"[56,0,180,40] erase"}},
        {large + oneLine, "tap 240 10", {controlPanel}, 3, none},
        {device(5, 5, {"KavriTodayIcon : 0"}), "tap 100 50", {}, 1, {"[0,35,240,52] erase"}},
        {device(5, 3, {"KavriTodayIcon : 0"}), "tap 100 10", {controlPanel}, 3, none},
    };
    for (const auto& c : cases) {
        SimSession session;
        // The mark is taken after the start, so the launches and invalidations counted below come
        // from the input alone.
        session.run(c.setup + "start\ncompanion absent");
        const size_t mark = session.mark();
        // With the companion absent no stored mode comes back to change what the tap did.
        session.run(c.input);
        EXPECT_EQ(session.launchesSince(mark), c.launches) << c.input << " after\n" << c.setup;
        EXPECT_EQ(session.state().currentMode, c.mode) << c.input << " after\n" << c.setup;
        EXPECT_EQ(invalidationsSince(session, mark), c.invalidated) << c.input << " after\n"
                                                                    << c.setup;
    }
}

TEST(Taps, TheCompanionAndTheControlPanelAreStartedWithTheirFlags) {
    SimSession session;
    // y = 5 lies in the date row, and x = 150 in cell 4, which runs from 145 to 184. Since all
    // launches of the session are read, the count of two also shows that the start itself launches
    // nothing.
    session.run(device(5, 3) + "start\ntap 100 5\ntap 150 50");
    const auto launches = session.events("launch");
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0]["program"], "\\Windows\\ctlpnl.exe");
    EXPECT_EQ(launches[0]["cmdline"], controlPanel);
    EXPECT_EQ(launches[0]["flags"], 0);
    EXPECT_EQ(launches[1]["program"], "\\Program Files\\Kavri\\KavriTools.exe");
    EXPECT_EQ(launches[1]["cmdline"], "SetMode 4");
    EXPECT_EQ(launches[1]["flags"], 16);
}

// A tap in the icon row ends a pick in progress, so the navigation step that follows is only
// sent with the action key.
TEST(Taps, AnIconTapEndsAPickInProgress) {
    SimSession session;
    session.run(device(5, 3) + "start\nselect\nkey right");
    // Makes sure that a navigation pick is really open; otherwise the checks after the tap would
    // hold without the tap having ended anything.
    ASSERT_EQ(session.state().pickedByNavigation, 1);
    size_t mark = session.mark();
    session.run("tap 100 50");
    const auto kills = session.eventsSince(mark, "kill-timer");
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0]["id"], 1);
    EXPECT_EQ(session.state().pickedByNavigation, 0);
    EXPECT_EQ(session.state().pickConfirmed, 0);
    EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode 2"});
    // The new mark leaves out the "SetMode 2" that the tap has already sent.
    mark = session.mark();
    // The step goes from 2 to 3 and starts a new pick. Nobody confirms it, so by the timer's
    // second tick, 3000 ms later, it is dropped and the mode is 2 again. If the tap had left its
    // confirmation behind, "SetMode 3" would be sent here.
    session.run("key right\nwait 5000");
    EXPECT_TRUE(session.launchesSince(mark).empty());
    EXPECT_EQ(session.state().currentMode, 2);
}

TEST(Taps, WithoutModeDocumentsATapInTheModeAreaDoesNothing) {
    for (const auto* layout : {"KavriTodayIcon : 1", "KavriTodayIcon : 0"}) {
        SimSession session;
        // The stored mode 2 is kept although it is greater than the mode count of 0. The rule that
        // sends the stored mode again outside the cells must not apply to it.
        session.run(device(0, 2, {layout}) + "start");
        ASSERT_EQ(session.state().modeCount, 0);
        const size_t mark = session.mark();
        // 4000 ms is longer than the two 1500 ms ticks of a pick, so a pick started by mistake
        // would have been committed before the checks.
        session.run("tap 100 50\ntap 30 45\nwait 4000");
        EXPECT_TRUE(session.launchesSince(mark).empty()) << layout;
        EXPECT_TRUE(session.eventsSince(mark, "set-timer").empty()) << layout;
        EXPECT_TRUE(session.eventsSince(mark, "kill-timer").empty()) << layout;
        EXPECT_TRUE(session.eventsSince(mark, "invalidate").empty()) << layout;
        EXPECT_EQ(session.state().currentMode, 2) << layout;
    }
}

// Without mode documents no road picks a mode: nothing sends "SetMode" or stores a mode.
TEST(NoModes, NavigationTheActionKeyAndTapsPickNothing) {
    for (const auto* layout : {"KavriTodayIcon : 1", "KavriTodayIcon : 0", "KavriOneLine : 1"}) {
        SimSession session;
        session.run(device(0, 2, {layout}) + "start\nselect");
        ASSERT_EQ(session.state().modeCount, 0);
        const size_t mark = session.mark();
        // The action key is pressed both right after the steps and after a wait longer than a pick
        // lasts, so that a step wrongly taken as a pick would be confirmed or committed.
        session.run("key right\nkey left\naction\ntap 60 15\nkey left\nwait 4000\naction\n"
                    "tap 30 15\nwait 4000");
        // The launches are not empty here. Without a pick the action key starts "Tools", and in
        // the two-line layouts y = 15 lies in the date row, which starts the control panel. Only a
        // "SetMode" is ruled out.
        for (const auto& line : session.launchesSince(mark)) {
            EXPECT_FALSE(line.starts_with("SetMode")) << line << " with " << layout;
        }
        EXPECT_TRUE(session.eventsSince(mark, "set-timer").empty()) << layout;
        EXPECT_EQ(session.state().currentMode, 2) << layout;
        EXPECT_EQ(session.state().pickedByNavigation, 0) << layout;
        // Reads the document itself, because the state in memory could still say 2 after a
        // different mode had been stored.
        const auto phone =
            test::readHostFile(session.moduleHostFolder() / "KavriModes" / "KavriPhone.txt");
        EXPECT_NE(phone.find("<DefaultMode : 2>"), std::string::npos) << layout;
    }
}

// A stored mode far outside the cells steps onto a cell, with no overflow on the way.
TEST(Navigation, StepsFromAnyStoredModeLandOnACell) {
    // Outside 1 to 5 the step does not count from the stored value: "right" gives 1 and "left"
    // gives 5, so 9 steps left to 5 and not to 8. The two extreme values would overflow in a plain
    // step, 2147483647 to the right and -2147483648 to the left. The last row is the ordinary wrap
    // from the last mode to the first.
    const struct {
        const char* stored;
        const char* key;
        int32_t mode;
    } cases[] = {
        {"2147483647", "right", 1}, {"2147483647", "left", 5}, {"-2147483648", "right", 1},
        {"-2147483648", "left", 5}, {"-7", "right", 1},        {"9", "left", 5},
        {"0", "right", 1},          {"0", "left", 5},          {"5", "right", 1},
    };
    for (const auto* layout : {"KavriTodayIcon : 1", "KavriTodayIcon : 0", "KavriOneLine : 1"}) {
        for (const auto& c : cases) {
            SimSession session;
            // The stored mode is written as text, so the document holds exactly the digits of the
            // case. The absent companion stores nothing, so the mode checked at the end is the one
            // the step reached.
            session.run(test::phoneSettings({std::string("DefaultMode : ") + c.stored, layout}) +
                        test::modeDocuments(5) + "companion absent\nstart\nselect");
            const size_t mark = session.mark();
            // The action key confirms the pick, and 3000 ms is exactly the second tick, at which
            // it is sent. The single launch also shows that the action key did not start "Tools"
            // here.
            session.run(std::string("key ") + c.key + "\naction\nwait 3000");
            EXPECT_EQ(session.state().currentMode, c.mode) << c.stored << " " << c.key << layout;
            EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode " + std::to_string(c.mode)})
                << c.stored << " " << c.key << " " << layout;
        }
    }
}

// The rectangles are compared in order: with icons the cell that is left comes first, then the
// cell that is reached.
struct NavigationCase {
    std::string setup;
    std::string key;
    Lines invalidated;
    int32_t mode;
};

// Navigation repaints: cells of 40 pixels from x = 24 (45 from 0 without the settings icon) over
// the icon row from y = 36; the text column from 28 (2) below y = 35; the one-line mode name from
// 28 to half the screen less 30.
TEST(Navigation, RepaintsWhatTheStepChanged) {
    // Cell 3 starts at 24 + 2 x 40 = 104, so a step left repaints 104 to 144 and then 64 to 104.
    // From mode 1 the step left wraps to cell 5 at 184. Icon cells without the settings icon are
    // repainted without erasing ("keep"), while the text display erases in both forms. Up and down
    // change neither the picture nor the mode.
    const NavigationCase cases[] = {
        {device(5, 3), "left", {"[104,36,144,70] erase", "[64,36,104,70] erase"}, 2},
        {device(5, 1), "left", {"[24,36,64,70] erase", "[184,36,224,70] erase"}, 5},
        {device(5, 3), "right", {"[104,36,144,70] erase", "[144,36,184,70] erase"}, 4},
        {device(5, 5), "right", {"[184,36,224,70] erase", "[24,36,64,70] erase"}, 1},
        {device(5, 3, {hiddenSettings}),
         "right",
         {"[90,36,135,70] keep", "[135,36,180,70] keep"},
         4},
        {device(5, 3, {"KavriTodayDate : 0"}),
         "left",
         {"[104,19,144,52] erase", "[64,19,104,52] erase"},
         2},
        {device(5, 3, {"KavriTodayIcon : 0"}), "right", {"[28,35,240,52] erase"}, 4},
        {device(5, 1, {"KavriTodayIcon : 0", hiddenSettings}), "left", {"[2,35,240,52] erase"}, 5},
        {device(5, 3, {"KavriOneLine : 1"}), "left", {"[28,0,90,20] erase"}, 2},
        {large + device(5, 3, {"KavriOneLine : 1"}), "right", {"[56,0,180,40] erase"}, 4},
        {device(5, 3), "up", {}, 3},
        {device(5, 3), "down", {}, 3},
    };
    for (const auto& c : cases) {
        SimSession session;
        // The keys are sent to a selected item, so the selection comes first; its own repaint lies
        // before the mark.
        session.run(c.setup + "start\nselect");
        ASSERT_EQ(session.state().selected, 1);
        const size_t mark = session.mark();
        session.run("key " + c.key);
        EXPECT_EQ(invalidationsSince(session, mark), c.invalidated) << c.key << " after\n"
                                                                    << c.setup;
        EXPECT_EQ(session.state().currentMode, c.mode) << c.key << " after\n" << c.setup;
    }
}

TEST(Navigation, UpAndDownAreAnsweredZeroAndLeftRightOne) {
    const struct {
        const char* key;
        int result;
        bool timer;
    } cases[] = {{"up", 0, false}, {"down", 0, false}, {"left", 1, true}, {"right", 1, true}};
    for (const auto& c : cases) {
        SimSession session;
        session.run(device(5, 3) + "start\nselect");
        const size_t mark = session.mark();
        session.run(std::string("key ") + c.key);
        const auto answers = session.eventsSince(mark, "answer");
        // The number of answers is left open and only the first is compared: after a 0 the
        // selection moves on, and that can bring further answers.
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers[0]["msg"], today::UserNavigation);
        EXPECT_EQ(answers[0]["result"], c.result) << c.key;
        // Left and right start the pick timer together with the navigation pick; up and down must
        // start neither.
        EXPECT_EQ(session.eventsSince(mark, "set-timer").size(), c.timer ? 1u : 0u) << c.key;
        EXPECT_EQ(session.state().pickedByNavigation, c.timer ? 1 : 0) << c.key;
        // Answered 0, the Today screen moves its selection on.
        EXPECT_EQ(session.state().selected, c.timer ? 1 : 0) << c.key;
    }
}

TEST(ActionKey, StartsToolsOrLockOrConfirmsANavigationPick) {
    SimSession session;
    session.run(device(5, 3) + "start\nselect");
    // With no pick open the action key starts "Tools".
    size_t mark = session.mark();
    session.run("action");
    EXPECT_EQ(session.launchesSince(mark), Lines{"Tools"});

    mark = session.mark();
    // The stylus has to count as held while the action is handled, so the host is called directly
    // between the two assignments. It is released again because the later action would otherwise
    // meet a held stylus too.
    session.phone().deviceShell.stylusHeld = true;
    session.host().action(Point{60, 50});
    session.phone().deviceShell.stylusHeld = false;
    EXPECT_EQ(session.launchesSince(mark), Lines{"Lock"});

    // The step stands before the mark, so its own timer start is not counted. The action that
    // follows must only set the confirmation: no launch yet, as the timer's second tick sends the
    // mode, and no new timer, as the count goes on.
    session.run("key right");
    mark = session.mark();
    session.run("action 60 50");
    EXPECT_TRUE(session.launchesSince(mark).empty());
    EXPECT_TRUE(session.eventsSince(mark, "set-timer").empty());
    EXPECT_EQ(session.state().pickConfirmed, 1);
    const auto answers = session.eventsSince(mark, "answer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["msg"], today::Action);
    EXPECT_EQ(answers[0]["result"], 0);
}

TEST(RefreshQuery, AnswersOneWithTheHeightOnceAfterEachClearCache) {
    SimSession session;
    session.run(device(5, 3) + "start");
    ASSERT_EQ(session.events("height").size(), 1u);
    EXPECT_EQ(session.events("height")[0]["value"], 70);
    const WindowHandle window = session.host().itemWindow();
    auto& windows = session.phone().windowManager;

    TodayListItem record;
    // A height the item never has, so that an untouched record can be told from a written one. The
    // query during the start has already used up the first refresh, so this one is answered 0 and
    // leaves 999 in place.
    record.cyp = 999;
    EXPECT_EQ(windows.sendMessage(window, today::QueryRefreshCache,
                                  reinterpret_cast<uintptr_t>(&record), 0),
              0);
    EXPECT_EQ(record.cyp, 999u);
    // Sets the first refresh again. The next query then writes the height of 70, is answered 1,
    // clears the mark and repaints the item without erasing; the query after that is answered 0
    // and leaves the 5.
    EXPECT_EQ(windows.sendMessage(window, today::ClearCache, 0, 0), 0);
    EXPECT_EQ(session.state().firstRefresh, 1);
    size_t mark = session.mark();
    EXPECT_EQ(windows.sendMessage(window, today::QueryRefreshCache,
                                  reinterpret_cast<uintptr_t>(&record), 0),
              1);
    EXPECT_EQ(record.cyp, 70u);
    EXPECT_EQ(session.state().firstRefresh, 0);
    EXPECT_EQ(invalidationsSince(session, mark), Lines{"[0,0,240,70] keep"});
    record.cyp = 5;
    EXPECT_EQ(windows.sendMessage(window, today::QueryRefreshCache,
                                  reinterpret_cast<uintptr_t>(&record), 0),
              0);
    EXPECT_EQ(record.cyp, 5u);

    mark = session.mark();
    session.run("clearcache\nquery");
    // The same rule through the host: one 1266 for the cleared cache, then two 1267 queries of
    // which only the first is answered 1. Just that one is logged as a height.
    const Lines answers = [&] {
        Lines found;
        for (const auto& answer : session.eventsSince(mark, "answer")) {
            found.push_back(answer["msg"].dump() + "=" + answer["result"].dump());
        }
        return found;
    }();
    EXPECT_EQ(answers, (Lines{"1266=0", "1267=1", "1267=0"}));
    EXPECT_EQ(session.eventsSince(mark, "height").size(), 1u);
}

// The watermark is left out of the selection's erase only where the highlight covers the whole
// item (no settings icon); with the settings icon it clears the old texts.
TEST(Selection, SkipsTheNextWatermarkOnlyUnderAWholeHighlight) {
    // True when the paint's list of drawing operations holds a watermark at any place.
    const auto hasWatermark = [](const nlohmann::json& paint) {
        for (const auto& op : paint["ops"]) {
            if (op["op"] == "watermark") {
                return true;
            }
        }
        return false;
    };
    for (const bool settingsIcon : {true, false}) {
        SimSession session;
        session.run(device(5, 3, settingsIcon ? Lines{} : Lines{hiddenSettings}) + "start\nselect");
        const auto paints = session.events("paint");
        ASSERT_FALSE(paints.empty());
        // The last paint is the one the selection caused. The flag is 0 in both layouts
        // afterwards, so it cannot reach a later paint.
        EXPECT_EQ(hasWatermark(paints.back()), settingsIcon) << settingsIcon;
        EXPECT_EQ(session.state().skipNextWatermark, 0);
    }
}

TEST(Selection, IsAnsweredOneAndSkipsTheNextWatermark) {
    SimSession session;
    session.run(device(5, 3, {hiddenSettings}) + "start");
    size_t mark = session.mark();
    session.run("select");
    const auto answers = session.eventsSince(mark, "answer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["msg"], today::ReceivedSelection);
    EXPECT_EQ(answers[0]["result"], 1);
    EXPECT_EQ(session.state().selected, 1);
    // Already 0 here, because the selection's repaint happens within the same run and uses the
    // flag up.
    EXPECT_EQ(session.state().skipNextWatermark, 0);

    const auto hasWatermark = [](const nlohmann::json& paint) {
        for (const auto& op : paint["ops"]) {
            if (op["op"] == "watermark") {
                return true;
            }
        }
        return false;
    };
    const auto selectedPaints = session.eventsSince(mark, "paint");
    ASSERT_EQ(selectedPaints.size(), 1u);
    EXPECT_FALSE(hasWatermark(selectedPaints[0]));

    // The item is still selected, yet this paint has its watermark again: the flag holds for one
    // paint, not for as long as the selection lasts.
    mark = session.mark();
    session.run("refresh");
    const auto laterPaints = session.eventsSince(mark, "paint");
    ASSERT_EQ(laterPaints.size(), 1u);
    EXPECT_TRUE(hasWatermark(laterPaints[0]));

    mark = session.mark();
    session.run("deselect");
    const auto lost = session.eventsSince(mark, "answer");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0]["msg"], today::LostSelection);
    EXPECT_EQ(lost[0]["result"], 1);
    EXPECT_EQ(session.state().selected, 0);
}

TEST(RefreshMessage, RereadsTheStoredModeAndRepaintsTheWholeItem) {
    SimSession session;
    session.run(device(5, 3) + "start");
    size_t mark = session.mark();
    // Nothing has changed in the documents, and the message still repaints the whole item once,
    // with erasing.
    session.run("refresh");
    EXPECT_EQ(invalidationsSince(session, mark), Lines{"[0,0,240,70] erase"});
    EXPECT_EQ(session.eventsSince(mark, "paint").size(), 1u);
    EXPECT_EQ(session.state().currentMode, 3);

    // The documents are rewritten under the running item, and the refresh takes over mode 5. The
    // mark from before the first refresh still counts, so neither refresh may send a "SetMode":
    // reading a stored mode is not a pick.
    session.run(device(5, 5) + "refresh");
    EXPECT_EQ(session.state().currentMode, 5);
    EXPECT_TRUE(session.launchesSince(mark).empty());
}

} // namespace
} // namespace kavri
