// The library's attach and detach routine and its entry point, on the simulated phone.
#include "display/icon_bar.h"
#include "item/item_library.h"
#include "item/item_test_support.h"
#include "item/today_contract.h"
#include "item/window_procedure.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace kavri {
namespace {

using test::phoneSettings;
using test::SimSession;

// The zeros and nulls below show how far the call got: an enabled start would give a scale of at
// least 1, a right margin of 12 and showDate 1 by default.
TEST(EntryPoint, ADisabledItemSetsOnlyTheFourValuesAndCreatesNothing) {
    SimSession session;
    session.run("start disabled");
    const ItemState& state = session.state();
    EXPECT_EQ(session.host().itemWindow(), WindowHandle::None);
    EXPECT_EQ(state.firstRefresh, 1);
    EXPECT_EQ(state.currentMode, 3);
    EXPECT_EQ(state.itemHeight, 32);
    EXPECT_EQ(state.modeCount, 3);
    EXPECT_EQ(state.itemWindow, WindowHandle::None);
    EXPECT_EQ(state.iconBar, nullptr);
    EXPECT_EQ(state.lineMonitor, nullptr);
    EXPECT_EQ(state.showDate, 0);
    EXPECT_EQ(state.rightMargin, 0);
    EXPECT_EQ(state.scale, 0);
    EXPECT_TRUE(state.modeLabel.empty());
    // No class: a window of the item's class cannot be made.
    EXPECT_EQ(session.phone().windowManager.createWindow(
                  WindowCreation{0, today::itemClass, u"probe", style::ChildVisible}),
              WindowHandle::None);
    EXPECT_TRUE(session.events("set-timer").empty());
    EXPECT_TRUE(session.events("launch").empty());
    // The copy of the library itself is the one kind of write allowed; a document written here
    // would mean that the disabled item had gone on to its first start.
    for (const auto& write : session.events("file-write")) {
        EXPECT_TRUE(write["path"].get<std::string>().ends_with(".dll")) << write.dump();
    }
}

TEST(EntryPoint, CreatesTheItemWindowAsTheTodayScreensChild) {
    SimSession session;
    session.run("start");
    const auto* window = session.phone().windowManager.find(session.host().itemWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->className, u"KavriToday");
    EXPECT_EQ(window->title, u"KavriToday");
    // The style is the child bit 0x40000000 together with the visible bit 0x10000000, so the
    // window shows without a separate call.
    EXPECT_EQ(window->style, 0x50000000u);
    const auto* parent = session.phone().windowManager.find(window->parent);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->title, u"Desktop");
    EXPECT_EQ(session.state().itemWindow, session.host().itemWindow());
}

// The first start: status timer, then the whole window (still 0 wide and 32 high) invalidated,
// then the default documents, then the companion with the fallback mode.
TEST(EntryPoint, AFirstStartRunsItsStepsInOrder) {
    SimSession session;
    session.run("start");
    std::vector<std::string> order;
    for (const auto& line : session.events()) {
        const std::string ev = line["ev"];
        // Other events are dropped, so unrelated logging does not disturb the order that is
        // checked; of the file writes, just the phone document counts.
        if (ev == "set-timer" || ev == "invalidate" || ev == "launch" ||
            (ev == "file-write" && line["path"].get<std::string>().ends_with("KavriPhone.txt"))) {
            order.push_back(line.dump());
        }
        // The entry event ends the collection, so what follows it is not taken for a step of the
        // start.
        if (ev == "entry") {
            break;
        }
    }
    // Whole events are compared as dumped text, so the keys must stand in alphabetical order
    // without spaces. The time 0 in each of them also states that the start does not wait between
    // its steps.
    const std::vector<std::string> expected = {
        R"({"ev":"set-timer","id":2,"ms":25000,"t":0})",
        R"({"erase":true,"ev":"invalidate","rect":[0,0,0,32],"t":0})",
        R"({"ev":"file-write","path":"\\Program Files\\Kavri\\KavriModes\\KavriPhone.txt","t":0})",
        R"({"cmdline":"SetMode 3","ev":"launch","flags":16,)"
        R"("program":"\\Program Files\\Kavri\\KavriTools.exe","started":true,"t":0})",
    };
    EXPECT_EQ(order, expected);
}

// These are the values the other cases differ from: both text lines shown, a right margin of 12
// and the settings icon present. Because text lines are shown, the status timer has to be running
// as well.
TEST(EntryPoint, AMissingPhoneDocumentGivesTheDisplayDefaults) {
    SimSession session;
    session.run("start");
    const ItemState& state = session.state();
    EXPECT_EQ(state.textMode, 0);
    EXPECT_EQ(state.showDate, 1);
    EXPECT_EQ(state.showSignal, 1);
    EXPECT_EQ(state.oneLine, 0);
    EXPECT_EQ(state.rightMargin, 12);
    EXPECT_EQ(state.showSettingsIcon, 1);
    EXPECT_EQ(state.settingsColumnWidth, 28);
    EXPECT_EQ(state.iconBar->cellsLeft, 24);
    EXPECT_TRUE(session.phone().windowManager.timerRunning(state.itemWindow, timers::status));
}

// One line of the phone document and the state field it should change. The pointer to member lets
// one loop check different fields.
struct KeyCase {
    std::string_view entry;
    int32_t ItemState::*field;
    int32_t expected;
};

// The keys are not read alike. Icon, date and signal react to exactly "0", so "00" leaves them at
// their defaults, and KavriOneLine needs exactly "1", so a second space before it spoils the
// match. The margin and the settings icon are read as numbers: leading spaces are skipped, "20px"
// gives 20 and "abc" gives 0, while an empty margin keeps the default of 12.
TEST(EntryPoint, EachDisplayKeyIsReadByItsExactTest) {
    const KeyCase cases[] = {
        {"KavriTodayIcon : 1", &ItemState::textMode, 0},
        {"KavriTodayIcon : yes", &ItemState::textMode, 0},
        {"KavriTodayIcon : 00", &ItemState::textMode, 0},
        {"KavriTodayIcon : 0", &ItemState::textMode, 1},
        {"KavriTodayDate : 0", &ItemState::showDate, 0},
        {"KavriTodayDate : off", &ItemState::showDate, 1},
        {"KavriTodaySignal : 0", &ItemState::showSignal, 0},
        {"KavriTodaySignal : 00", &ItemState::showSignal, 1},
        {"KavriOneLine : true", &ItemState::oneLine, 0},
        {"KavriOneLine :  1", &ItemState::oneLine, 0},
        {"KavriOneLine : 1", &ItemState::oneLine, 1},
        {"KavriTodayMarginRight : abc", &ItemState::rightMargin, 0},
        {"KavriTodayMarginRight : 20px", &ItemState::rightMargin, 20},
        {"KavriTodayMarginRight :   -7", &ItemState::rightMargin, -7},
        {"KavriTodayMarginRight : ", &ItemState::rightMargin, 12},
        {"KavriTodaySettingsIcon : 2", &ItemState::showSettingsIcon, 2},
        {"KavriTodaySettingsIcon : abc", &ItemState::showSettingsIcon, 0},
    };
    for (const auto& c : cases) {
        // A new session for each entry keeps the settings and the first start of one case from
        // reaching the next.
        SimSession session;
        session.run(phoneSettings({std::string(c.entry)}) + "start");
        EXPECT_EQ(session.state().*c.field, c.expected) << c.entry;
    }
}

// The value is read as a number and then compared with 1, so an extra space before the 1 does no
// harm, while 2 is stored as 2 and still hides the icon. A missing key counts as 1. The icon takes
// 24 in the bar and makes the settings column 28 wide instead of 2.
TEST(EntryPoint, OnlyASettingsIconValueOfExactlyOneShowsTheIcon) {
    const struct {
        std::string_view entry;
        int32_t cellsLeft;
        int32_t settingsColumnWidth;
    } cases[] = {
        {"KavriTodaySettingsIcon : 0", 0, 2},   {"KavriTodaySettingsIcon : 2", 0, 2},
        {"KavriTodaySettingsIcon : 1", 24, 28}, {"KavriTodaySettingsIcon :  1", 24, 28},
        {"KavriTodayIcon : 1", 24, 28}, // the key missing
    };
    for (const auto& c : cases) {
        SimSession session;
        session.run(phoneSettings({std::string(c.entry)}) + "start");
        EXPECT_EQ(session.state().iconBar->cellsLeft, c.cellsLeft) << c.entry;
        EXPECT_EQ(session.state().settingsColumnWidth, c.settingsColumnWidth) << c.entry;
    }
}

TEST(EntryPoint, TheStatusTimerRunsUnlessBothTextLinesAreHidden) {
    const struct {
        std::string_view date;
        std::string_view signal;
        bool timer;
    } cases[] = {
        {"KavriTodayDate : 0", "KavriTodaySignal : 0", false},
        {"KavriTodayDate : 0", "KavriTodaySignal : 1", true},
        {"KavriTodayDate : 1", "KavriTodaySignal : 0", true},
    };
    for (const auto& c : cases) {
        SimSession session;
        session.run(phoneSettings({std::string(c.date), std::string(c.signal)}) + "start");
        EXPECT_EQ(session.events("set-timer").size(), c.timer ? 1u : 0u) << c.date << c.signal;
        // Marked after the start, so the invalidation made by the start itself is not counted
        // below.
        const size_t mark = session.mark();
        // With a period of 25000 ms the timer fires at 25000 and 50000; the third tick would come
        // at 75000, after the wait ends.
        session.run("wait 60000");
        // Two status periods: one repaint request each, or none without the timer.
        EXPECT_EQ(session.eventsSince(mark, "invalidate").size(), c.timer ? 2u : 0u)
            << c.date << ", " << c.signal;
    }
}

// The densities 191 and 192 lie on either side of the step from scale 1 to 2. The last two screens
// give different horizontal and vertical densities, and the first of the two numbers decides.
TEST(EntryPoint, TheScaleFollowsTheHorizontalDensityOnly) {
    const struct {
        std::string_view screen;
        int32_t scale;
    } cases[] = {
        {"screen 240 320 96", 1},     {"screen 240 320 191", 1},    {"screen 480 640 192", 2},
        {"screen 240 320 96 192", 1}, {"screen 480 640 192 96", 2},
    };
    for (const auto& c : cases) {
        SimSession session;
        session.run(std::string(c.screen) + "\nstart");
        EXPECT_EQ(session.state().scale, c.scale) << c.screen;
    }
}

TEST(EntryPoint, LabelsComeFromTheLanguageDocumentOrAreTheirKeys) {
    SimSession session;
    // The document translates one key and leaves the other out, so the same start shows both the
    // translated label and the fallback to the key's own text.
    session.run(test::writeDocument("KavriLang\\KavriLang.txt", {"Mode : Modus"}) + "start");
    EXPECT_EQ(session.state().modeLabel.view(), u"Modus");
    EXPECT_EQ(session.state().tooManyModesText.view(), u"Use smaller icons or less modes");
}

TEST(Attach, TheModuleFolderIsTheLibrarysFolderWithoutItsBackslash) {
    SimSession session;
    // The raw string passes the doubled backslashes on to the scenario as they stand. The line
    // break needs an ordinary string, since a raw one would hold a backslash and an n.
    session.run(R"(module "\\Storage\\Today\\item.dll")"
                "\nstart");
    EXPECT_EQ(session.state().moduleFolder.view(), u"\\Storage\\Today");
    const auto launches = session.events("launch");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["program"], "\\Storage\\Today\\KavriTools.exe");
    // The start writes several files, so the phone document is searched for among them without
    // relying on its position.
    bool phoneWritten = false;
    for (const auto& write : session.events("file-write")) {
        phoneWritten =
            phoneWritten || write["path"] == "\\Storage\\Today\\KavriModes\\KavriPhone.txt";
    }
    EXPECT_TRUE(phoneWritten);
}

// The scenario language asks for a full path; the host takes any path the loader reports.
TEST(Attach, APathWithoutABackslashLeavesAnEmptyFolder) {
    SimSession session;
    // Must come before the start, because the folder is derived from this path when the library is
    // attached.
    session.host().setModulePath(u"item.dll");
    session.run("start");
    EXPECT_TRUE(session.state().moduleFolder.empty());
    const auto launches = session.events("launch");
    ASSERT_EQ(launches.size(), 1u);
    // The program path is the folder, a backslash and the file name; with an empty folder that
    // leaves a path at the root. Here the folder is known to be empty, unlike in the next case,
    // where it is unknown and nothing may be launched.
    EXPECT_EQ(launches[0]["program"], "\\KavriTools.exe");
}

// A library path that does not fit its buffer, or that the platform could not give: the folder
// is unknown, and the item reads and writes nothing rather than use the root.
TEST(Attach, ALibraryPathTooLongForItsBufferReadsAndWritesNothing) {
    // One backslash, 250 letters and the 15 characters of the file name with its backslash make
    // 266 characters.
    const std::u16string longPath = u"\\" + std::u16string(250, u'f') + u"\\KavriToday.dll";
    for (const auto& path : {longPath, std::u16string()}) {
        SimSession session;
        session.host().setModulePath(path);
        // These documents are bait: if one of the phone documents were read, oneLine would become
        // 1, and the language document at the root would turn the label into "Root". The checks
        // below expect 0 and the plain key "Mode".
        session.run(test::writeDocument("KavriModes\\KavriPhone.txt",
                                        {"DefaultMode : 2", "KavriOneLine : 1"}) +
                    test::writeDocument("\\KavriModes\\KavriPhone.txt", {"KavriOneLine : 1"}) +
                    test::writeDocument("\\KavriLang\\KavriLang.txt", {"Mode : Root"}));
        // Marked after the documents are in place, so the checks cover just what the item does
        // from its start on.
        const size_t mark = session.mark();
        // A tap, a pick by keys and the options dialog follow the start, so the rule is also
        // checked for actions that come later and not for the start alone.
        session.run("start\ntap 60 50\nwait 4000\nselect\nkey right\naction\nwait 4000\n"
                    "options open\noptions click \"Date\"\noptions ok");
        EXPECT_EQ(session.state().libraryPathTooLong, 1);
        EXPECT_TRUE(session.state().moduleFolder.empty());
        for (const auto& write : session.eventsSince(mark, "file-write")) {
            // The Today screen's own copy of the library is all that is written.
            EXPECT_TRUE(write["path"].get<std::string>().ends_with("\\KavriToday.dll"))
                << write.dump();
        }
        EXPECT_TRUE(session.eventsSince(mark, "launch").empty());
        EXPECT_EQ(session.state().oneLine, 0);
        EXPECT_EQ(session.state().modeLabel.view(), u"Mode");
        EXPECT_EQ(session.state().modeCount, 4);
        for (const auto& paint : session.events("paint")) {
            for (const auto& op : paint["ops"]) {
                // The key is tested first because reading a missing key of a constant JSON object
                // is not allowed, and not each drawing operation has a source.
                EXPECT_FALSE(op.contains("source") &&
                             op["source"].get<std::string>().starts_with("file:"));
            }
        }
    }
}

// The tray window's name has to match as a whole but without regard to case: "KAVRITRAY" stops the
// launch, while a longer name such as "KavriTray Settings" or the shorter "Kavri" does not.
TEST(FirstStart, TheCompanionStartsOnceUnlessItsTrayWindowExists) {
    const struct {
        std::string_view window;
        bool launched;
    } cases[] = {
        {"", true},
        {R"(window "KAVRITRAY")", false},
        {R"(window "kavriTray")", false},
        {R"(window "KavriTray Settings")", true},
        {R"(window "Kavri")", true},
    };
    for (const auto& c : cases) {
        SimSession session;
        // An empty window entry leaves a blank line in front of the start, which the scenario
        // accepts.
        session.run(std::string(c.window) + "\nstart");
        const auto launches = session.launchesSince(0);
        EXPECT_EQ(launches,
                  c.launched ? std::vector<std::string>{"SetMode 3"} : std::vector<std::string>{})
            << c.window;
    }
}

TEST(FirstStart, ALaterStartIsNoFirstStart) {
    SimSession session;
    session.run("start\nstop");
    // Both starts run in one session and so on the same phone. The mark leaves out the launch made
    // by the first of them.
    const size_t mark = session.mark();
    session.run("start");
    EXPECT_TRUE(session.launchesSince(mark).empty());
}

TEST(Detach, StopsBothTimersInOrderAndClosesTheLine) {
    SimSession session;
    session.run("start");
    // Without an open line beforehand, the count of 0 at the end would hold even if the detach
    // closed nothing.
    ASSERT_EQ(session.phone().deviceTelephony.openLines(), 1u);
    const size_t mark = session.mark();
    session.run("stop");
    const auto kills = session.eventsSince(mark, "kill-timer");
    // Up to its entry event a first start sets just timer 2, the status timer, yet the detach
    // kills both ids, so it does not depend on which of them is running.
    ASSERT_EQ(kills.size(), 2u);
    EXPECT_EQ(kills[0]["id"], 1);
    EXPECT_EQ(kills[1]["id"], 2);
    EXPECT_EQ(session.phone().deviceTelephony.openLines(), 0u);
    EXPECT_EQ(session.phone().deviceTelephony.openConnections(), 0u);
}

TEST(EntryPoint, ARepeatedCallReleasesThePreviousObjects) {
    SimSession session;
    session.run("start");
    // The handle is copied because the state changes with the next start, while telephony below is
    // a reference and shows the current counts.
    const WindowHandle first = session.state().itemWindow;
    const auto& telephony = session.phone().deviceTelephony;
    ASSERT_EQ(telephony.openLines(), 1u);
    ASSERT_EQ(telephony.openConnections(), 1u);
    // Two more starts without a stop between them: if an entry did not release what the one before
    // had opened, the counts would rise to 3.
    session.run("start\nstart");
    EXPECT_EQ(telephony.openLines(), 1u);
    EXPECT_EQ(telephony.openConnections(), 1u);
    EXPECT_NE(session.state().itemWindow, first);
    EXPECT_NE(session.state().lineMonitor, nullptr);
    EXPECT_NE(session.state().iconBar, nullptr);
}

// The Today screen may call the entry again with the library loaded, here within a tap's pick
// in the text display: the new entry starts with no pick, so a later pad step without the action
// key is not sent.
TEST(EntryPoint, ARepeatedCallStartsWithNoPick) {
    SimSession session;
    session.run(test::device(5, 3, {"KavriTodayIcon : 0"}) + "start\ntap 100 50\nwait 1000");
    // Makes sure that a pick is really pending; otherwise the zeros after the second start would
    // prove nothing.
    ASSERT_EQ(session.state().pickConfirmed, 1);
    session.run("start");
    EXPECT_EQ(session.state().pickConfirmed, 0);
    EXPECT_EQ(session.state().pickedByNavigation, 0);
    EXPECT_EQ(session.state().pickTimerTicked, 0);
    const size_t mark = session.mark();
    // Selects the item and moves one step without the action key. A pick left over from the tap
    // would count as confirmed and send this step as a launch.
    session.run("select\nkey right\nwait 3000");
    EXPECT_TRUE(session.launchesSince(mark).empty());
    EXPECT_EQ(session.state().currentMode, 3);
}

// The record as the Today screen lays it out, set byte by byte at the platform's offsets, which
// are the same for 32-bit and 64-bit pointers up to hinstDLL. The item reads fEnabled (76) and
// hinstDLL (608), never dwOrder (68), and writes only cyp (72).
class PlatformRecord {
  public:
    PlatformRecord() {
        // Fields that are not set below hold 0xA5 instead of zero, so an item that reads from a
        // wrong offset gets a conspicuous value and not a harmless 0.
        bytes_.fill(0xA5);
        put<uint32_t>(64, 4);   // tlit: a custom item
        put<uint32_t>(68, 1);   // dwOrder
        put<uint32_t>(72, 0);   // cyp
        put<uint32_t>(76, 0);   // fEnabled
        put<uintptr_t>(608, 0); // hinstDLL
    }
    // Copies the bytes of the value to the offset, so the type decides how many are written: four
    // for the 32-bit fields and a pointer's size for hinstDLL. The caller must keep offset and
    // size within the record.
    template <typename Value> void put(size_t offset, Value value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
    }
    template <typename Value> Value get(size_t offset) const {
        Value value{};
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }
    // The pointer refers to this object's own bytes, so the record must outlive each call or
    // message that is given it.
    TodayListItem* record() { return reinterpret_cast<TodayListItem*>(bytes_.data()); }
    const std::array<uint8_t, sizeof(TodayListItem)>& bytes() const { return bytes_; }

  private:
    // The alignment lets the plain bytes be passed as a TodayListItem.
    alignas(TodayListItem) std::array<uint8_t, sizeof(TodayListItem)> bytes_{};
};

TEST(TodayRecord, TheEntryPointReadsEnabledAndTheInstanceWhereThePlatformPutsThem) {
    SimSession session;
    session.run("start");
    ItemLibrary& library = *session.host().library();
    const WindowHandle parent =
        session.phone().windowManager.find(session.host().itemWindow())->parent;
    // The handle from the attach is kept so that a different one can be put into the record below.
    const uintptr_t instance = handleValue(session.state().moduleHandle);

    PlatformRecord disabled;
    EXPECT_EQ(library.initializeCustomItem(disabled.record(), parent), WindowHandle::None);

    PlatformRecord enabled;
    enabled.put<uint32_t>(76, 1);
    // Differs from the attached handle by 0x10, so the state can hold this value just by reading
    // it from the record.
    enabled.put<uintptr_t>(608, instance + 0x10);
    EXPECT_NE(library.initializeCustomItem(enabled.record(), parent), WindowHandle::None);
    EXPECT_EQ(handleValue(session.state().moduleHandle), instance + 0x10);
}

// A record without an instance handle: the item takes its own from the attach, and its window
// answers the Today screen.
TEST(TodayRecord, ARecordWithoutAnInstanceUsesTheLibrarysOwn) {
    SimSession session;
    session.run("start");
    ItemLibrary& library = *session.host().library();
    auto& windows = session.phone().windowManager;
    const WindowHandle parent = windows.find(session.host().itemWindow())->parent;
    const InstanceHandle attached = session.state().moduleHandle;
    // Without a handle from the attach, the comparison after the call would pass with nothing on
    // either side.
    ASSERT_NE(attached, InstanceHandle::None);

    PlatformRecord record;
    // The constructor left hinstDLL at 0, so this record is enabled but carries no instance.
    record.put<uint32_t>(76, 1);
    const WindowHandle window = library.initializeCustomItem(record.record(), parent);
    ASSERT_NE(window, WindowHandle::None);
    EXPECT_EQ(session.state().moduleHandle, attached);
    // The record's address travels as the message's first parameter. The answer 1 shows that the
    // new window reached the item's state, and the height, 0 until now, is filled in.
    EXPECT_EQ(windows.sendMessage(window, today::QueryRefreshCache,
                                  reinterpret_cast<uintptr_t>(record.record()), 0),
              1);
    EXPECT_EQ(record.get<uint32_t>(72), static_cast<uint32_t>(session.state().itemHeight));
}

TEST(TodayRecord, TheRefreshQueryWritesOnlyTheHeightWhereThePlatformPutsIt) {
    SimSession session;
    session.run("start");
    auto& windows = session.phone().windowManager;
    // The query is sent after a clear, the state in which it has to answer 1 and fill in the
    // height.
    windows.sendMessage(session.host().itemWindow(), today::ClearCache, 0, 0);
    PlatformRecord record;
    record.put<uint32_t>(76, 1);
    // Declared without a reference on purpose: bytes() returns a reference to the record, and
    // without a copy the comparison below would compare the record with itself.
    const auto before = record.bytes();
    EXPECT_EQ(windows.sendMessage(session.host().itemWindow(), today::QueryRefreshCache,
                                  reinterpret_cast<uintptr_t>(record.record()), 0),
              1);
    EXPECT_EQ(record.get<uint32_t>(72), static_cast<uint32_t>(session.state().itemHeight));
    for (size_t at = 0; at < before.size(); ++at) {
        // The height takes bytes 72 to 75. The others must keep their values, including the 0xA5
        // filler of the fields that were not set.
        if (at < 72 || at >= 76) {
            EXPECT_EQ(record.bytes()[at], before[at]) << "byte " << at;
        }
    }
}

TEST(TodayRecord, BothHostsFillTheRecordAsTheTodayScreenDoes) {
    const TodayListItem record = customItemRecord(u"KavriToday", u"\\Program Files\\Kavri\\K.dll",
                                                  3, static_cast<InstanceHandle>(0x400000), true);
    // A view made from the array ends at the first zero, so the equality also shows that the text
    // is terminated.
    EXPECT_EQ(std::u16string_view(record.szName), u"KavriToday");
    EXPECT_EQ(std::u16string_view(record.szDLLPath), u"\\Program Files\\Kavri\\K.dll");
    EXPECT_EQ(record.tlit, TodayItemType::Custom);
    EXPECT_EQ(record.dwOrder, 3u);
    EXPECT_EQ(record.fEnabled, 1);
    EXPECT_EQ(handleValue(record.hinstDLL), 0x400000u);
    EXPECT_EQ(record.dwSelectability, 0u);

    const std::u16string longName(40, u'n');
    const std::u16string longPath(300, u'p');
    const TodayListItem cut = customItemRecord(longName, longPath, 0, InstanceHandle::None, false);
    // An overlong text is cut to leave room for the terminating zero: 40 letters become 31 and a
    // path of 300 becomes 259.
    EXPECT_EQ(std::u16string_view(cut.szName), longName.substr(0, 31));
    EXPECT_EQ(std::u16string_view(cut.szDLLPath), longPath.substr(0, 259));
    EXPECT_EQ(cut.fEnabled, 0);
}

} // namespace
} // namespace kavri
