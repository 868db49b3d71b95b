/*
 * Checks the companion at two levels: its parser and settings editor as plain functions on text,
 * then the simulated process inside a whole session. One table of command lines drives both
 * levels, so parser and process are held to the same answers. The process tests start the item
 * first, create the companion process, let the window manager run until idle, and only then look
 * at the settings file or the trace. The last test involves no companion: it compares the screen's
 * own selection with the item's record of it.
 */
#include "companion/companion_rules.h"
#include "item/today_contract.h"
#include "support/sim_session.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace kavri {
namespace {

using companion::CommandKind;

// The mode is 0 for every kind but SetMode. The parser has to return that 0 as well, while the
// session test reads the mode only for SetMode.
struct CommandCase {
    std::u16string line;
    CommandKind kind;
    int32_t mode;
};

// Shared by the simulated companion and KavriTools.exe.
const CommandCase kCommands[] = {
    {u"SetMode 3", CommandKind::SetMode, 3},
    {u"SetMode 12", CommandKind::SetMode, 12},
    {u"SetMode 0", CommandKind::SetMode, 0},
    {u"SetMode 007", CommandKind::SetMode, 7},
    {u"SetMode 999999999", CommandKind::SetMode, 999999999},
    {u"Lock", CommandKind::Lock, 0},
    {u"Tools", CommandKind::Tools, 0},
    {u"SetMode 3x", CommandKind::Refused, 0},
    {u"SetMode x3", CommandKind::Refused, 0},
    {u"SetMode ", CommandKind::Refused, 0},
    {u"SetMode", CommandKind::Refused, 0},
    {u"SetMode -1", CommandKind::Refused, 0},
    {u"SetMode +3", CommandKind::Refused, 0},
    {u"SetMode  3", CommandKind::Refused, 0},
    {u"SetMode 3 ", CommandKind::Refused, 0},
    {u"SetMode 1234567890", CommandKind::Refused, 0},
    {u"setmode 3", CommandKind::Refused, 0},
    {u"Lock ", CommandKind::Refused, 0},
    {u"lock", CommandKind::Refused, 0},
    {u"", CommandKind::Refused, 0},
};

// Leading zeros are dropped, so 007 gives 7. The number's limit is tighter than its type:
// 999999999 is taken, but 1234567890 is refused although an int32_t could hold it.
TEST(CompanionRules, TakesExactlyItsCommandLines) {
    for (const CommandCase& c : kCommands) {
        const companion::Command command = companion::parseCommand(std::u16string_view(c.line));
        // Narrowed unit by unit for the failure message, which works because the table's lines are
        // all ASCII.
        const std::string line(c.line.begin(), c.line.end());
        EXPECT_EQ(command.kind, c.kind) << '"' << line << '"';
        EXPECT_EQ(command.mode, c.mode) << '"' << line << '"';
    }
}

struct SettingCase {
    const char* name;
    std::string text;
    std::string expected;
};

// The key has to match whole: KavriDefaultMode merely ends in it, so that entry stays and a new
// one is added. The new entry goes ahead of SwitchMode there, ahead of the closing tag in the
// Brimwick document, and last in text that has neither.
TEST(CompanionRules, ChangesOrAddsOneEntry) {
    const SettingCase cases[] = {
        {"replaced", "<Brimwick>\r\n\t<DefaultMode : 3>\r\n<\\Brimwick>",
         "<Brimwick>\r\n\t<DefaultMode : 12>\r\n<\\Brimwick>"},
        {"first of two replaced", "\t<DefaultMode : 1>\r\n\t<DefaultMode : 2>\r\n",
         "\t<DefaultMode : 12>\r\n\t<DefaultMode : 2>\r\n"},
        {"empty value replaced", "\t<DefaultMode : >\r\n", "\t<DefaultMode : 12>\r\n"},
        {"another key's name kept", "\t<KavriDefaultMode : 1>\r\n\t<SwitchMode : -1>\r\n",
         "\t<KavriDefaultMode : 1>\r\n\t<DefaultMode : 12>\r\n\t<SwitchMode : -1>\r\n"},
        {"added before the closing tag", "<Brimwick>\r\n\t<Vibrate : 1>\r\n<\\Brimwick>",
         "<Brimwick>\r\n\t<Vibrate : 1>\r\n\t<DefaultMode : 12>\r\n<\\Brimwick>"},
        {"added at the end", "Log File\r\n", "Log File\r\n\t<DefaultMode : 12>\r\n"},
        {"entry without its end kept", "\t<DefaultMode : 3\r\n", "\t<DefaultMode : 3\r\n"},
    };
    for (const SettingCase& c : cases) {
        EXPECT_EQ(companion::withSetting(c.text, "DefaultMode", "12"), c.expected) << c.name;
        // Reads the edit back. Where expected equals text, the entry lacks its closing bracket, so
        // nothing was changed and the reader must find no value either.
        EXPECT_EQ(companion::settingValue(companion::withSetting(c.text, "DefaultMode", "12"),
                                          "DefaultMode"),
                  c.expected == c.text ? std::nullopt : std::optional<std::string>("12"))
            << c.name;
    }
    // A blank before the bracket belongs to the value, and a key that is only the start of a
    // longer name does not match it.
    EXPECT_EQ(companion::settingValue("<Ring Tone : mystic >", "Ring Tone"), "mystic ");
    EXPECT_EQ(companion::settingValue("<Mode Name : Mute>", "Mode"), std::nullopt);
    // The length is given because a view made from the bare literal would stop at the NUL: 7
    // characters, the NUL and 7 more make 15. The text must end at that NUL.
    EXPECT_EQ(companion::documentText(std::string_view("<A : 1>\0<B : 2>", 15)), "<A : 1>");
}

// Binary mode keeps each CR LF as it is on disk, so two texts compare byte for byte. A file that
// cannot be opened reads as an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The simulated companion started as the item starts it: after a first start the settings
// hold mode 3; each line then stores its mode and refreshes the item, or changes nothing.
TEST(SimulatedCompanion, StoresTheModeOfEveryLineItTakesAndNothingElse) {
    for (const CommandCase& c : kCommands) {
        const std::string line(c.line.begin(), c.line.end());
        // A fresh session for each line, so that a mode stored by one case cannot reach the next.
        test::SimSession session;
        session.run("start");
        const auto phonePath = session.moduleHostFolder() / "KavriModes" / "KavriPhone.txt";
        const std::string before = fileText(phonePath);
        // Guards the replace below, which would throw if the entry were not found.
        ASSERT_NE(before.find("<DefaultMode : 3>"), std::string::npos);
        // Taken after the start, so that the item's own first invalidations do not count as a
        // refresh.
        const size_t mark = session.mark();
        session.phone().deviceProcesses.createProcess(u"\\Program Files\\Kavri\\KavriTools.exe",
                                                      c.line, 0x10);
        session.phone().windowManager.runUntilIdle();
        const std::string after = fileText(phonePath);
        const bool refreshed = !session.eventsSince(mark, "invalidate").empty();
        if (c.kind == CommandKind::SetMode) {
            std::string expected = before;
            // 17 is the length of "<DefaultMode : 3>". The new text comes from the parsed number,
            // so "SetMode 007" must store 7. For "SetMode 3" the file stays equal, yet the refresh
            // is still expected.
            expected.replace(before.find("<DefaultMode : 3>"), 17,
                             "<DefaultMode : " + std::to_string(c.mode) + ">");
            EXPECT_EQ(after, expected) << line;
            EXPECT_EQ(session.state().currentMode, c.mode) << line;
            EXPECT_TRUE(refreshed) << line;
        } else {
            // Lock and Tools end here too: they are valid commands, but neither touches the
            // settings nor refreshes the item.
            EXPECT_EQ(after, before) << line;
            EXPECT_EQ(session.state().currentMode, 3) << line;
            EXPECT_FALSE(refreshed) << line;
        }
    }
}

TEST(SimulatedCompanion, CreatesNoMissingSettings) {
    test::SimSession session;
    session.run("start");
    const auto phonePath = session.moduleHostFolder() / "KavriModes" / "KavriPhone.txt";
    std::filesystem::remove(phonePath);
    // The file was removed on the host, not through the device, so the device is told before the
    // companion looks for it.
    session.phone().deviceFiles.noticeHostChanges();
    session.phone().deviceProcesses.createProcess(u"\\Program Files\\Kavri\\KavriTools.exe",
                                                  u"SetMode 2", 0x10);
    session.phone().windowManager.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(phonePath));
}

// The companion is a process of its own: what it does comes once the item has painted what was
// pending, as under Wine.
TEST(SimulatedCompanion, ActsAfterTheItemsPendingPaint) {
    test::SimSession session;
    session.run("start");
    const size_t mark = session.mark();
    const WindowHandle item = session.phone().windowManager.findByTitle(today::itemTitle);
    ASSERT_NE(item, WindowHandle::None);
    // Leaves a paint pending before the process exists, which gives the companion something to
    // come after.
    session.phone().windowManager.invalidate(item, nullptr, false);
    session.phone().deviceProcesses.createProcess(u"\\Program Files\\Kavri\\KavriTools.exe",
                                                  u"SetMode 2", 0x10);
    session.phone().windowManager.runUntilIdle();
    std::vector<std::string> order;
    for (const auto& event : test::parsedLines(session.traceSink(), mark)) {
        if (event["ev"] == "paint" || event["ev"] == "companion") {
            order.push_back(event["ev"]);
        }
    }
    // The first paint is the pending one; the second follows from the refresh that SetMode causes.
    EXPECT_EQ(order, (std::vector<std::string>{"paint", "companion", "paint"}));
}

// The Today screen keeps the selection itself: what the item holds does not change which of
// the selection messages it sends.
TEST(TodayScreenSelection, IsTheScreensOwnState) {
    test::SimSession session;
    session.run("start\nselect");
    // Counts the answers to one message since the mark. The count is cumulative, so checks that
    // share a mark must each look at a different message or expect the running total.
    const auto answers = [&](size_t mark, uint32_t message) {
        size_t count = 0;
        for (const auto& event : session.eventsSince(mark, "answer")) {
            count += event["msg"] == message ? 1 : 0;
        }
        return count;
    };
    size_t mark = session.mark();
    // The screen selected the item above, so a second select must send nothing even though the
    // record now says 0.
    session.state().selected = 0; // the item's own record says otherwise
    session.run("select");
    EXPECT_EQ(answers(mark, today::ReceivedSelection), 0u);
    session.run("action");
    EXPECT_EQ(answers(mark, today::Action), 1u);
    session.run("deselect");
    EXPECT_EQ(answers(mark, today::LostSelection), 1u);
    mark = session.mark();
    // The opposite mismatch: the screen has just deselected, so neither deselect nor action may
    // reach the item, whatever this 1 says.
    session.state().selected = 1;
    session.run("deselect\naction");
    EXPECT_EQ(answers(mark, today::LostSelection), 0u);
    EXPECT_EQ(answers(mark, today::Action), 0u);
    session.run("key down");
    EXPECT_EQ(answers(mark, today::ReceivedSelection), 1u);
    mark = session.mark();
    // The key press before this left the item selected. A new ReceivedSelection shows that the
    // selection did not outlast the stop.
    session.run("stop\nstart\nkey down");
    EXPECT_EQ(answers(mark, today::ReceivedSelection), 1u) << "a new item starts unselected";
}

} // namespace
} // namespace kavri
