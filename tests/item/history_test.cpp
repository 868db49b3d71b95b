// The item after a history of selections, partial repaints and status ticks shows what a cold
// start of the same state shows.
#include "item/item_test_support.h"
#include "support/item_pixels.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using test::device;
using test::SimSession;

const std::string textDisplay = "KavriTodayIcon : 0";
const std::string oneLine = "KavriOneLine : 1";
const std::string hiddenSettings = "KavriTodaySettingsIcon : 0";

// The phone's clock and the operator's level (in per cent) as scenario lines.
std::string phoneAt(const std::string& time, int percent, const std::string& name = "Net") {
    return "clock 2026-12-05 " + time + "\noperator \"" + name + "\" " +
           std::to_string(percent * 655) + "\n";
}

struct LayoutCase {
    std::string name;
    std::vector<std::string> settings;
};

const LayoutCase layouts[] = {
    {"IconsWithSettingsIcon", {}},
    {"IconsWithoutSettingsIcon", {hiddenSettings}},
    {"TextWithSettingsIcon", {textDisplay}},
    {"TextWithoutSettingsIcon", {textDisplay, hiddenSettings}},
    {"OneLineWithSettingsIcon", {oneLine}},
    {"OneLineWithoutSettingsIcon", {oneLine, hiddenSettings}},
};

// The time and the level change while nothing repaints them; the selection's repaint and the
// repaint after it is lost must not leave the old texts under the new ones.
TEST(History, SelectionAndItsLossShowTheColdPicture) {
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string setup = device(5, 2, layout.settings);
        SimSession session;
        std::string history =
            phoneAt("14:07:30", 20) + "start\n" + phoneAt("14:08:10", 38) + "select\n";
        session.run(setup + history);
        ASSERT_EQ(session.state().selected, 1);
        test::expectColdPicture(session, {}, setup + phoneAt("14:08:10", 38) + "start\nselect",
                                history);

        const std::string lost = phoneAt("14:09:10", 71) + "deselect\n";
        session.run(lost);
        history += lost;
        test::expectColdPicture(session, {}, setup + phoneAt("14:09:10", 71) + "start", history);
    }
}

// A paint that covers only the mode area (a tap on the current mode's icon, which the absent
// companion never answers) must not count the date row or the signal row as shown: the next
// status tick repaints what changed meanwhile.
TEST(History, APartialPaintLeavesTheStatusItDidNotDrawToTheNextTick) {
    struct Case {
        std::string name;
        std::string before;   // the phone before the start
        std::string meantime; // what changes before the tap
        std::string atTick;   // the phone as the tick 25 s after the start finds it
    };
    const Case cases[] = {
        {"AnotherOperatorAndLevel", phoneAt("14:07:30", 20), phoneAt("14:07:30", 38, "Other"),
         phoneAt("14:07:55", 38, "Other")},
        {"JustAfterMidnight", phoneAt("23:59:50", 20), "clock 2026-12-06 00:00:05\n",
         "clock 2026-12-06 00:00:30\noperator \"Net\" " + std::to_string(20 * 655) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string setup = device(5, 2) + "companion absent\n";
        SimSession session;
        const std::string history = c.before + "start\n" + c.meantime + "tap 84 50\nwait 25000\n";
        session.run(setup + history);
        ASSERT_TRUE(session.launchesSince(0).size() <= 1u);
        test::expectColdPicture(session, {}, setup + c.atTick + "start", history);
    }
}

// On one line "73%" stands at 88, 2 left of the mode-name area's end, which a tap repaints. The
// level has changed meanwhile: the tap's paint draws the signal as it showed it, not half old
// and half new, and the next tick shows the new level. The absent companion never stores the
// pick, which stays shown.
TEST(History, APartialPaintDrawsTheStatusItCutsAsShown) {
    const std::string setup = device(5, 2, {oneLine}) + "companion absent\n";
    SimSession session;
    std::string history =
        phoneAt("14:07:30", 73) + "start\n" + phoneAt("14:07:30", 40) + "tap 40 10\n";
    session.run(setup + history);
    ASSERT_EQ(session.state().currentMode, 3);
    test::expectColdPicture(session, {},
                            device(5, 3, {oneLine}) + phoneAt("14:07:30", 73) + "start", history);
    session.run("wait 25000");
    history += "wait 25000\n";
    test::expectColdPicture(session, {},
                            device(5, 3, {oneLine}) + phoneAt("14:07:55", 40) + "start", history);
}

} // namespace
} // namespace kavri
