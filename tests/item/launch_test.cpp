// The window search by title and the starts of the companion program, on the simulated phone.
#include "item/item_test_support.h"
#include "item/launch.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using test::SimSession;

WindowHandle topLevelWindow(SimSession& session, std::u16string_view title) {
    return session.phone().windowManager.createSystemWindow(
        WindowCreation{0, u"Window", title}, [](auto, auto, auto, auto) { return intptr_t{0}; });
}

TEST(FindWindowByTitle, ComparesWholeTitlesIgnoringCaseAndStopsAtTheFirst) {
    SimSession session;
    session.run("start");
    ItemState& state = session.state();
    Platform& phone = session.phone();
    const WindowHandle settings = topLevelWindow(session, u"KavriTray Settings");
    const WindowHandle lower = topLevelWindow(session, u"kavritray");
    const WindowHandle upper = topLevelWindow(session, u"KAVRITRAY"); // now the topmost
    EXPECT_EQ(findWindowByTitle(phone, state, u"KavriTray"), upper);
    EXPECT_EQ(state.foundWindow, upper);
    EXPECT_EQ(findWindowByTitle(phone, state, u"kavritray settings"), settings);
    EXPECT_NE(lower, WindowHandle::None);
    EXPECT_EQ(findWindowByTitle(phone, state, u"KavriTra"), WindowHandle::None);
    EXPECT_EQ(state.foundWindow, WindowHandle::None);
}

TEST(FindWindowByTitle, ComparesTheFirst259Characters) {
    SimSession session;
    session.run("start");
    const std::u16string title(259, u'k');
    const WindowHandle window = topLevelWindow(session, title + u"-and-more");
    EXPECT_EQ(findWindowByTitle(session.phone(), session.state(), title), window);
    EXPECT_EQ(findWindowByTitle(session.phone(), session.state(), title + u"-"), window);
    EXPECT_EQ(findWindowByTitle(session.phone(), session.state(), title.substr(1)),
              WindowHandle::None);
}

// The library's path fits its buffer; the companion's longer name does not.
TEST(LaunchCompanion, CutsTheProgramPathAt259Characters) {
    const std::string folder = "\\" + std::string(250, 'f');
    SimSession session;
    session.run("module " + test::quoted(folder + "\\K.dll") + "\nstart\ntap 10 50");
    ASSERT_EQ(session.state().moduleFolder.size(), folder.size());
    const auto launches = session.events("launch");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["cmdline"], "Tools");
    EXPECT_EQ(launches[0]["program"], (folder + "\\KavriTools.exe").substr(0, 259));
}

// One rule for both ends: only a mode from 1 to the mode count is sent. A tap in the right margin
// keeps the stored mode and sends it when it is one of the modes.
TEST(LaunchCurrentMode, SendsOnlyAModeFromOneToTheModeCount) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {}}, {1, {"SetMode 1"}}, {5, {"SetMode 5"}}, {6, {}}, {8, {}}, {-1, {}}};
    for (const auto& [stored, sent] : cases) {
        SimSession session;
        session.run(test::device(5, stored) + "start");
        const size_t mark = session.mark();
        session.run("tap 235 50");
        EXPECT_EQ(session.launchesSince(mark), sent) << stored;
    }
}

TEST(SetModeCommand, WritesTheModeInDecimal) {
    EXPECT_EQ(setModeCommand(3), u"SetMode 3");
    EXPECT_EQ(setModeCommand(12), u"SetMode 12");
    EXPECT_EQ(setModeCommand(0), u"SetMode 0");
}

} // namespace
} // namespace kavri
