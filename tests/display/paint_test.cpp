// The paint of the whole item: what each layout draws, where, in which weight and colour, and
// that a paint leaves nothing behind.
#include "display/display_test_support.h"
#include "display/paint.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::largeScreen;
using display_test::modeDocuments;
using display_test::phoneSettings;
using display_test::SimSession;
using display_test::smallScreen;
using display_test::writeDocument;

// One operation as a short line: texts with their left, top, weight, size and colour, fills with
// their rectangle and colour, pictures with their place and copy size.
std::string describe(const nlohmann::json& op) {
    // The JSON numbers are turned into int first, so the expected lines can hold plain decimals.
    const auto number = [](const nlohmann::json& value) {
        return std::to_string(value.get<int>());
    };
    // Only the left and top of a text are printed. Its right and bottom are checked in the Texts
    // test, so a change of those two does not show in the layout tables. A centred text gets a
    // suffix, and another format is not mentioned.
    if (op["op"] == "text") {
        return op["text"].get<std::string>() + " @" + number(op["rect"][0]) + "," +
               number(op["rect"][1]) + " w" + number(op["weight"]) + " s" + number(op["size"]) +
               " " + op["color"].get<std::string>() + (op["format"] == "center" ? " center" : "");
    }
    if (op["op"] == "fill") {
        return "fill " + op["rect"].dump() + " " + op["color"].get<std::string>();
    }
    if (op["op"] == "image") {
        // The size is the one of the copy, which at 192 dpi is twice the picture's own: a picture
        // of 32 shows as 64x64.
        return op["source"].get<std::string>() + " @" + number(op["x"]) + "," + number(op["y"]) +
               " " + number(op["w"]) + "x" + number(op["h"]);
    }
    // An operation of another kind is reduced to its name. It still takes up a line, so an
    // unexpected one makes the comparison with the table fail.
    return op["op"].get<std::string>();
}

// Every operation of a paint but the watermark of the erased background.
std::vector<std::string> described(const nlohmann::json& ops) {
    std::vector<std::string> lines;
    for (const auto& op : ops) {
        // The remaining operations keep their order, so the tables also fix what is drawn over
        // what.
        if (op["op"] != "watermark") {
            lines.push_back(describe(op));
        }
    }
    return lines;
}

// Saturday 2026-12-05 18:09: short date "12/5/2026" (9 characters), long date "Saturday,
// December 5, 2026" (26), time "6:09 PM" (7).
const std::string fixedClock = "clock 2026-12-05 18:09\n";
// The operator Net at 73 x 655 shows 73 per cent.
const std::string radio = "operator \"Net\" 47815\n";

struct LayoutCase {
    const char* name;
    sim::ScreenConfig screen;
    std::string setup; // scenario lines before the start
    // Runs a select line after the start, so the item is already up when the highlight comes.
    bool selected;
    // The complete list in drawing order: one operation too many fails as surely as a missing one.
    std::vector<std::string> ops;
};

// The three tables below, for the one-line, text and icon layouts, share this fixture and its
// single test body.
class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, DrawTheirTextsAndPictures) {
    const LayoutCase& c = GetParam();
    SimSession session(c.screen);
    // The clock is set even for setups that leave it out, since the date and time texts depend on
    // it. Everything stands before the start line, so the first paint already sees the documents,
    // the radio and the clock.
    session.run(fixedClock + c.setup + "start");
    if (c.selected) {
        session.run("select");
    }
    // Shows that the select line took effect. Otherwise a wrong colour further down could come
    // from the paint or from a lost selection.
    EXPECT_EQ(session.state().selected, c.selected ? 1 : 0);
    EXPECT_EQ(described(display_test::repaint(session)), c.ops);
}

// Adds five mode documents, the operator Net at 73 per cent and the fixed clock to the given
// entries. The result ends in a line break, so further lines can be appended directly. Cases that
// need another operator or another number of modes build their setup from phoneSettings instead.
std::string settings(std::initializer_list<std::string_view> entries) {
    return phoneSettings(entries) + modeDocuments(5) + radio + fixedClock;
}

// The highlight comes first, then mode name, signal, date, time and the settings picture. With the
// date shown the signal is the bare percentage and gives way to the date, from 90 to 88. With the
// date hidden the time goes too, and the signal stays at 90 with the operator and two blanks
// before it; without an operator those blanks remain, as in "  0%". The corner highlight is 20 x
// 24 although the item is 20 high. At 192 dpi the full highlight is 480 x 2 = 960 wide.
INSTANTIATE_TEST_SUITE_P(
    OneLine, Layouts,
    ::testing::Values(
        // Signal at 240 / 2 - 30, moved left to end one column before the date, which stands at
        // 240 - (6 x 8 + 6 x 10 + 12 + 5); time at 240 - (48 + 12).
        LayoutCase{"Everything",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriOneLine : 1"}),
                   false,
                   {"Normal @28,2 w400 s12 #000000", "73% @88,2 w400 s12 #000000",
                    "12/5/2026 @115,2 w400 s12 #000000", "6:09 PM @180,2 w400 s12 #000000",
                    "res:145 @2,2 16x16"}},
        LayoutCase{"SelectedWithSettingsIcon",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriOneLine : 1"}),
                   true,
                   // Only the corner is highlighted; no text stands on it.
                   {"fill [0,0,20,24] #316ac5", "Normal @28,2 w400 s12 #000000",
                    "73% @88,2 w400 s12 #000000", "12/5/2026 @115,2 w400 s12 #000000",
                    "6:09 PM @180,2 w400 s12 #000000", "res:145 @2,2 16x16"}},
        LayoutCase{"SelectedWithoutSettingsIcon",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodaySettingsIcon : 0"}),
                   true,
                   {"fill [0,0,240,20] #316ac5", "Normal @2,2 w400 s12 #ffffff",
                    "73% @88,2 w400 s12 #ffffff", "12/5/2026 @115,2 w400 s12 #ffffff",
                    "6:09 PM @180,2 w400 s12 #ffffff"}},
        LayoutCase{"WithoutDate",
                   smallScreen,
                   phoneSettings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodayDate : 0"}) +
                       modeDocuments(5) + "operator \"Net\" 65535\n",
                   false,
                   {"Normal @28,2 w400 s12 #000000", "Net  100% @90,2 w400 s12 #000000",
                    "res:145 @2,2 16x16"}},
        LayoutCase{
            "WithoutDateOrOperator",
            smallScreen,
            phoneSettings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodayDate : 0"}) +
                modeDocuments(5) + "operator none\n",
            false,
            {"Normal @28,2 w400 s12 #000000", "  0% @90,2 w400 s12 #000000", "res:145 @2,2 16x16"}},
        LayoutCase{"WithoutSignal",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodaySignal : 0"}),
                   false,
                   {"Normal @28,2 w400 s12 #000000", "12/5/2026 @115,2 w400 s12 #000000",
                    "6:09 PM @180,2 w400 s12 #000000", "res:145 @2,2 16x16"}},
        // s 2: signal at 240 - 60; date at 480 - 125 x 2; time at 480 - 60 x 2; the settings
        // picture (32) centred in a box of 40 and copied at 64.
        LayoutCase{"At192",
                   largeScreen,
                   settings({"DefaultMode : 3", "KavriOneLine : 1"}),
                   false,
                   {"Normal @56,4 w400 s24 #000000", "73% @179,4 w400 s24 #000000",
                    "12/5/2026 @230,4 w400 s24 #000000", "6:09 PM @360,4 w400 s24 #000000",
                    "res:146 @4,4 64x64"}},
        LayoutCase{"SelectedWithoutSettingsIconAt192",
                   largeScreen,
                   settings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodaySettingsIcon : 0",
                             "KavriTodayDate : 0", "KavriTodaySignal : 0"}),
                   true,
                   {"fill [0,0,960,40] #316ac5", "Normal @4,4 w400 s24 #ffffff"}}),
    display_test::CaseName());

// The date is the only bold text. The right-hand texts end at the margin, and the mode text comes
// below at 3, 19 or 35 depending on the lines above it. For a current mode without a document the
// name is empty: the text is then "Mode : " with its closing blank, and the second blank in the
// expected line is the one describe puts before the @. The settings picture stands at 2,2 in a box
// of 20, as (20 - 16) / 2 = 2.
INSTANTIATE_TEST_SUITE_P(
    Text, Layouts,
    ::testing::Values(
        LayoutCase{"Nothing",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriTodayIcon : 0", "KavriTodayDate : 0",
                             "KavriTodaySignal : 0"}),
                   false,
                   {"Mode : Normal @28,3 w400 s12 #000000", "res:145 @2,2 16x16"}},
        // 6 x 27 + 6 x 8 + 12 + 28 = 250 >= 240: the short date.
        LayoutCase{"DateOnly",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriTodayIcon : 0", "KavriTodaySignal : 0"}),
                   false,
                   {"12/5/2026 @28,2 w700 s12 #000000", "6:09 PM @180,2 w400 s12 #000000",
                    "Mode : Normal @28,19 w400 s12 #000000", "res:145 @2,2 16x16"}},
        // "Signal : 73%" is 12 characters: 240 - (72 + 12).
        LayoutCase{"SignalOnly",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriTodayIcon : 0", "KavriTodayDate : 0"}),
                   false,
                   {"Net @28,2 w400 s12 #000000", "Signal : 73% @156,2 w400 s12 #000000",
                    "Mode : Normal @28,19 w400 s12 #000000", "res:145 @2,2 16x16"}},
        LayoutCase{"Both",
                   smallScreen,
                   settings({"DefaultMode : 3", "KavriTodayIcon : 0"}),
                   false,
                   {"12/5/2026 @28,2 w700 s12 #000000", "6:09 PM @180,2 w400 s12 #000000",
                    "Net @28,18 w400 s12 #000000", "Signal : 73% @156,18 w400 s12 #000000",
                    "Mode : Normal @28,35 w400 s12 #000000", "res:145 @2,2 16x16"}},
        // x0 is 2: 6 x 27 + 48 + 12 + 2 = 224 < 240 would keep the long date, but measured in
        // bold it reaches the time at 180, so the short date stands. The fill is W x s wide and
        // the item height x s high.
        LayoutCase{
            "SelectedWithoutSettingsIcon",
            smallScreen,
            settings({"DefaultMode : 3", "KavriTodayIcon : 0", "KavriTodaySettingsIcon : 0"}),
            true,
            {"fill [0,0,240,52] #316ac5", "12/5/2026 @2,2 w700 s12 #ffffff",
             "6:09 PM @180,2 w400 s12 #ffffff", "Net @2,18 w400 s12 #ffffff",
             "Signal : 73% @156,18 w400 s12 #ffffff", "Mode : Normal @2,35 w400 s12 #ffffff"}},
        LayoutCase{"CurrentModeWithoutDocument",
                   smallScreen,
                   settings({"DefaultMode : 8", "KavriTodayIcon : 0", "KavriTodayDate : 0",
                             "KavriTodaySignal : 0"}),
                   false,
                   {"Mode :  @28,3 w400 s12 #000000", "res:145 @2,2 16x16"}},
        // (6 x 27 + 48 + 12) x 2 + 56 = 500 >= 480: the short date; right texts at 480 - (n x 6
        // + 12) x 2.
        LayoutCase{"BothAt192",
                   largeScreen,
                   settings({"DefaultMode : 3", "KavriTodayIcon : 0"}),
                   false,
                   {"12/5/2026 @56,4 w700 s24 #000000", "6:09 PM @360,4 w400 s24 #000000",
                    "Net @56,36 w400 s24 #000000", "Signal : 73% @312,36 w400 s24 #000000",
                    "Mode : Normal @56,70 w400 s24 #000000", "res:146 @4,4 64x64"}}),
    display_test::CaseName());

// Texts come first, then the mode icons, and the settings picture last. The normal pictures are
// 117 to 121 at 96 dpi and 124 to 128 at 192, and the current mode takes the number 14 higher:
// mode 3 is 119 + 14 = 133, or 126 + 14 = 140. In a cell of 45 an icon is moved in by (45 - 32) /
// 2 = 6, without the fraction. The settings picture's top comes from the icon height alone, so it
// stays at 7 with or without text lines above.
INSTANTIATE_TEST_SUITE_P(
    Icons, Layouts,
    ::testing::Values(
        // Cells of 40 from 24, icons of 32 centred; the settings picture at (32 - 16) / 2 - 1.
        LayoutCase{"Both",
                   smallScreen,
                   settings({"DefaultMode : 3"}),
                   false,
                   {"12/5/2026 @28,2 w700 s12 #000000", "6:09 PM @180,2 w400 s12 #000000",
                    "Net @28,18 w400 s12 #000000", "Signal : 73% @156,18 w400 s12 #000000",
                    "res:117 @28,36 32x32", "res:118 @68,36 32x32", "res:133 @108,36 32x32",
                    "res:120 @148,36 32x32", "res:121 @188,36 32x32", "res:145 @2,7 16x16"}},
        LayoutCase{"Nothing",
                   smallScreen,
                   settings({"DefaultMode : 1", "KavriTodayDate : 0", "KavriTodaySignal : 0"}),
                   false,
                   {"res:131 @28,0 32x32", "res:118 @68,0 32x32", "res:119 @108,0 32x32",
                    "res:120 @148,0 32x32", "res:121 @188,0 32x32", "res:145 @2,7 16x16"}},
        LayoutCase{"SelectedWithSettingsIcon",
                   smallScreen,
                   settings({"DefaultMode : 5", "KavriTodayDate : 0"}),
                   true,
                   {"fill [0,0,20,24] #316ac5", "Net @28,2 w400 s12 #000000",
                    "Signal : 73% @156,2 w400 s12 #000000", "res:117 @28,19 32x32",
                    "res:118 @68,19 32x32", "res:119 @108,19 32x32", "res:120 @148,19 32x32",
                    "res:135 @188,19 32x32", "res:145 @2,7 16x16"}},
        // Cells of 45 from 0: icons at 6 + 45 k.
        LayoutCase{"SelectedWithoutSettingsIcon",
                   smallScreen,
                   settings({"DefaultMode : 2", "KavriTodayDate : 0", "KavriTodaySignal : 0",
                             "KavriTodaySettingsIcon : 0"}),
                   true,
                   {"fill [0,0,240,32] #316ac5", "res:117 @6,0 32x32", "res:132 @51,0 32x32",
                    "res:119 @96,0 32x32", "res:120 @141,0 32x32", "res:121 @186,0 32x32"}},
        // "No signal" is 9 characters: 240 - (54 + 12).
        LayoutCase{"NoOperator",
                   smallScreen,
                   phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0"}) + modeDocuments(5) +
                       "operator none\n",
                   false,
                   {"No Operator @28,2 w400 s12 #000000", "No signal @174,2 w400 s12 #000000",
                    "res:117 @28,19 32x32", "res:118 @68,19 32x32", "res:133 @108,19 32x32",
                    "res:120 @148,19 32x32", "res:121 @188,19 32x32", "res:145 @2,7 16x16"}},
        LayoutCase{"LevelBelowOnePercentCountsAsNoOperator",
                   smallScreen,
                   phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0"}) + modeDocuments(5) +
                       "operator \"Net\" 600\n",
                   false,
                   {"No Operator @28,2 w400 s12 #000000", "No signal @174,2 w400 s12 #000000",
                    "res:117 @28,19 32x32", "res:118 @68,19 32x32", "res:133 @108,19 32x32",
                    "res:120 @148,19 32x32", "res:121 @188,19 32x32", "res:145 @2,7 16x16"}},
        // Cells of 29 are narrower than the icons of 32; the text is centred in the mode area.
        LayoutCase{"SevenModes",
                   smallScreen,
                   phoneSettings({"DefaultMode : 3"}) + modeDocuments(7) + radio,
                   false,
                   {"12/5/2026 @28,2 w700 s12 #000000", "6:09 PM @180,2 w400 s12 #000000",
                    "Net @28,18 w400 s12 #000000", "Signal : 73% @156,18 w400 s12 #000000",
                    "Use smaller icons or less modes @0,36 w400 s12 #000000 center",
                    "res:145 @2,7 16x16"}},
        LayoutCase{
            "NoModeDocument",
            smallScreen,
            phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0", "KavriTodaySignal : 0"}),
            false,
            {"Use smaller icons or less modes @0,0 w400 s12 #000000 center", "res:145 @2,7 16x16"}},
        // Cells of (480 - 72) / 5 = 81 from 48; icons of 64 at 48 + 81 k + 8, copied at 128;
        // the settings picture at (64 - 32) / 2 - 1.
        LayoutCase{"BothAt192",
                   largeScreen,
                   settings({"DefaultMode : 3"}),
                   false,
                   {"12/5/2026 @56,4 w700 s24 #000000", "6:09 PM @360,4 w400 s24 #000000",
                    "Net @56,36 w400 s24 #000000", "Signal : 73% @312,36 w400 s24 #000000",
                    "res:124 @56,72 128x128", "res:125 @137,72 128x128", "res:140 @218,72 128x128",
                    "res:127 @299,72 128x128", "res:128 @380,72 128x128", "res:146 @4,15 64x64"}}),
    display_test::CaseName());

// Each text runs from its corner to the item's bottom, and to its right-hand neighbour less one
// blank column, or to the item's right edge.
TEST(Texts, FillTheRestOfTheItemFromTheirCornerUpToTheirNeighbour) {
    SimSession session;
    session.run(settings({"DefaultMode : 3"}) + "start");
    // The list follows the drawing order, which is what lets the table below name its entries by
    // position.
    const auto texts = display_test::opsOfKind(display_test::repaint(session), "text");
    // Has to be an ASSERT, because the loop below reads one entry of rights for each text found.
    ASSERT_EQ(texts.size(), 4u);
    // The time starts at 180, so the date ends at 179. The signal starts at 156, so the operator
    // ends at 155. The time and the signal have no neighbour and run to the screen edge at 240.
    const int32_t rights[] = {179, 240, 155, 240}; // date, time, operator, signal
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i]["rect"][2], rights[i]) << texts[i].dump();
        // The bottom is that of the whole item, 32 + 38 = 70, and not that of the text's own line.
        EXPECT_EQ(texts[i]["rect"][3], 70) << texts[i].dump();
        EXPECT_EQ(texts[i]["format"], "left") << texts[i].dump();
    }
}

TEST(Colours, ComeFromTheTodayScreen) {
    SimSession session;
    session.run(settings({"DefaultMode : 3", "KavriTodayDate : 0"}) +
                "colors \"#112233\" \"#445566\" \"#778899\"\nstart");
    auto ops = display_test::repaint(session);
    // An item that is not selected gets no fill, and its texts take the first of the three
    // colours.
    EXPECT_TRUE(display_test::opsOfKind(ops, "fill").empty());
    for (const auto& text : display_test::opsOfKind(ops, "text")) {
        EXPECT_EQ(text["color"], "#112233") << text.dump();
    }
    // Selected with the settings icon: only its corner is highlighted and no text stands on it.
    session.run("select");
    // Reads the paint that the select line itself caused. No repaint is asked for, so this also
    // shows that selecting draws the item again.
    ops = display_test::lastPaintOps(session);
    auto fills = display_test::opsOfKind(ops, "fill");
    // The entry is read by index below, so an empty list has to stop the test here.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]["color"], "#445566");
    EXPECT_EQ(fills[0]["rect"], nlohmann::json::parse("[0,0,20,24]"));
    auto texts = display_test::opsOfKind(ops, "text");
    // Operator and signal. The date is hidden, which takes the time with it, and the icon layout
    // has no mode text.
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& text : texts) {
        EXPECT_EQ(text["color"], "#112233") << text.dump();
    }
    // Without it the whole item is highlighted, and so are the texts.
    session.run(
        "deselect\n" +
        phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0", "KavriTodaySettingsIcon : 0"}) +
        "stop\nstart\nselect");
    // The item was stopped and started in between, because the settings icon entry is read at the
    // start. The select line comes after that start, so the highlight belongs to the new layout.
    ops = display_test::lastPaintOps(session);
    fills = display_test::opsOfKind(ops, "fill");
    ASSERT_EQ(fills.size(), 1u);
    // The width alone tells the two highlights apart, 240 for the whole item against 20 for the
    // corner.
    EXPECT_EQ(fills[0]["rect"][2], 240);
    texts = display_test::opsOfKind(ops, "text");
    ASSERT_EQ(texts.size(), 2u);
    for (const auto& text : texts) {
        // Texts on the highlight take the third colour. Left in the first one they would stand on
        // a fill they were not meant for.
        EXPECT_EQ(text["color"], "#778899") << text.dump();
    }
}

TEST(Fonts, FollowTheShellsFontMetricWhenItHasOne) {
    SimSession session;
    session.run(settings({"DefaultMode : 3", "KavriTodayIcon : 0"}) + "start");
    // Set after the start, so the new size shows only if the paint asks for the metric again and
    // does not use a font size kept from the start.
    session.phone().deviceShell.uiFontPixels = 15;
    const auto texts = display_test::opsOfKind(display_test::repaint(session), "text");
    // Date, time, operator, signal and mode. The text layout with both lines has the most texts,
    // so the bold and the normal font are both covered.
    ASSERT_EQ(texts.size(), 5u);
    for (const auto& text : texts) {
        // Without the shell's answer the size would be 12, as in the layout tables.
        EXPECT_EQ(text["size"], 15) << text.dump();
    }
}

// --- The date line

struct DateCase {
    const char* name;
    sim::ScreenConfig screen;
    // Date and time as the clock line takes them. The date decides the length of the long form,
    // and the hour decides whether the time has 7 or 8 characters.
    const char* clock;
    // A complete entry for the phone document. It moves the left edge of the date, x0: 28 with the
    // icon and 2 without, times the scale.
    const char* settingsIcon;
    // The text expected on the date line, in its long or short form.
    const char* date;
};

class DateLine : public ::testing::TestWithParam<DateCase> {};

// Two checks must both pass before the long date stands: an estimate from the character counts and
// a measurement in the bold font. Neither replaces the other. On March 4 the estimate of 238 is
// below 240, and only the measurement finds the overlap. On the screen 428 wide the measured date
// would fit, but the estimate of 428 reaches the width exactly, and equality already counts as too
// long.
TEST_P(DateLine, FallsBackToTheShortDateWhenTheLongOneWouldReachTheEdge) {
    const DateCase& c = GetParam();
    SimSession session(c.screen);
    // The text layout with the signal hidden leaves date, time and mode, and the date is drawn
    // first.
    session.run(phoneSettings({"DefaultMode : 3", "KavriTodayIcon : 0", "KavriTodaySignal : 0",
                               c.settingsIcon}) +
                modeDocuments(5) + "clock " + c.clock + "\nstart");
    const auto texts = display_test::textsOf(display_test::lastPaintOps(session));
    // Keeps the access to the first text from reading an empty list.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], c.date);
}

// n counts the null: nL = length + 1, nT = length + 1. The short date stands when the estimate
// (6 nL + 6 nT + M) s + x0 >= W says so, or when the bold long date, measured, would reach one
// blank column before the time (at 180, or 360 at 192 dpi).
INSTANTIATE_TEST_SUITE_P(Clocks, DateLine,
                         ::testing::Values(
                             // 6 x 26 + 6 x 8 + 12 + 28 = 244
                             DateCase{"Long25Time7", smallScreen, "2026-03-18 18:09",
                                      "KavriTodaySettingsIcon : 1", "3/18/2026"},
                             // 6 x 25 + 48 + 12 + 28 = 238, but measured some 170 wide from 28
                             DateCase{"Long24Time7MeasuredIntoTheTime", smallScreen,
                                      "2026-03-04 18:09", "KavriTodaySettingsIcon : 1", "3/4/2026"},
                             // 6 x 26 + 6 x 9 + 12 + 28 = 250
                             DateCase{"Long25Time8", smallScreen, "2026-03-18 22:09",
                                      "KavriTodaySettingsIcon : 1", "3/18/2026"},
                             // 6 x 21 + 54 + 12 + 28 = 220, measured some 130 wide from 28
                             DateCase{"Long20Time8", smallScreen, "2026-05-15 22:09",
                                      "KavriTodaySettingsIcon : 1", "Friday, May 15, 2026"},
                             // x0 2: 126 + 48 + 12 + 2 = 188
                             DateCase{"Long20Time7WithoutSettingsIcon", smallScreen,
                                      "2026-05-15 18:09", "KavriTodaySettingsIcon : 0",
                                      "Friday, May 15, 2026"},
                             // (150 + 48 + 12) x 2 + 56 = 476, measured some 330 wide from 56
                             DateCase{"Long24Time7At192MeasuredIntoTheTime", largeScreen,
                                      "2026-03-04 18:09", "KavriTodaySettingsIcon : 1", "3/4/2026"},
                             // (126 + 48 + 12) x 2 + 56 = 428, measured some 250 wide from 56
                             DateCase{"Long20Time7At192", largeScreen, "2026-05-15 18:09",
                                      "KavriTodaySettingsIcon : 1", "Friday, May 15, 2026"},
                             // 428 wide: (126 + 48 + 12) x 2 + 56 = 428 fills it exactly, and the
                             // long date, measured 244 wide from 56, ends before the time at 308
                             DateCase{"Long20Time7At192ExactlyFillingTheScreen",
                                      {428, 640, 192, 192},
                                      "2026-05-15 18:09",
                                      "KavriTodaySettingsIcon : 1",
                                      "5/15/2026"},
                             // (156 + 48 + 12) x 2 + 56 = 488
                             DateCase{"Long25Time7At192", largeScreen, "2026-03-18 18:09",
                                      "KavriTodaySettingsIcon : 1", "3/18/2026"}),
                         display_test::CaseName());

// Short date and time of 8 characters each: 240 - (54 + 54 + 12 + 5) and 240 - (54 + 12).
TEST(OneLineDate, StandsLeftOfTheTime) {
    SimSession session;
    // The settings already carry a clock line. The one added here comes later and wins, so the
    // order of the two matters.
    session.run(settings({"DefaultMode : 3", "KavriOneLine : 1", "KavriTodaySignal : 0"}) +
                "clock 2026-01-05 22:09\nstart");
    const auto lines = described(display_test::lastPaintOps(session));
    // Mode name, date, time and settings picture. The signal is hidden, which is why the date
    // stands at index 1 and the time at index 2.
    ASSERT_EQ(lines.size(), 4u);
    // Both texts count their null, so 8 characters take 9 x 6 = 54 pixels: 240 - 125 = 115 for the
    // date and 240 - 66 = 174 for the time.
    EXPECT_EQ(lines[1], "1/5/2026 @115,2 w400 s12 #000000");
    EXPECT_EQ(lines[2], "10:09 PM @174,2 w400 s12 #000000");
}

// --- The signal

// With the date shown the one-line signal text is the real percentage at every level.
TEST(OneLineSignal, ShowsThePercentageAtEveryLevel) {
    // 654 and 655 stand on either side of the first full per cent, and 65535 / 655 = 100.05 shows
    // that the largest level does not pass 100. A level of 0 still prints "0%", without the "No
    // signal" text that the icon layout uses.
    const std::pair<uint32_t, std::string> rows[] = {
        {0, "0%"},         {654, "0%"},       {655, "1%"},       {50 * 655, "50%"},
        {65 * 655, "65%"}, {66 * 655, "66%"}, {70 * 655, "70%"}, {65535, "100%"},
    };
    // One session serves all rows. The level changes while the item is running, so each paint has
    // to read the radio again.
    SimSession session;
    session.run(settings({"DefaultMode : 3", "KavriOneLine : 1"}) + "start");
    for (const auto& [level, text] : rows) {
        session.run("operator \"Net\" " + std::to_string(level));
        const auto texts = display_test::textsOf(display_test::repaint(session));
        // Mode name, signal, date and time, which puts the percentage at index 1.
        ASSERT_EQ(texts.size(), 4u) << level;
        EXPECT_EQ(texts[1], text) << level;
        // The paint leaves the percentage in the state and not the raw level, as the signal is
        // shown here.
        EXPECT_EQ(session.state().signalLevel, static_cast<int32_t>(level / 655)) << level;
    }
}

// signalLevel has two units: a percentage while the signal is shown and the raw level while it is
// hidden. Code that reads it has to look at the signal setting first.
TEST(SignalLevel, StaysRawWhenTheSignalIsHidden) {
    // 45 x 655 + 100 = 29575. The extra 100 is less than one per cent, so the division gives 45
    // again and must not round up.
    const uint32_t raw = 45 * 655 + 100;
    const std::pair<std::string_view, int32_t> rows[] = {{"KavriTodaySignal : 0", raw},
                                                         {"KavriTodaySignal : 1", 45}};
    // The one-line, text and icon layouts in turn, since the rule has to hold in each of them.
    for (const auto& layout : {"KavriOneLine : 1", "KavriTodayIcon : 0", "KavriTodayIcon : 1"}) {
        for (const auto& [signal, expected] : rows) {
            // A new session for each pair, so no entry or level of the previous one remains.
            SimSession session;
            session.run(phoneSettings({"DefaultMode : 3", layout, signal}) + modeDocuments(5) +
                        "operator \"Net\" " + std::to_string(raw) + "\nstart");
            // The start has already painted once, so this is a further paint. It has to divide a
            // freshly read level, because dividing the 45 again would give 0.
            display_test::repaint(session);
            EXPECT_EQ(session.state().signalLevel, expected) << layout << " " << signal;
        }
    }
}

TEST(Paint, RefreshesOperatorAndClock) {
    SimSession session;
    session.run(settings({"DefaultMode : 3"}) + "start");
    // There is no start line here, so the new operator and clock can reach the state only through
    // the paint.
    session.run("operator \"Other\" 1310\nclock 2027-02-03 04:05");
    display_test::repaint(session);
    EXPECT_EQ(session.state().operatorName.view(), u"Other");
    // 1310 / 655 = 2.
    EXPECT_EQ(session.state().signalLevel, 2);
    // The fields are compared one by one. Month and day differ, as do hour and minute, so a mix-up
    // would show.
    const LocalTime clock = session.state().clock;
    EXPECT_EQ(clock.year, 2027);
    EXPECT_EQ(clock.month, 2);
    EXPECT_EQ(clock.day, 3);
    EXPECT_EQ(clock.hour, 4);
    EXPECT_EQ(clock.minute, 5);
    // Losing the operator has to clear the old values. A name or level left from before would be
    // painted as if the phone were still connected.
    session.run("operator none");
    display_test::repaint(session);
    EXPECT_TRUE(session.state().operatorName.empty());
    EXPECT_EQ(session.state().signalLevel, 0);
}

TEST(SignalPercent, DividesBy655WithoutRounding) {
    // The pair 47814 and 47815 shows the cut just below a whole per cent: 72.998 gives 72, and 73
    // x 655 gives 73.
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},      {654, 0},    {655, 1},
                                                {47815, 73}, {47814, 72}, {65535, 100}};
    for (const auto& [raw, percent] : rows) {
        EXPECT_EQ(signalPercent(raw), percent) << raw;
    }
}

// --- Labels

TEST(Labels, ComeFromTheLanguageDocument) {
    // In each line the English text stands before the colon as the key and the translation after
    // it. "Signal" and "Mode" are only parts of a painted text, which adds " : " and the value,
    // while the other three are painted as they stand.
    const std::string language =
        writeDocument("KavriLang\\KavriLang.txt",
                      {"No Operator : Kein Netz", "Signal : Empfang", "No signal : Kein Signal",
                       "Mode : Modus", "Use smaller icons or less modes : Zu viele Modi"});
    SimSession session;
    // The language document is written before the start, together with the others. Without an
    // operator the first two labels on the signal line are the ones for the missing network.
    session.run(fixedClock + language + phoneSettings({"DefaultMode : 3", "KavriTodayIcon : 0"}) +
                modeDocuments(5) + "operator none\nstart");
    // "Kein Signal" is 11 characters: 240 - (66 + 12).
    EXPECT_EQ(described(display_test::lastPaintOps(session)),
              (std::vector<std::string>{
                  "12/5/2026 @28,2 w700 s12 #000000", "6:09 PM @180,2 w400 s12 #000000",
                  "Kein Netz @28,18 w400 s12 #000000", "Kein Signal @162,18 w400 s12 #000000",
                  "Modus : Normal @28,35 w400 s12 #000000", "res:145 @2,2 16x16"}));

    // "Empfang : 73%" is 13 characters: 240 - (78 + 12).
    session.run(radio);
    const auto texts = display_test::opsOfKind(display_test::repaint(session), "text");
    // Date, time, operator, signal and mode, so index 3 is the signal text.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(describe(texts[3]), "Empfang : 73% @150,18 w400 s12 #000000");

    // The language document from the first run is still on the phone and is not written again.
    // Seven modes in the icon layout leave cells of 29 pixels, too narrow for icons of 32, which
    // brings up the last label.
    session.run("stop\n" + phoneSettings({"DefaultMode : 3"}) + modeDocuments(7) + "start");
    const auto tooMany = display_test::textsOf(display_test::lastPaintOps(session));
    ASSERT_FALSE(tooMany.empty());
    // The message is the last text of the paint, after the date and signal lines.
    EXPECT_EQ(tooMany.back(), "Zu viele Modi");
}

// --- Nothing is left behind

TEST(Paint, ReleasesEveryFontBrushAndPictureExactlyOnce) {
    // The first three entries choose the layouts, and the last two hide one text line each, so
    // paths that create fewer fonts or texts are covered too.
    const std::string layouts[] = {"KavriOneLine : 1", "KavriTodayIcon : 0", "KavriTodayIcon : 1",
                                   "KavriTodayDate : 0", "KavriTodaySignal : 0"};
    for (const auto& layout : layouts) {
        SimSession session;
        session.run(phoneSettings({"DefaultMode : 3", layout}) + modeDocuments(5) + radio +
                    "start");
        // References and not copies, so the counts read inside the loop are the current ones.
        const auto& drawing = session.phone().screenDrawing;
        const auto& images = session.phone().deviceImages;
        // The counts after the start serve as a base. The checks below then speak only of the
        // paints made in the loop.
        const size_t strayDeletions = drawing.strayDeletions();
        const size_t strayReleases = images.strayReleases();
        // The item is painted without and then with the highlight, because the highlight adds a
        // fill and so a brush to release.
        for (const char* step : {"deselect", "select"}) {
            session.run(step);
            const auto ops = display_test::repaint(session);
            // Guards the checks that follow: a paint that drew nothing would also leave nothing
            // behind.
            EXPECT_FALSE(display_test::opsOfKind(ops, "text").empty()) << layout << " " << step;
            // The live counts find a release that is missing, and the stray counts further down
            // find one too many. Only both together show that each object is released once.
            EXPECT_EQ(drawing.liveFonts(), 0u) << layout << " " << step;
            EXPECT_EQ(drawing.liveBrushes(), 0u) << layout << " " << step;
            EXPECT_EQ(drawing.openContexts(), 0u) << layout << " " << step;
            EXPECT_EQ(images.liveCount(), 0u) << layout << " " << step;
            EXPECT_EQ(drawing.strayDeletions(), strayDeletions) << layout << " " << step;
            EXPECT_EQ(images.strayReleases(), strayReleases) << layout << " " << step;
        }
    }
}

// The pictures land on the paint in progress: one paint, with every picture among its operations.
TEST(Paint, DrawsThePicturesOntoItsOwnPaint) {
    SimSession session;
    session.run(settings({"DefaultMode : 3"}) + "start");
    // Set after the start, so the paints made while starting are left out of the count.
    const size_t mark = session.mark();
    display_test::repaint(session);
    const auto paints = session.eventsSince(mark, "paint");
    // Drawing the pictures through a paint of their own would add a second event here.
    ASSERT_EQ(paints.size(), 1u);
    // Five mode icons and the settings picture.
    EXPECT_EQ(display_test::opsOfKind(paints[0]["ops"], "image").size(), 6u);
    // The repaint covers the whole item, 240 wide and 32 + 38 = 70 high, so no operation is lost
    // to a smaller clip.
    EXPECT_EQ(paints[0]["clip"], nlohmann::json::parse("[0,0,240,70]"));
}

} // namespace
} // namespace kavri
