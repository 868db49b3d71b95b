// The timer procedure: the pick timer's two ticks and its commit, and the status timer's
// narrowed repaint, on the simulated phone's virtual clock.
#include "item/item_test_support.h"
#include "item/window_procedure.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using test::device;
using test::invalidationsSince;
using test::SimSession;
using test::timesSince;
using Lines = std::vector<std::string>;
using Times = std::vector<int64_t>;

const std::string textDisplay = "KavriTodayIcon : 0";

bool pickTimerRunning(SimSession& session) {
    return session.phone().windowManager.timerRunning(session.state().itemWindow, timers::pick);
}

TEST(PickTimer, CommitsAConfirmedPickOnItsSecondTick) {
    SimSession session;
    session.run(device(5, 3, {textDisplay}) + "start");
    const size_t mark = session.mark();
    session.run("tap 100 50");
    const auto set = session.eventsSince(mark, "set-timer");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]["id"], 1);
    EXPECT_EQ(set[0]["ms"], 1500);
    EXPECT_EQ(session.state().currentMode, 4);
    EXPECT_EQ(session.state().pickConfirmed, 1);
    EXPECT_EQ(session.state().pickTimerTicked, 0);

    session.run("wait 1500");
    EXPECT_EQ(session.state().pickTimerTicked, 1);
    EXPECT_TRUE(session.launchesSince(mark).empty());
    EXPECT_TRUE(pickTimerRunning(session));

    session.run("wait 1500");
    EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode 4"});
    EXPECT_EQ(timesSince(session, mark, "launch"), Times{3000});
    EXPECT_EQ(timesSince(session, mark, "kill-timer"), Times{3000});
    EXPECT_FALSE(pickTimerRunning(session));
    EXPECT_EQ(session.state().pickConfirmed, 0);
    EXPECT_EQ(session.state().pickedByNavigation, 0);
    EXPECT_EQ(session.state().pickTimerTicked, 1);
}

TEST(PickTimer, AnUnconfirmedPickReturnsToTheStoredMode) {
    SimSession session;
    session.run(device(5, 3, {textDisplay}) + "start\nselect");
    const size_t mark = session.mark();
    session.run("key right\nwait 2999");
    EXPECT_EQ(session.state().currentMode, 4);
    const size_t beforeCommit = session.mark();
    session.run("wait 1");
    EXPECT_TRUE(session.launchesSince(mark).empty());
    EXPECT_EQ(session.state().currentMode, 3);
    // Erased, so that the picked mode's name is not left under the stored one.
    EXPECT_EQ(invalidationsSince(session, beforeCommit), Lines{"[0,0,240,52] erase"});
    EXPECT_EQ(timesSince(session, beforeCommit, "kill-timer"), Times{3000});
    EXPECT_EQ(session.state().pickedByNavigation, 0);
}

TEST(PickTimer, EachTapRestartsTheCount) {
    SimSession session;
    session.run(device(5, 3, {textDisplay}) + "start");
    const size_t mark = session.mark();
    session.run("tap 100 50\nwait 1000\ntap 100 50\nwait 1000\ntap 100 50\nwait 6000");
    EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode 1"});
    EXPECT_EQ(timesSince(session, mark, "launch"), Times{5000});
    EXPECT_EQ(timesSince(session, mark, "set-timer"), (Times{0, 1000, 2000}));
}

TEST(PickTimer, ATapOnTheLeftHalfOfOneLineIsSentAtTheCommit) {
    SimSession session;
    session.run(device(5, 3, {"KavriOneLine : 1"}) + "start");
    const size_t mark = session.mark();
    session.run("tap 60 10\nwait 4000");
    EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode 4"});
    EXPECT_EQ(timesSince(session, mark, "launch"), Times{3000});
}

TEST(PickTimer, TheActionKeyConfirmsWithoutRestartingTheCount) {
    SimSession session;
    session.run(device(5, 3) + "start\nselect");
    const size_t mark = session.mark();
    session.run("key right\nwait 1000\naction\nwait 5000");
    EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode 4"});
    EXPECT_EQ(timesSince(session, mark, "launch"), Times{3000});
    EXPECT_EQ(timesSince(session, mark, "set-timer"), Times{0});
}

TEST(PickTimer, ANewStepRestartsTheCountAfterTheFirstTick) {
    SimSession session;
    session.run(device(5, 3) + "start\nselect");
    const size_t mark = session.mark();
    session.run("key right\nwait 2000");
    ASSERT_EQ(session.state().pickTimerTicked, 1);
    session.run("key right");
    EXPECT_EQ(session.state().pickTimerTicked, 0);
    session.run("action\nwait 5000");
    EXPECT_EQ(session.launchesSince(mark), Lines{"SetMode 5"});
    EXPECT_EQ(timesSince(session, mark, "launch"), Times{5000});
}

struct StatusCase {
    std::string setup;  // before the start
    std::string change; // after the start, before the first tick
    Lines invalidated;
};

const std::string large = "screen 480 640 192\n";
const std::string operatorAt61 = "operator \"Kavri Net\" 40000\n"; // 40000 / 655 = 61
const std::string levelTo30 = "operator \"Kavri Net\" 20000";
const std::string sameLevel = "operator \"Kavri Net\" 40100";
const std::string newMinute = "clock 2026-12-05 09:40:50\n"; // the tick comes at 9:41:15
const std::string midnight = "clock 2026-12-05 23:59:50\n";
const std::string shorterTime = "clock 2026-12-05 12:59:50\n"; // "12:59 PM" becomes "1:00 PM"
const std::string otherOperator = "operator \"Other Net\" 40100";
const std::string hiddenSettingsIcon = "KavriTodaySettingsIcon : 0";

std::string at(const std::string& clock, const std::string& settings) {
    return clock + operatorAt61 + settings;
}

// Two-line icon layout at 96 dpi, 240 wide, margin 12: the item is 70 high and its icon row 32,
// so the text rows end at 39 and the date row at 20; "9:41 AM" is 7 characters, time length 8,
// edge 240 - (6 x 8 + 12) = 180.
TEST(StatusTimer, NarrowsTheRepaintToWhatChanged) {
    const StatusCase cases[] = {
        {at(newMinute, device(5, 3)), "", {"[180,0,240,20] erase"}},
        {at(newMinute, device(5, 3)), sameLevel, {"[180,0,240,20] erase"}},
        // A time of another length moves the date's clip, perhaps its form: the whole row
        {at("clock 2026-12-05 09:59:50\n", device(5, 3)), "", {"[28,0,240,20] erase"}},
        {at(shorterTime, device(5, 3)), "", {"[28,0,240,20] erase"}},
        // Another operator at the same level is a change of the signal row
        {at(newMinute, device(5, 3)), otherOperator, {"[28,0,240,39] erase"}},
        {"locale de-DE\n" + at(newMinute, device(5, 3)), "", {"[192,0,240,20] erase"}},
        {at(midnight, device(5, 3)), "", {"[28,0,240,20] erase"}},
        {at(newMinute, device(5, 3)), levelTo30, {"[28,0,240,39] erase"}},
        {at(midnight, device(5, 3)), levelTo30, {"[28,0,240,39] erase"}},
        // Without the settings icon a right-aligned text may stand left of the text column
        {at(midnight, device(5, 3, {hiddenSettingsIcon})), "", {"[0,0,240,20] erase"}},
        {at(newMinute, device(5, 3, {hiddenSettingsIcon})), levelTo30, {"[0,0,240,39] erase"}},
        // 192 dpi: 140 high, 64-pixel icons; edge 480 - (48 + 12) x 2 = 360
        {large + at(newMinute, device(5, 3)), "", {"[360,0,480,39] erase"}},
        {large + at(midnight, device(5, 3)), "", {"[56,0,480,39] erase"}},
        {large + at(newMinute, device(5, 3)), levelTo30, {"[56,0,480,77] erase"}},
        // Text display: 52 high, the mode line from 35 (where the descenders of the rows above
        // end) and the signal row 16
        {at(newMinute, device(5, 3, {textDisplay})), "", {"[180,0,240,19] erase"}},
        {at(midnight, device(5, 3, {textDisplay})), "", {"[28,0,240,19] erase"}},
        {at(newMinute, device(5, 3, {textDisplay})), levelTo30, {"[28,0,240,35] erase"}},
        // Date hidden: the signal row alone, or the strip that the cuts leave
        {at(newMinute, device(5, 3, {"KavriTodayDate : 0"})), "", {"[0,0,240,2] erase"}},
        {at(newMinute, device(5, 3, {"KavriTodayDate : 0"})), levelTo30, {"[0,0,240,21] erase"}},
        {at(newMinute, device(5, 3, {"KavriTodayDate : 0", textDisplay})),
         "",
         {"[0,0,240,3] erase"}},
        // Signal hidden: a level change is not looked at
        {at(newMinute, device(5, 3, {"KavriTodaySignal : 0"})),
         levelTo30,
         {"[180,0,240,21] erase"}},
        {at(midnight, device(5, 3, {"KavriTodaySignal : 0"})), "", {"[28,0,240,21] erase"}},
        // One line: 20 high; the date and time on the right half. With the signal shown a new day
        // or a time of another length moves the end of the signal's room: the whole line from the
        // text column. Without it the repaint starts left of the old or new short date, less the
        // blank column before it: "12/5/2026" and "12:59 PM" stand at 240 - (6 x 19 + 12 + 5) =
        // 109, "1:00 PM" moves it to 115.
        {at(newMinute, device(5, 3, {"KavriOneLine : 1"})), "", {"[180,0,240,20] erase"}},
        {at(midnight, device(5, 3, {"KavriOneLine : 1"})), "", {"[28,0,240,20] erase"}},
        {at(shorterTime, device(5, 3, {"KavriOneLine : 1"})), "", {"[28,0,240,20] erase"}},
        {at(midnight, device(5, 3, {"KavriOneLine : 1", "KavriTodaySignal : 0"})),
         "",
         {"[108,0,240,20] erase"}},
        {at(shorterTime, device(5, 3, {"KavriOneLine : 1", "KavriTodaySignal : 0"})),
         "",
         {"[108,0,240,20] erase"}},
        {at(newMinute, device(5, 3, {"KavriOneLine : 1", "KavriTodayDate : 0"})),
         otherOperator,
         {"[28,0,240,20] erase"}},
        // "05.12.2026" and "23:59" at 240 - (6 x 17 + 17) = 121: the half screen comes first
        {"locale de-DE\n" +
             at(midnight, device(5, 3, {"KavriOneLine : 1", "KavriTodaySignal : 0"})),
         "",
         {"[120,0,240,20] erase"}},
        {at(midnight, device(5, 3, {"KavriOneLine : 1"})), levelTo30, {"[28,0,240,20] erase"}},
        {at(newMinute, device(5, 3, {"KavriOneLine : 1", hiddenSettingsIcon})),
         levelTo30,
         {"[0,0,240,20] erase"}},
        // 480 - (6 x 19 + 17) x 2 = 218
        {large + at(midnight, device(5, 3, {"KavriOneLine : 1", "KavriTodaySignal : 0"})),
         "",
         {"[216,0,480,40] erase"}},
        {large + at(midnight, device(5, 3, {"KavriOneLine : 1"})), "", {"[56,0,480,40] erase"}},
        {at(newMinute, device(5, 3, {"KavriOneLine : 1", "KavriTodayDate : 0"})), "", {}},
        {at(newMinute, device(5, 3, {"KavriOneLine : 1", "KavriTodayDate : 0"})),
         levelTo30,
         {"[28,0,240,20] erase"}},
        {at(newMinute, device(5, 3, {"KavriOneLine : 1", "KavriTodaySignal : 0"})),
         levelTo30,
         {"[180,0,240,20] erase"}},
    };
    for (const auto& c : cases) {
        SimSession session;
        session.run(c.setup + "start\n" + c.change);
        const size_t mark = session.mark();
        session.run("wait 25000");
        EXPECT_EQ(invalidationsSince(session, mark), c.invalidated) << c.change << " after\n"
                                                                    << c.setup;
    }
}

TEST(StatusTimer, ANewMinuteRepaintsTheTimeTextAlone) {
    SimSession session;
    session.run(at(newMinute, device(5, 3)) + "start");
    const size_t mark = session.mark();
    session.run("wait 25000");
    const auto paints = session.eventsSince(mark, "paint");
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0]["clip"].dump(), "[180,0,240,20]");
    EXPECT_EQ(paints[0]["t"], 25000);
    bool timeDrawn = false;
    for (const auto& op : paints[0]["ops"]) {
        timeDrawn = timeDrawn || (op["op"] == "text" && op["text"] == "9:41 AM");
    }
    EXPECT_TRUE(timeDrawn);
}

TEST(StatusTimer, TicksEveryPeriodAndTheFollowingPaintStoresTheNewState) {
    SimSession session;
    session.run(at(newMinute, device(5, 3)) + "start\n" + levelTo30);
    const size_t mark = session.mark();
    session.run("wait 75000");
    EXPECT_EQ(timesSince(session, mark, "invalidate"), (Times{25000, 50000, 75000}));
    // Once painted, the new level is no change any more: only the time is repainted.
    EXPECT_EQ(invalidationsSince(session, mark),
              (Lines{"[28,0,240,39] erase", "[180,0,240,20] erase", "[180,0,240,20] erase"}));
    EXPECT_EQ(session.state().signalLevel, 30);
}

} // namespace
} // namespace kavri
