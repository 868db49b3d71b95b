// The options dialog end to end on the simulated phone: the settings page opens it, the user
// clicks, types and steps, and the item shows the stored choices when the page closes.
#include "item/item_library.h"
#include "item/today_contract.h"
#include "platform/messages.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"
#include "text_codec.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace kavri {
namespace {

constexpr std::u16string_view phonePath = u"\\Program Files\\Kavri\\KavriModes\\KavriPhone.txt";
constexpr const char* itemKey = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\KavriToday";
constexpr Colour pageColour = 0x00887B59;
constexpr Colour labelColour = 0x00F9EFDF;

// The default phone settings as the first start writes them, with `inserted` lines before the
// SwitchMode line, where new keys go.
std::string defaultPhoneText(const std::string& inserted = "", const std::string& dpad = "1") {
    // KavriTodayDPad is the one key of the dialog that the defaults already hold, so a click
    // changes its value in place and `dpad` stands for it here. The dialog's other keys are absent
    // at first and appear through `inserted`.
    return "<Brimwick>\r\n\t<DefaultMode : 3>\r\n\t<WatchCalendar : 1>\r\n\t<WatchPhone : 1>\r\n"
           "\t<WatchCellID : 0>\r\n\t<SwitchCalendar : 1>\r\n\t<SwitchCellID : 0>\r\n"
           "\t<SwitchTime : 1>\r\n\t<SwitchOption : 1>\r\n" +
           inserted + "\t<SwitchMode : -1>\r\n\t<KavriTodayDPad : " + dpad + ">\r\n<\\Brimwick>";
}

// One event as a short text: "control Icon 1", "registry-set 2", "file-write", "dialog-end 0".
std::string eventText(const nlohmann::json& event) {
    // Control, registry and dialog events carry a detail that the tests compare. Other events,
    // such as "file-write" and "entry", are reduced to their bare name.
    const std::string name = event["ev"];
    if (name == "control") {
        return "control " + event["label"].get<std::string>() + " " +
               std::to_string(event["checked"].get<int>());
    }
    if (name == "registry-set") {
        return "registry-set " + std::to_string(event["dword"].get<uint32_t>());
    }
    if (name == "dialog-end") {
        return "dialog-end " + std::to_string(event["result"].get<intptr_t>());
    }
    return name;
}

// Drives the dialog with scenario lines through the session and reads the outcome back from the
// window manager, the settings document, the registry and the trace. The helpers look things up
// anew at each call, because the windows come and go with the dialog.
class OptionsDialogTest : public ::testing::Test {
  protected:
    // The session takes its screen at construction, so a fixture with another size or density has
    // to pass it in here.
    explicit OptionsDialogTest(sim::ScreenConfig screen = {}) : session(screen) {}

    sim::WindowManager& windows() { return session.phone().windowManager; }
    // Found by its title. The result is WindowHandle::None once the dialog has closed, which the
    // margin tests check.
    WindowHandle dialog() { return windows().findByTitle(u"KavriSettings"); }
    // The list keeps the window manager's child order, on which the row by row comparison and
    // checkedLabels rely. The pointers refer to the manager's own windows, so they should not be
    // kept across a scenario line that closes the dialog.
    std::vector<const sim::SimWindow*> controls() {
        std::vector<const sim::SimWindow*> found;
        for (const auto child : windows().children(dialog())) {
            found.push_back(windows().find(child));
        }
        return found;
    }
    // Takes the first control with this title. The group boxes and the up-down control have an
    // empty title, so the latter is reached through ofClass instead.
    const sim::SimWindow& control(std::u16string_view title) {
        return childWhere([&](const sim::SimWindow& w) { return w.title == title; },
                          sim::toUtf8(title));
    }
    // Useful for classes that occur once, such as Edit and msctls_updown32. For Button it would
    // give just the first of many.
    const sim::SimWindow& ofClass(std::u16string_view className) {
        return childWhere([&](const sim::SimWindow& w) { return w.className == className; },
                          sim::toUtf8(className));
    }
    const sim::SimWindow& childWhere(const std::function<bool(const sim::SimWindow&)>& wanted,
                                     const std::string& what) {
        for (const auto* window : controls()) {
            if (wanted(*window)) {
                return *window;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, which still owes
        // its caller a reference. The static empty window supplies one that outlives the call.
        ADD_FAILURE() << "the dialog has no control " << what;
        static const sim::SimWindow none;
        return none;
    }
    std::string marginText() { return sim::toUtf8(ofClass(u"Edit").title); }
    // The labels of the checked boxes, in the order of the controls.
    std::vector<std::string> checkedLabels() {
        std::vector<std::string> labels;
        for (const auto* window : controls()) {
            // The group boxes and the save button are of class Button too, so the class name alone
            // cannot pick out the check boxes.
            if (session.phone().dialogControls.isCheckBox(window->handle) &&
                session.phone().dialogControls.checked(window->handle)) {
                labels.push_back(sim::toUtf8(window->title));
            }
        }
        return labels;
    }
    std::string phoneText() {
        const auto host = session.phone().deviceFiles.hostPath(phonePath);
        // "(none)" stands for a path without a host file as well as for a file that does not
        // exist. An empty document gives an empty text instead, so the two cases stay apart.
        return host && std::filesystem::exists(*host) ? test::readHostFile(*host) : "(none)";
    }
    std::optional<uint32_t> storedSelectability() {
        const auto* value = session.phone().registryTree.value(
            sim::RegistryRoot::LocalMachine, today::itemRegistryKey, today::selectabilityValue);
        // A missing value and one that is not four bytes long both count as not stored, which
        // keeps the byte access below within bounds.
        if (value == nullptr || value->data.size() != 4) {
            return std::nullopt;
        }
        // The lowest byte comes first: the bytes 02 00 00 00 give 2.
        return static_cast<uint32_t>(value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                                     value->data[3] << 24);
    }
    // The dialog's own events since a mark, as short texts.
    std::vector<std::string> eventsSince(size_t mark) {
        // The tests compare whole event lists, so names outside this set, such as "paint", are
        // left out. Add a name here and the exact lists in many tests change.
        static const std::set<std::string> shown = {"control", "registry-set", "file-write",
                                                    "dialog-end", "entry"};
        std::vector<std::string> texts;
        for (const auto& line : test::parsedLines(session.traceSink(), mark)) {
            if (shown.contains(line["ev"].get<std::string>())) {
                texts.push_back(eventText(line));
            }
        }
        return texts;
    }

    test::SimSession session;
};

// -- The page and its controls

struct ControlRow {
    std::u16string className;
    std::u16string title;
    uint32_t style;
    // Pixels at scale 1, measured from the dialog's corner. The test multiplies them by the scale
    // and adds width and height to get the right and bottom edges.
    int32_t x, y, width, height;
};

// The seventeen controls after opening on a device without stored margin. The up-down control
// sits at the right edge of its edit box, which gives up the up-down's width to it.
const std::vector<ControlRow> controlRows = {
    {u"Button", u"Date", 0x50012003, 30, 17, 180, 20},
    {u"Button", u"Operator / Signal", 0x50012003, 30, 37, 180, 20},
    {u"Button", u"", 0x50000007, 20, 5, 200, 55},
    {u"Button", u"Icon", 0x50012003, 30, 67, 85, 20},
    {u"Button", u"Text", 0x50012003, 120, 67, 85, 20},
    {u"Button", u"", 0x50000007, 20, 57, 200, 33},
    {u"Button", u"Use with D-PAD", 0x50012003, 30, 97, 180, 20},
    {u"Button", u"", 0x50000007, 20, 87, 200, 33},
    {u"Button", u"One Line display", 0x50012003, 30, 127, 180, 20},
    {u"Button", u"", 0x50000007, 20, 117, 200, 33},
    {u"Button", u"Settings Icon", 0x50012003, 30, 157, 180, 20},
    {u"Button", u"", 0x50000007, 20, 147, 200, 33},
    {u"Static", u"Right Margin", 0x50000000, 30, 188, 90, 20},
    {u"Edit", u"0", 0x50810001, 130, 187, 50, 19},
    {u"msctls_updown32", u"", 0x50000026, 180, 187, 20, 19},
    {u"Button", u"", 0x50000007, 20, 177, 200, 33},
    {u"Button", u"Save And Quit", 0x50010000, 50, 215, 140, 20},
};

struct Density {
    sim::ScreenConfig screen;
    // A whole factor, not a ratio: 191 dpi still lays the page out at 1, and 192 dpi is where it
    // becomes 2.
    int32_t scale;
    Rect raisedPage; // the page after the shell placed it below the task bar and it rose
};

class OptionsPageTest : public OptionsDialogTest, public ::testing::WithParamInterface<Density> {
  protected:
    // googletest sets the parameter before it constructs the fixture, so the constructor may
    // already read it.
    OptionsPageTest() : OptionsDialogTest(GetParam().screen) {}
};

TEST_P(OptionsPageTest, SeventeenControlsInOrderScaledByTheDensity) {
    session.run("options open");
    const int32_t s = GetParam().scale;
    const auto made = controls();
    // ASSERT and not EXPECT, because the loop uses the index of one list in the other and would
    // run past the table if there were more controls than rows.
    ASSERT_EQ(made.size(), controlRows.size());
    for (size_t i = 0; i < made.size(); ++i) {
        const ControlRow& row = controlRows[i];
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(made[i]->className, row.className);
        EXPECT_EQ(made[i]->title, row.title);
        EXPECT_EQ(made[i]->style, row.style);
        EXPECT_EQ(made[i]->rect,
                  (Rect{row.x * s, row.y * s, (row.x + row.width) * s, (row.y + row.height) * s}));
        // With the same id 0 on each control, an id cannot tell them apart. The handle does, which
        // is why the dialog keeps the handles by role.
        EXPECT_EQ(made[i]->id, 0u);
    }
}

// The task bar is hidden just as long as the page is open: it has to be back after OK, or the
// phone would be left without it.
TEST_P(OptionsPageTest, ThePageRisesOverTheHiddenTaskBar) {
    session.run("options open");
    EXPECT_EQ(windows().windowRect(dialog()), GetParam().raisedPage);
    EXPECT_TRUE(session.phone().deviceShell.taskBarHidden);
    EXPECT_TRUE(session.phone().deviceShell.upDownRegistered);
    session.run("options ok");
    EXPECT_FALSE(session.phone().deviceShell.taskBarHidden);
}

// A fresh load of the library measures the density before it raises the page, so at 192 dpi
// the page rises by 52 from below the 52-pixel task bar.
INSTANTIATE_TEST_SUITE_P(Densities, OptionsPageTest,
                         ::testing::Values(Density{{240, 320, 96, 96}, 1, Rect{0, 0, 240, 320}},
                                           Density{{240, 320, 191, 191}, 1, Rect{0, 0, 240, 320}},
                                           Density{{480, 640, 192, 192}, 2, Rect{0, 0, 480, 640}}));

class LargeScreenTest : public OptionsDialogTest {
  protected:
    LargeScreenTest() : OptionsDialogTest(sim::ScreenConfig{480, 640, 192, 192}) {}
};

// Pins the doubled layout in plain numbers, apart from the multiplication in the table test. The
// row 50, 215, 140, 20 gives the right edge (50 + 140) * 2 = 380 and the bottom edge (215 + 20) *
// 2 = 470.
TEST_F(LargeScreenTest, SaveAndQuitDoublesTo100By430) {
    session.run("options open");
    EXPECT_EQ(control(u"Save And Quit").rect, (Rect{100, 430, 380, 470}));
}

TEST_F(OptionsDialogTest, LabelsComeFromTheLanguageDocument) {
    // The document is written after the start, so the opening has to pick it up. It holds three
    // labels, and the others keep their built-in English text.
    session.run(R"(start
write "KavriLang\\KavriLang.txt" "<Lang>\r\n\t<Date : Datum>\r\n\t<Right Margin : Rand>\r\n\t<Save And Quit : Sichern>\r\n<\\Lang>"
options open)");
    std::vector<std::u16string> titles;
    for (const auto* window : controls()) {
        titles.push_back(window->title);
    }
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Datum", u"Operator / Signal", u"", u"Icon",
                                                   u"Text", u"", u"Use with D-PAD", u"",
                                                   u"One Line display", u"", u"Settings Icon", u"",
                                                   u"Rand", u"0", u"", u"", u"Sichern"}));
    const size_t mark = session.mark();
    // The scenario still names the box "Date" although it now reads "Datum". The event carries the
    // shown label, which proves that the click reached the right box.
    session.run(R"(options click "Date")");
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"control Datum 0", "file-write"}));
}

// -- Initial states

TEST_F(OptionsDialogTest, AFreshDefaultDocumentOpensWithDPadAndSelectability2) {
    // The start has its own run before the mark, so that its writes stay out of the events of the
    // opening.
    session.run("start");
    const size_t mark = session.mark();
    session.run("options open");
    EXPECT_EQ(checkedLabels(), (std::vector<std::string>{"Date", "Operator / Signal", "Icon",
                                                         "Use with D-PAD", "Settings Icon"}));
    // The order is part of the check: icon and D-PAD first, then the registry value that follows
    // from the D-PAD box, then the remaining boxes. Text and One Line display stay unchecked and
    // raise no event.
    EXPECT_EQ(eventsSince(mark),
              (std::vector<std::string>{"control Icon 1", "control Use with D-PAD 1",
                                        "registry-set 2", "control Date 1",
                                        "control Operator / Signal 1", "control Settings Icon 1"}));
    const auto written = session.eventsSince(mark, "registry-set");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["key"], itemKey);
    EXPECT_EQ(written[0]["name"], "Selectability");
    EXPECT_EQ(marginText(), "0");
    // Opening shows defaults for keys that the document lacks but does not write them into it.
    EXPECT_EQ(phoneText(), defaultPhoneText());
}

TEST_F(OptionsDialogTest, WithoutPhoneDocumentEveryKeyReadsEmpty) {
    session.run(R"(start
delete "KavriModes\\KavriPhone.txt"
options open)");
    // A missing key leaves Date, Operator / Signal, Icon and Settings Icon on, but D-PAD off. That
    // is why the stored selectability is 0 here and 2 with the default document.
    EXPECT_EQ(checkedLabels(),
              (std::vector<std::string>{"Date", "Operator / Signal", "Icon", "Settings Icon"}));
    EXPECT_EQ(storedSelectability(), 0u);
    // With no anchor in the text, each new key follows in the log form.
    session.run(R"(options click "Icon")");
    EXPECT_EQ(checkedLabels(),
              (std::vector<std::string>{"Date", "Operator / Signal", "Text", "Settings Icon"}));
    EXPECT_EQ(phoneText(), "<KavriTodayIcon : 0>\r\n\r\n<KavriTodayText : 1>\r\n\r\n");
}

struct StoredCase {
    const char* name;
    std::string entries; // the phone document's entries
    std::vector<std::string> checked;
    uint32_t selectability;
    std::string margin;
};

class StoredStatesTest : public OptionsDialogTest,
                         public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredStatesTest, BoxesMarginAndSelectabilityAtOpening) {
    session.run("start");
    // The text is unescaped twice. C++ turns the doubled backslashes into single ones, and the
    // scenario command then turns \r\n and \t into line ends and tabs. The entries in the table
    // are doubled for the same reason.
    session.run("write \"KavriModes\\\\KavriPhone.txt\" \"<Brimwick>\\r\\n" + GetParam().entries +
                "\\t<SwitchMode : -1>\\r\\n<\\\\Brimwick>\"");
    session.run("options open");
    EXPECT_EQ(checkedLabels(), GetParam().checked);
    EXPECT_EQ(storedSelectability(), GetParam().selectability);
    EXPECT_EQ(marginText(), GetParam().margin);
}

// A stored value counts as on when it is exactly 1, so a Date or D-PAD of 2 is off. An icon value
// of 0 or "yes" checks Text instead, even though no text key is stored. The margin box shows the
// stored text as it stands, "20px" included.
INSTANTIATE_TEST_SUITE_P(
    HandEdited, StoredStatesTest,
    ::testing::Values(
        StoredCase{"DateTwoIsOff",
                   "\\t<KavriTodayDate : 2>\\r\\n",
                   {"Operator / Signal", "Icon", "Settings Icon"},
                   0,
                   "0"},
        StoredCase{"IconZeroShowsText",
                   "\\t<KavriTodayIcon : 0>\\r\\n\\t<KavriTodayDPad : 1>\\r\\n",
                   {"Date", "Operator / Signal", "Text", "Use with D-PAD", "Settings Icon"},
                   2,
                   "0"},
        StoredCase{"IconYesShowsText",
                   "\\t<KavriTodayIcon : yes>\\r\\n",
                   {"Date", "Operator / Signal", "Text", "Settings Icon"},
                   0,
                   "0"},
        StoredCase{"EverythingOff",
                   "\\t<KavriTodayDate : 0>\\r\\n\\t<KavriTodaySignal : 0>\\r\\n"
                   "\\t<KavriTodayIcon : 1>\\r\\n\\t<KavriTodayDPad : 0>\\r\\n"
                   "\\t<KavriOneLine : 0>\\r\\n\\t<KavriTodaySettingsIcon : 0>\\r\\n",
                   {"Icon"},
                   0,
                   "0"},
        StoredCase{"OneLineAndMargin",
                   "\\t<KavriOneLine : 1>\\r\\n\\t<KavriTodayMarginRight : 20px>\\r\\n"
                   "\\t<KavriTodayDPad : 2>\\r\\n",
                   {"Date", "Operator / Signal", "Icon", "One Line display", "Settings Icon"},
                   0,
                   "20px"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(OptionsDialogTest, AHandEditedDate2IsOffInTheDialogAndOnInTheItem) {
    // The second start comes after the write, so that the item reads the edited document too. The
    // two readers differ: 2 gives the item showDate 1, while the box in the dialog stays
    // unchecked.
    session.run(R"(start
write "KavriModes\\KavriPhone.txt" "<Brimwick>\r\n\t<KavriTodayDate : 2>\r\n\t<SwitchMode : -1>\r\n<\\Brimwick>"
start
options open)");
    EXPECT_EQ(session.state().showDate, 1);
    EXPECT_EQ(checkedLabels(),
              (std::vector<std::string>{"Operator / Signal", "Icon", "Settings Icon"}));
}

// -- Clicks

struct ClickCase {
    const char* name;
    std::vector<std::string> clicks;
    std::vector<std::string> checked;
    std::string inserted; // the new lines before SwitchMode
    std::string dpad;
};

class ClickSequenceTest : public OptionsDialogTest,
                          public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickSequenceTest, EachClickIsStoredAtOnce) {
    session.run("start");
    session.run("options open");
    for (const auto& label : GetParam().clicks) {
        session.run("options click \"" + label + "\"");
    }
    EXPECT_EQ(checkedLabels(), GetParam().checked);
    // The document is read while the dialog is still open, so whatever it holds was written by the
    // clicks and not by closing.
    EXPECT_EQ(phoneText(), defaultPhoneText(GetParam().inserted, GetParam().dpad));
}

INSTANTIATE_TEST_SUITE_P(
    BoxRules, ClickSequenceTest,
    ::testing::Values(
        ClickCase{"TextTurnsIconOff",
                  {"Text"},
                  {"Date", "Operator / Signal", "Text", "Use with D-PAD", "Settings Icon"},
                  "\t<KavriTodayText : 1>\r\n\t<KavriTodayIcon : 0>\r\n",
                  "1"},
        ClickCase{"IconOffTurnsTextOn",
                  {"Icon"},
                  {"Date", "Operator / Signal", "Text", "Use with D-PAD", "Settings Icon"},
                  "\t<KavriTodayIcon : 0>\r\n\t<KavriTodayText : 1>\r\n",
                  "1"},
        ClickCase{
            "OneLineTurnsIconOffAndLeavesText",
            {"One Line display"},
            {"Date", "Operator / Signal", "Use with D-PAD", "One Line display", "Settings Icon"},
            "\t<KavriOneLine : 1>\r\n\t<KavriTodayIcon : 0>\r\n",
            "1"},
        ClickCase{"TextOffWithOneLineChecksIcon",
                  {"Text", "One Line display", "Text"},
                  {"Date", "Operator / Signal", "Icon", "Use with D-PAD", "One Line display",
                   "Settings Icon"},
                  "\t<KavriTodayText : 0>\r\n\t<KavriTodayIcon : 1>\r\n\t<KavriOneLine : 1>\r\n",
                  "1"},
        ClickCase{"IconOnTurnsOneLineAndTextOff",
                  {"Text", "One Line display", "Icon"},
                  {"Date", "Operator / Signal", "Icon", "Use with D-PAD", "Settings Icon"},
                  "\t<KavriTodayText : 0>\r\n\t<KavriTodayIcon : 1>\r\n\t<KavriOneLine : 0>\r\n",
                  "1"},
        ClickCase{"DateSignalSettingsOff",
                  {"Date", "Operator / Signal", "Settings Icon"},
                  {"Icon", "Use with D-PAD"},
                  "\t<KavriTodayDate : 0>\r\n\t<KavriTodaySignal : 0>\r\n"
                  "\t<KavriTodaySettingsIcon : 0>\r\n",
                  "1"},
        ClickCase{"DateBackOn",
                  {"Date", "Date"},
                  {"Date", "Operator / Signal", "Icon", "Use with D-PAD", "Settings Icon"},
                  "\t<KavriTodayDate : 1>\r\n",
                  "1"},
        ClickCase{"DPadOffInPlace",
                  {"Use with D-PAD"},
                  {"Date", "Operator / Signal", "Icon", "Settings Icon"},
                  "",
                  "0"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(OptionsDialogTest, BoxChangesHappenBeforeTheSave) {
    session.run("start\noptions open");
    const size_t mark = session.mark();
    session.run(R"(options click "Icon")");
    // The click unchecks Icon, the dialog then checks Text, and a single write stores both keys.
    // One write per click matters: with two, the document could be left with neither choice set.
    EXPECT_EQ(eventsSince(mark),
              (std::vector<std::string>{"control Icon 0", "control Text 1", "file-write"}));
    const auto written = session.eventsSince(mark, "file-write");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["path"], sim::toUtf8(phonePath));
}

// The registry value follows the document here: the box changes, the document is saved, and then
// selectability becomes 0 for off or 2 for on.
TEST_F(OptionsDialogTest, DPadWritesSelectabilityAfterTheSave) {
    session.run("start\noptions open");
    size_t mark = session.mark();
    session.run(R"(options click "Use with D-PAD")");
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"control Use with D-PAD 0", "file-write",
                                                           "registry-set 0"}));
    EXPECT_EQ(storedSelectability(), 0u);
    mark = session.mark();
    session.run(R"(options click "Use with D-PAD")");
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"control Use with D-PAD 1", "file-write",
                                                           "registry-set 2"}));
    EXPECT_EQ(storedSelectability(), 2u);
}

TEST_F(OptionsDialogTest, EveryOpeningWritesSelectability) {
    session.run("start");
    session.run(
        R"(write "KavriModes\\KavriPhone.txt" "<Brimwick>\r\n\t<SwitchMode : -1>\r\n<\\Brimwick>")");
    const size_t mark = session.mark();
    session.run("options open\noptions ok\noptions open");
    // The document has no D-PAD entry, so both openings write 0. The second write shows that the
    // dialog does not compare with the value already stored.
    EXPECT_EQ(session.eventsSince(mark, "registry-set").size(), 2u);
    EXPECT_EQ(storedSelectability(), 0u);
}

TEST_F(OptionsDialogTest, WithoutTheItemsRegistryKeyNothingIsWritten) {
    session.run("start");
    // Without the deletion the checks below would say nothing, so a failure here ends the test.
    ASSERT_TRUE(session.phone().registryTree.deleteKey(sim::RegistryRoot::LocalMachine,
                                                       today::itemRegistryKey));
    const size_t mark = session.mark();
    session.run("options open\noptions click \"Use with D-PAD\"");
    // The dialog neither writes the value nor creates the missing key. The click is still saved in
    // the document, where D-PAD becomes 0.
    EXPECT_TRUE(session.eventsSince(mark, "registry-set").empty());
    EXPECT_FALSE(session.phone().registryTree.keyExists(sim::RegistryRoot::LocalMachine,
                                                        today::itemRegistryKey));
    EXPECT_EQ(phoneText(), defaultPhoneText("", "0"));
}

TEST_F(OptionsDialogTest, AnUnwritableDocumentLosesTheClickButTheBoxToggles) {
    // Before the first start the data folders do not exist.
    session.run("options open");
    const size_t mark = session.mark();
    session.run(R"(options click "Date")");
    EXPECT_EQ(checkedLabels(),
              (std::vector<std::string>{"Operator / Signal", "Icon", "Settings Icon"}));
    // A save that fails leaves no event and creates no file, while the box has already changed on
    // the screen.
    EXPECT_TRUE(session.eventsSince(mark, "file-write").empty());
    EXPECT_EQ(phoneText(), "(none)");
}

TEST_F(OptionsDialogTest, OneLineChoiceShowsAsTextAtTheNextOpening) {
    session.run("start\noptions open\noptions click \"One Line display\"\noptions ok");
    session.run("options open");
    EXPECT_EQ(checkedLabels(),
              (std::vector<std::string>{"Date", "Operator / Signal", "Text", "Use with D-PAD",
                                        "One Line display", "Settings Icon"}));
}

// -- The margin, the up-down control and the end of the dialog

TEST_F(OptionsDialogTest, UpDownStepsTheEditBoxWithin0To100) {
    session.run("options open");
    EXPECT_EQ(marginText(), "0");
    session.run("options down");
    EXPECT_EQ(marginText(), "0");
    session.run("options up\noptions up");
    EXPECT_EQ(marginText(), "2");
    session.run("options type \"99\"\noptions up");
    EXPECT_EQ(marginText(), "100");
    session.run("options up");
    EXPECT_EQ(marginText(), "100");
    session.run("options type \"57\"\noptions down");
    EXPECT_EQ(marginText(), "56");
}

struct MarginCase {
    const char* name;
    std::string typing; // scenario lines before Save And Quit
    // The text exactly as it stands in the document, which may differ from the number that the
    // item makes of it.
    std::string stored;
    int32_t itemMargin; // as the restarted item reads it
};

class SaveMarginTest : public OptionsDialogTest,
                       public ::testing::WithParamInterface<MarginCase> {};

TEST_P(SaveMarginTest, SaveAndQuitStoresTheTextAndEndsWith0) {
    // The typing belongs before the mark, so that the event list holds just what the button
    // causes.
    session.run("start\noptions open\n" + GetParam().typing);
    const size_t mark = session.mark();
    session.run(R"(options click "Save And Quit")");
    EXPECT_EQ(phoneText(),
              defaultPhoneText("\t<KavriTodayMarginRight : " + GetParam().stored + ">\r\n"));
    // The margin has to be in the document before the dialog ends, because the entry that follows
    // makes the item read its settings again.
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"file-write", "dialog-end 0", "entry"}));
    EXPECT_EQ(dialog(), WindowHandle::None);
    EXPECT_EQ(session.state().rightMargin, GetParam().itemMargin);
}

// The text is stored as typed, and the number is made on reading: "abc" gives 0, and an empty
// entry gives 12, the same as no entry at all. The range 0 to 100 binds the stepping alone, so "
// -250" passes with its blank. The box cuts the input after 49 characters, and that many digits
// end at 2147483647, the largest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Margins, SaveMarginTest,
    ::testing::Values(MarginCase{"Untouched", "", "0", 0},
                      MarginCase{"Stepped", "options up\noptions up", "2", 2},
                      MarginCase{"Typed", R"(options type "20")", "20", 20},
                      MarginCase{"Empty", R"(options type "")", "", 12},
                      MarginCase{"NotANumber", R"(options type "abc")", "abc", 0},
                      MarginCase{"OutOfRange", R"(options type " -250")", " -250", -250},
                      MarginCase{
                          "At most 49 characters taken",
                          R"(options type "1234567890123456789012345678901234567890123456789xyz")",
                          "1234567890123456789012345678901234567890123456789", 2147483647}),
    [](const auto& testCase) {
        // googletest accepts just letters, digits and underscores in a parameter name, so the
        // blanks in the last case have to go.
        std::string name = testCase.param.name;
        std::erase(name, ' ');
        return name;
    });

// OK (and the Enter key, which sends it) stores a margin typed or stepped since the opening as
// Save And Quit does, and ends with 1; an untouched margin leaves the document alone.
TEST_P(SaveMarginTest, OkStoresTheChangedTextAndEndsWith1) {
    session.run("start\noptions open\n" + GetParam().typing);
    const size_t mark = session.mark();
    session.run("options ok");
    // The typing is empty in the Untouched case alone. In the others the final text differs from
    // the "0" at the opening, so the flag tells whether OK has something to store.
    const bool changed = !GetParam().typing.empty();
    EXPECT_EQ(phoneText(),
              defaultPhoneText(changed ? "\t<KavriTodayMarginRight : " + GetParam().stored + ">\r\n"
                                       : ""));
    EXPECT_EQ(eventsSince(mark),
              changed ? (std::vector<std::string>{"file-write", "dialog-end 1", "entry"})
                      : (std::vector<std::string>{"dialog-end 1", "entry"}));
    // Without a margin entry in the document the item falls back to 12, although the box showed 0.
    EXPECT_EQ(session.state().rightMargin, changed ? GetParam().itemMargin : 12);
}

TEST_F(OptionsDialogTest, OkWithAnUntouchedMarginStoresNothing) {
    // The text goes to 40 and back to the 0 of the opening. The comparison is with the opening
    // text, so having typed at all does not count as a change.
    session.run("start\noptions open\noptions type \"40\"\noptions type \"0\"");
    const size_t mark = session.mark();
    session.run("options ok");
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"dialog-end 1", "entry"}));
    EXPECT_EQ(phoneText(), defaultPhoneText());
    EXPECT_EQ(session.state().rightMargin, 12);
}

TEST_F(OptionsDialogTest, ClosingWithoutAStartedItemStartsNothing) {
    session.run("options open");
    const size_t mark = session.mark();
    session.run("options ok");
    // There is no "entry" event after the end of the dialog: closing refreshes an item that runs
    // but does not start one.
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{"dialog-end 1"}));
    EXPECT_FALSE(session.host().started());
}

// -- Colours

TEST_F(OptionsDialogTest, ColourMessagesAnswerTheTwoColoursAndOneBrush) {
    session.run("options open");
    sim::ScreenDrawing& drawing = session.phone().screenDrawing;
    const WindowHandle label = control(u"Right Margin").handle;
    // Counted after the opening, so that the last check catches a brush made while the messages
    // are answered.
    const size_t brushesOpen = drawing.liveBrushes();
    std::set<intptr_t> brushes;
    for (const uint32_t message :
         {msg::CtlColorButton, msg::CtlColorDialog, msg::CtlColorStatic, msg::CtlColorButton}) {
        const DeviceContext dc = drawing.beginPaint(label);
        // As in Windows, the device context and the control's handle travel as the two parameters,
        // and the answer is the brush for the background. The colours themselves are set on the
        // context.
        const intptr_t brush =
            windows().sendMessage(dialog(), message, handleValue(dc), handleValue(label));
        EXPECT_EQ(drawing.backgroundColour(dc), pageColour) << message;
        EXPECT_EQ(drawing.textColour(dc), labelColour) << message;
        EXPECT_EQ(drawing.brushColour(static_cast<BrushHandle>(brush)), pageColour) << message;
        drawing.endPaint(label, dc);
        brushes.insert(brush);
    }
    EXPECT_EQ(brushes.size(), 1u);
    EXPECT_EQ(drawing.liveBrushes(), brushesOpen);
}

TEST_F(OptionsDialogTest, TheEditBoxColourAndOtherMessagesAreLeftAlone) {
    constexpr uint32_t ctlColorEdit = 0x0133;
    constexpr uint32_t mouseMove = 0x0200;
    session.run("options open");
    sim::ScreenDrawing& drawing = session.phone().screenDrawing;
    const WindowHandle edit = ofClass(u"Edit").handle;
    const DeviceContext dc = drawing.beginPaint(edit);
    const Colour text = drawing.textColour(dc);
    // An answer of 0 means that the dialog leaves the message to the default handling, so the
    // context must keep the text colour it had before.
    EXPECT_EQ(windows().sendMessage(dialog(), ctlColorEdit, handleValue(dc), handleValue(edit)), 0);
    EXPECT_EQ(drawing.textColour(dc), text);
    drawing.endPaint(edit, dc);
    EXPECT_EQ(windows().sendMessage(dialog(), mouseMove, 0, 0), 0);
    // Paint is answered as handled. The test has already closed its own context, so the count
    // below covers what the handler opened.
    EXPECT_EQ(windows().sendMessage(dialog(), msg::Paint, 0, 0), 1);
    EXPECT_EQ(drawing.openContexts(), 0u);
}

// -- The road from a click to the repainted item

bool paintsText(const std::vector<nlohmann::json>& paints, const std::string& text) {
    // One matching text operation in one of the paints is enough, wherever it stands among the
    // others.
    for (const auto& paint : paints) {
        for (const auto& op : paint["ops"]) {
            if (op["op"] == "text" && op["text"] == text) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(OptionsDialogTest, TheTextChoiceShowsWhenTheDialogCloses) {
    session.run("start");
    // The text must be absent before the choice is made, or finding it later would prove nothing.
    ASSERT_FALSE(paintsText(session.events("paint"), "Mode : Normal"));
    session.run("options open\noptions click \"Text\"");
    // Marked after the click and before OK, so the paints counted are those that follow the
    // closing of the dialog.
    size_t mark = session.mark();
    session.run("options ok");
    EXPECT_EQ(session.state().textMode, 1);
    EXPECT_TRUE(paintsText(session.eventsSince(mark, "paint"), "Mode : Normal"));

    // The way back: checking Icon turns Text off, and the item returns to textMode 0 after the
    // dialog closes.
    session.run("options open\noptions click \"Icon\"");
    mark = session.mark();
    session.run("options ok");
    EXPECT_EQ(session.state().textMode, 0);
    EXPECT_FALSE(paintsText(session.eventsSince(mark, "paint"), "Mode : Normal"));
}

// Settings that the item could read only in part: a click changes nothing in them.
TEST_F(OptionsDialogTest, AClickLeavesASettingsFileReadInPartByteForByte) {
    // The bytes FF FE mark UTF-16 with the low byte first. The default text is plain ASCII, so a
    // zero byte after each character is the whole conversion.
    std::string utf16 = "\xFF\xFE";
    for (const char c : defaultPhoneText()) {
        // The braces make a string of two characters. With parentheses the character would be
        // taken as a count.
        utf16 += std::string{c, '\0'};
    }
    std::string padding;
    // The padding puts the SwitchMode line beyond 100000 bytes. A save made from a part of the
    // text would lose that end or put new keys in the wrong place.
    while (padding.size() < 100000) {
        padding += "\t<Note : hand-edited line>\r\n";
    }
    const std::string handEdited =
        "<Brimwick>\r\n\t<DefaultMode : 3>\r\n" + padding + "\t<SwitchMode : -1>\r\n<\\Brimwick>";
    const auto phoneFile = session.moduleHostFolder() / "KavriModes" / "KavriPhone.txt";
    for (const auto& bytes : {handEdited, utf16}) {
        std::filesystem::create_directories(phoneFile.parent_path());
        test::writeHostFile(phoneFile, bytes);
        // The file was written on the host, past the phone's own file service, which has to be
        // told to look again.
        session.phone().deviceFiles.noticeHostChanges();
        session.run(
            "start\noptions open\noptions click \"Date\"\noptions click \"One Line display\"\n"
            "options ok\nstop");
        // The message names the size, since the content itself is too long to print.
        EXPECT_EQ(test::readHostFile(phoneFile), bytes) << bytes.size() << " bytes";
    }
}

// -- The dialog's own state, in a load of the library that the test keeps

// The phone's shell, with each full-screen call written down and the dialog set-up refusable.
class RecordingShell : public ShellService {
  public:
    RecordingShell(ShellService& shell, sim::WindowManager& windows)
        : shell_(shell), windows_(windows) {}

    int32_t recognizeGesture(const GestureQuery& query) override {
        return shell_.recognizeGesture(query);
    }
    std::optional<int32_t> callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                         uint32_t* requiredSize) override {
        return shell_.callUiMetrics(metric, buffer, requiredSize);
    }
    bool initDialog(WindowHandle dialog, uint32_t mask, uint32_t flags) override {
        calls.push_back("initDialog " + std::to_string(mask) + " " + std::to_string(flags));
        // The call is recorded even when it is refused. A refusal does not reach the real shell,
        // because the condition stops at its first half.
        return !refuseInitDialog && shell_.initDialog(dialog, mask, flags);
    }
    bool fullScreen(WindowHandle window, uint32_t flags) override {
        // The top edge is taken before the call is passed on, so the record shows where the page
        // stood when the dialog asked for full screen.
        calls.push_back("fullScreen " + std::to_string(flags) + " top " +
                        std::to_string(windows_.windowRect(window).top));
        return shell_.fullScreen(window, flags);
    }
    bool initCommonControls(uint32_t size, uint32_t classes) override {
        // The number of controls made so far goes into the record, which fixes the place of this
        // call within the building of the page.
        calls.push_back(
            "initCommonControls " + std::to_string(size) + " " + std::to_string(classes) +
            " after " +
            std::to_string(windows_.children(windows_.findByTitle(u"KavriSettings")).size()));
        return shell_.initCommonControls(size, classes);
    }

    std::vector<std::string> calls;
    bool refuseInitDialog = false;

  private:
    ShellService& shell_;
    sim::WindowManager& windows_;
};

// The simulated phone with the recording shell in place of its own.
class RecordedPhone : public Platform {
  public:
    RecordedPhone(sim::SimPhone& phone, ShellService& shell) : phone_(phone), shell_(shell) {}

    WindowService& windows() override { return phone_.windows(); }
    DrawingService& drawing() override { return phone_.drawing(); }
    ImageService& images() override { return phone_.images(); }
    FileService& files() override { return phone_.files(); }
    RegistryService& registry() override { return phone_.registry(); }
    ProcessService& processes() override { return phone_.processes(); }
    LocaleService& locale() override { return phone_.locale(); }
    TelephonyService& telephony() override { return phone_.telephony(); }
    ShellService& shell() override { return shell_; }

  private:
    sim::SimPhone& phone_;
    ShellService& shell_;
};

class OwnLoadTest : public OptionsDialogTest {
  protected:
    // Plays the host's part by hand: installs and attaches the module, creates the page window and
    // sends InitDialog. The attach has to come before the state is touched and before the dialog
    // procedure is called.
    void openOwn() {
        sim::SimPhone& phone = session.phone();
        phone.installLibrary(today::defaultModulePath);
        library.dllMain(phone.deviceProcesses.loadModule(today::defaultModulePath),
                        today::ReasonAttach);
        // A margin that no default gives. If it is still 33 after the opening, the dialog left it
        // alone, which a 0 or 12 could not show.
        library.state().rightMargin = 33;
        // The page starts at top 26 with a height of 146, so its bottom edge is 172. That is the
        // height the refused set-up ends with.
        page = windows().createSystemWindow(
            WindowCreation{0, u"Dialog", u"KavriSettings", 0x80C80048, 0, 26, 159, 146},
            [this](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
                return library.optionsDialogProcedure(w, m, wp, lp);
            });
        // Marked as a dialog before InitDialog goes out, since a refused set-up ends the dialog
        // within that message.
        windows().find(page)->isDialog = true;
        windows().sendMessage(page, msg::InitDialog, 0, 0);
    }

    // The order of these members matters: each holds a reference to the one before it, and the
    // shell refers to the session's phone. They are built in this order and destroyed in reverse,
    // while the session in the base class outlives them.
    RecordingShell shell{session.phone().deviceShell, session.phone().windowManager};
    RecordedPhone platform{session.phone(), shell};
    ItemLibrary library{platform};
    WindowHandle page = WindowHandle::None;
};

TEST_F(OwnLoadTest, FullScreenSetUpInOrder) {
    openOwn();
    // Full screen is asked for with the page already at the top, not at 26. The common controls
    // are set up after twelve controls, just before the row with the margin, which needs the
    // up-down class.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"initDialog 1 16", "fullScreen 10 top 0",
                                                     "initCommonControls 8 16 after 12"}));
    EXPECT_FALSE(windows().find(page)->dialogResult.has_value());
}

TEST_F(OwnLoadTest, ARefusedSetUpEndsWith0AfterTheWholeInitialisation) {
    shell.refuseInitDialog = true;
    openOwn();
    // The refusal is kept as the dialog's result 0 but does not cut the initialisation short, so
    // all the controls are still made.
    EXPECT_EQ(windows().find(page)->dialogResult, 0);
    EXPECT_EQ(controls().size(), 17u);
    // Left where the Today screen put it, the page still rises by 26; the move takes the old
    // right and bottom edges as its width and height.
    EXPECT_EQ(windows().find(page)->rect, (Rect{0, 0, 159, 172}));
}

// The controls share one id and take their titles from a language document, so neither can serve
// to recognise them later. A handle in the wrong role would make a click change another setting.
TEST_F(OwnLoadTest, ControlsAreKeptByTheirRole) {
    openOwn();
    const OptionsControls& kept = library.optionsDialog().controls();
    EXPECT_EQ(kept.dateCheckBox, control(u"Date").handle);
    EXPECT_EQ(kept.signalCheckBox, control(u"Operator / Signal").handle);
    EXPECT_EQ(kept.iconCheckBox, control(u"Icon").handle);
    EXPECT_EQ(kept.textCheckBox, control(u"Text").handle);
    EXPECT_EQ(kept.dpadCheckBox, control(u"Use with D-PAD").handle);
    EXPECT_EQ(kept.oneLineCheckBox, control(u"One Line display").handle);
    EXPECT_EQ(kept.settingsIconCheckBox, control(u"Settings Icon").handle);
    EXPECT_EQ(kept.marginLabel, control(u"Right Margin").handle);
    EXPECT_EQ(kept.marginEdit, ofClass(u"Edit").handle);
    EXPECT_EQ(kept.marginUpDown, ofClass(u"msctls_updown32").handle);
    EXPECT_EQ(kept.saveButton, control(u"Save And Quit").handle);
    EXPECT_EQ(library.state().dpiX, 96);
}

struct StoredMarginCase {
    std::string stored; // the document's margin entry, or none
    int32_t rightMargin;
};

class StoredMarginTest : public OwnLoadTest,
                         public ::testing::WithParamInterface<StoredMarginCase> {};

TEST_P(StoredMarginTest, OpeningSetsTheRightMarginFromAStoredOne) {
    // The start writes the data folders and files that the next line needs. The library under test
    // reads the same device files through the wrapped phone.
    session.run("start");
    session.run("write \"KavriModes\\\\KavriPhone.txt\" \"<Brimwick>\\r\\n" + GetParam().stored +
                "\\t<SwitchMode : -1>\\r\\n<\\\\Brimwick>\"");
    openOwn();
    EXPECT_EQ(library.state().rightMargin, GetParam().rightMargin);
}

// No entry and an empty entry both leave the 33 that openOwn set. Otherwise the number is read
// from the front: "20px" gives 20, a leading blank before -7 is skipped, and "abc" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Margins, StoredMarginTest,
    ::testing::Values(StoredMarginCase{"", 33},
                      StoredMarginCase{"\\t<KavriTodayMarginRight : >", 33},
                      StoredMarginCase{"\\t<KavriTodayMarginRight : 20>", 20},
                      StoredMarginCase{"\\t<KavriTodayMarginRight : 20px>", 20},
                      StoredMarginCase{"\\t<KavriTodayMarginRight :  -7>", -7},
                      StoredMarginCase{"\\t<KavriTodayMarginRight : abc>", 0}));

} // namespace
} // namespace kavri
