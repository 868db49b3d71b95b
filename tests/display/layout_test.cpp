// Densities, mode count and current mode, item heights, the cell geometry and the single-cell
// invalidation.
#include "display/display_test_support.h"
#include "display/geometry.h"
#include "display/layout.h"

#include <climits>
#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::largeScreen;
using display_test::modeDocument;
using display_test::modeDocuments;
using display_test::phoneSettings;
using display_test::SimSession;
using display_test::smallScreen;

// --- Density and scale

TEST(Scale, IsOneBelow192DotsPerInchAndTwoFromThere) {
    // The rows stand on both sides of the cut-off: 191 still gives 1 and 192 already gives 2. The
    // last row shows that the scale does not grow in proportion, since 288 is three times 96 and
    // still gives 2.
    const std::pair<int32_t, int32_t> cases[] = {{96, 1},  {128, 1}, {131, 1},
                                                 {191, 1}, {192, 2}, {288, 2}};
    for (const auto& [density, scale] : cases) {
        // EXPECT lets the loop go on after a mismatch, so the density is printed to tell which row
        // failed.
        EXPECT_EQ(scaleForDensity(density), scale) << density;
    }
}

// The densities live in the ItemState, and a state that already holds them must keep them. A
// second call with the same state is therefore no way to pick up a changed screen.
TEST(ReadScreenDpi, ReadsBothDensitiesOnceAndNeverAgain) {
    test::TempFolder folder;
    // The two densities differ, so a swap of the axes would show.
    sim::SimPhone phone(folder.path(), sim::ScreenConfig{240, 320, 131, 128});
    ItemState state;
    readScreenDpi(phone, state);
    EXPECT_EQ(state.dpiX, 131);
    EXPECT_EQ(state.dpiY, 128);

    // Without a screen of another density the second read could not be told from a skipped one.
    phone.configureScreen(largeScreen);
    readScreenDpi(phone, state);
    EXPECT_EQ(state.dpiX, 131);
    EXPECT_EQ(state.dpiY, 128);
}

// --- Mode count and current mode

struct ModeCase {
    const char* name;
    std::string documents; // scenario lines written before the start
    // The number of mode documents found, or 4 when the phone document gives no DefaultMode value.
    int32_t modeCount;
    // The number read from DefaultMode, or 3 in the same fallback. It is not limited to modeCount.
    int32_t currentMode;
};

class ModeCountAtStart : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeCountAtStart, CountsModeDocumentsAndReadsDefaultMode) {
    const ModeCase& c = GetParam();
    SimSession session;
    // The documents have to be written before the start line, because the start is what reads
    // them.
    session.run(c.documents + "start");
    EXPECT_EQ(session.state().modeCount, c.modeCount);
    EXPECT_EQ(session.state().currentMode, c.currentMode);
}

// An empty or missing DefaultMode replaces both numbers at once: with seven documents on disk the
// result is still 4 modes and mode 3. A value without digits is no such case, as "abc" gives mode
// 0 and keeps the counted 5. Reading stops at the first character that is no digit, so "4x" gives
// 4. Nothing matches the current mode against the documents, so 9 stands beside a count of 5.
INSTANTIATE_TEST_SUITE_P(
    Documents, ModeCountAtStart,
    ::testing::Values(ModeCase{"SixModesCurrentTwo",
                               phoneSettings({"DefaultMode : 2"}) + modeDocuments(6), 6, 2},
                      ModeCase{"EmptyDefaultModeFallsBackWhateverFilesExist",
                               phoneSettings({"DefaultMode : "}) + modeDocuments(7), 4, 3},
                      ModeCase{"MissingDefaultModeFallsBack",
                               phoneSettings({"SwitchOption : 1"}) + modeDocuments(2), 4, 3},
                      ModeCase{"ModeNineWithFiveModes",
                               phoneSettings({"DefaultMode : 9"}) + modeDocuments(5), 5, 9},
                      ModeCase{"NoDigitsGiveModeZero",
                               phoneSettings({"DefaultMode : abc"}) + modeDocuments(5), 5, 0},
                      ModeCase{"LeadingDigitsCount",
                               phoneSettings({"DefaultMode : 4x"}) + modeDocuments(5), 5, 4},
                      ModeCase{"FileNumbersAreNotExamined",
                               phoneSettings({"DefaultMode : 2"}) + modeDocument(1, "A") +
                                   modeDocument(2, "B") + modeDocument(9, "I"),
                               3, 2},
                      ModeCase{"NoModeDocumentAtAll", phoneSettings({"DefaultMode : 2"}), 0, 2}),
    display_test::CaseName());

TEST(RefreshLayout, RecountsAndRereadsOnEveryCall) {
    SimSession session;
    session.run(phoneSettings({"DefaultMode : 2"}) + modeDocuments(5) + "start");
    // This run writes documents but has no start line, so the new values can reach the state only
    // through the refreshLayout call that follows.
    session.run(phoneSettings({"DefaultMode : 5"}) + modeDocuments(6));
    EXPECT_EQ(refreshLayout(session.phone(), session.state()), 0);
    EXPECT_EQ(session.state().modeCount, 6);
    EXPECT_EQ(session.state().currentMode, 5);
    // In the icon layout the icon bar holds its own copy of the count, which has to follow the one
    // in the state.
    EXPECT_EQ(session.state().iconBar->modeCount, 6);
}

TEST(RefreshLayout, AMissingPhoneDocumentFallsBack) {
    SimSession session;
    session.run(phoneSettings({"DefaultMode : 2"}) + modeDocuments(7) + "start");
    session.run("delete " + display_test::quoted("KavriModes\\KavriPhone.txt"));
    // The seven mode documents are still on disk, yet the count becomes 4: without the phone
    // document neither the files nor the earlier values are used.
    refreshLayout(session.phone(), session.state());
    EXPECT_EQ(session.state().modeCount, 4);
    EXPECT_EQ(session.state().currentMode, 3);
}

TEST(RefreshLayout, OnlyTheIconLayoutHandsTheModeCountToTheIconBar) {
    SimSession session;
    // KavriTodayIcon : 0 selects the text layout. The state then counts the six documents while
    // the icon bar stays at 4, so the two counts agree for certain only after a refresh in the
    // icon layout.
    session.run(phoneSettings({"DefaultMode : 2", "KavriTodayIcon : 0"}) + modeDocuments(6) +
                "start");
    EXPECT_EQ(session.state().modeCount, 6);
    EXPECT_EQ(session.state().iconBar->modeCount, 4);
}

// --- Item heights

struct HeightRow {
    const char* name;
    // Flags as the state holds them. oneLine goes before textMode, and with both at 0 the mode
    // icons are shown.
    int32_t oneLine, textMode, showDate, showSignal;
    int32_t at96;   // no icon file: 32-pixel icons
    int32_t at192;  // no icon file: 64-pixel icons
    int32_t file96; // 1.png of 40 x 30
    // The same 40 x 30 picture at 192 dpi, where the picture keeps its 30 pixels and only the text
    // part doubles.
    int32_t file192;
};

// One line is 20 high whatever the other flags say. The text layout starts at 20 and adds 16 for
// the date and 16 for the signal: 36, then 52. The icon layout adds 20 to the icon height for one
// text line and 38 for two, so 32 + 38 = 70. At 192 dpi these parts double, while a picture file
// counts with its own height: 30 + 2 x 38 = 106.
constexpr HeightRow heightRows[] = {
    {"OneLineNothing", 1, 0, 0, 0, 20, 40, 20, 40},
    {"OneLineEverything", 1, 1, 1, 1, 20, 40, 20, 40},
    {"OneLineDate", 1, 0, 1, 0, 20, 40, 20, 40},
    {"TextNothing", 0, 1, 0, 0, 20, 40, 20, 40},
    {"TextDate", 0, 1, 1, 0, 36, 72, 36, 72},
    {"TextSignal", 0, 1, 0, 1, 36, 72, 36, 72},
    {"TextBoth", 0, 1, 1, 1, 52, 104, 52, 104},
    {"IconsNothing", 0, 0, 0, 0, 32, 64, 30, 30},
    {"IconsDate", 0, 0, 1, 0, 52, 104, 50, 70},
    {"IconsSignal", 0, 0, 0, 1, 52, 104, 50, 70},
    {"IconsBoth", 0, 0, 1, 1, 70, 140, 68, 106},
};

struct HeightSetup {
    const char* name;
    sim::ScreenConfig screen;
    // Decides which pair of columns in the height table applies.
    bool iconFile;
};

class ItemHeight : public ::testing::TestWithParam<HeightSetup> {};

TEST_P(ItemHeight, FollowsTheLayoutTable) {
    const HeightSetup& setup = GetParam();
    SimSession session(setup.screen);
    session.run(phoneSettings({"DefaultMode : 3"}) + modeDocuments(5) + "start");
    if (setup.iconFile) {
        // Written after the start, so it is the refresh inside the loop that has to find it. Width
        // and height differ, which shows that the height is the one used.
        ASSERT_TRUE(display_test::writePngIcon(session, u"1.png", 40, 30));
    }
    ItemState& state = session.state();
    // The flags are set in the state and not in the document. The refresh reads DefaultMode again
    // but must leave these four alone, or the rows would all give one height. Setting the four in
    // each pass keeps one row from leaking into the next.
    for (const HeightRow& row : heightRows) {
        state.oneLine = row.oneLine;
        state.textMode = row.textMode;
        state.showDate = row.showDate;
        state.showSignal = row.showSignal;
        refreshLayout(session.phone(), state);
        // The same cut-off as in scaleForDensity.
        const bool large = setup.screen.dpiX >= 192;
        const int32_t expected =
            setup.iconFile ? (large ? row.file192 : row.file96) : (large ? row.at192 : row.at96);
        EXPECT_EQ(state.itemHeight, expected) << row.name;
    }
}

// Four setups run through the eleven rows. The plain TEST below can share the suite name, because
// gtest puts the prefix Densities/ before the parametrised one.
INSTANTIATE_TEST_SUITE_P(Densities, ItemHeight,
                         ::testing::Values(HeightSetup{"At96", smallScreen, false},
                                           HeightSetup{"At192", largeScreen, false},
                                           HeightSetup{"At96WithIconFile", smallScreen, true},
                                           HeightSetup{"At192WithIconFile", largeScreen, true}),
                         display_test::CaseName());

TEST(ItemHeight, IsWhatTheTodayScreenIsTold) {
    SimSession session(largeScreen);
    session.run(phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0", "KavriTodaySignal : 0"}) +
                modeDocuments(5) + "start");
    const auto heights = session.events("height");
    ASSERT_FALSE(heights.empty());
    // The last height event counts, as there may be earlier ones. Without text lines the item is
    // just the icon, 32 x 2 = 64.
    EXPECT_EQ(heights.back()["value"], 64);
    EXPECT_EQ(iconRowTop(session.state()), 0);
}

// --- Positions

struct Lines {
    int32_t showDate, showSignal;
};

TEST(Positions, TopsOfTheIconRowAndTheModeTextByTextLinesShown) {
    struct Row {
        Lines lines;
        int32_t scale, iconRow, modeText;
    };
    // Date and signal count alike, so either one gives the same tops. The icon row starts at 0, 19
    // or 36 and the mode text at 3, 19 or 35, times the scale: with both lines at scale 2 that is
    // 72 and 70.
    const Row rows[] = {{{0, 0}, 1, 0, 3},   {{1, 0}, 1, 19, 19}, {{0, 1}, 1, 19, 19},
                        {{1, 1}, 1, 36, 35}, {{0, 0}, 2, 0, 6},   {{1, 0}, 2, 38, 38},
                        {{1, 1}, 2, 72, 70}};
    for (const Row& row : rows) {
        ItemState state;
        state.showDate = row.lines.showDate;
        state.showSignal = row.lines.showSignal;
        state.scale = row.scale;
        EXPECT_EQ(iconRowTop(state), row.iconRow) << row.lines.showDate << row.lines.showSignal;
        EXPECT_EQ(modeTextTop(state), row.modeText) << row.lines.showDate << row.lines.showSignal;
    }
}

TEST(Positions, TextColumnFollowsTheSettingsColumn) {
    struct Row {
        int32_t column, scale, edge;
    };
    // The column is kept in unscaled pixels and multiplied here: 28 x 2 = 56. The narrow column of
    // 2 is the one in use without the settings icon.
    const Row rows[] = {{28, 1, 28}, {2, 1, 2}, {28, 2, 56}, {2, 2, 4}};
    for (const Row& row : rows) {
        ItemState state;
        state.settingsColumnWidth = row.column;
        state.scale = row.scale;
        EXPECT_EQ(textColumnEdge(state), row.edge) << row.column << " " << row.scale;
    }
}

TEST(Positions, RightAlignedTextsAtSixPixelsACharacter) {
    struct Row {
        int32_t width;
        int64_t characters;
        int32_t margin, scale, left;
    };
    // The left edge is width - (characters x 6 + margin) x scale, so the second row gives 480 -
    // (72 + 12) x 2 = 312. Whether the null counts is up to the caller, as the time includes it
    // and the signal text does not. The sum has to be formed in more than 32 bits and limited at
    // the end, since the margin may be any 32-bit value.
    const Row rows[] = {
        {240, 12, 12, 1, 156}, // "Signal : 73%"
        {480, 12, 12, 2, 312},
        {240, 8, 12, 1, 180},               // "6:09 PM" and its null
        {240, 12, INT_MAX, 1, -2147483479}, // 240 - 72 - 2147483647
        {240, 12, INT_MAX, 2, INT_MIN},     // saturates instead of wrapping
        {240, 12, INT_MIN, 2, INT_MAX},
        {240, 12, -99999, 1, 240 - (72 - 99999)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(rightAlignedLeft(row.width, row.characters, row.margin, row.scale), row.left)
            << row.margin;
    }
}

struct CellCase {
    const char* name;
    // screenWidth is in real pixels, while cellsLeft and margin are multiplied by the scale first.
    int32_t screenWidth, cellsLeft, margin, scale, count;
    // Empty when the row cannot hold cells at least one pixel wide.
    std::optional<std::pair<int32_t, int32_t>> leftAndWidth;
};

class Cells : public ::testing::TestWithParam<CellCase> {};

TEST_P(Cells, DivideTheRowBetweenSettingsColumnAndMargin) {
    const CellCase& c = GetParam();
    const auto cells = cellGeometry(c.screenWidth, c.cellsLeft, c.margin, c.scale, c.count);
    // ASSERT stops here on a mismatch, so the values below are not read from an empty optional.
    ASSERT_EQ(cells.has_value(), c.leftAndWidth.has_value());
    if (cells) {
        EXPECT_EQ(cells->left, c.leftAndWidth->first);
        EXPECT_EQ(cells->width, c.leftAndWidth->second);
        EXPECT_EQ(cells->count, c.count);
    }
}

// Margin 214 leaves 240 - 24 - 214 = 2 pixels for five cells, which is 0 each and so no cells.
// With the smallest margin the limit to 32 bits must come after the division: cutting the sum to
// 2147483647 first would give 429496729 and not 429496772.
INSTANTIATE_TEST_SUITE_P(
    Rows, Cells,
    ::testing::Values(
        // (240 - 36) / 5
        CellCase{"FiveWithSettingsIcon", 240, 24, 12, 1, 5, std::pair{24, 40}},
        CellCase{"FiveWithoutSettingsIcon", 240, 0, 12, 1, 5, std::pair{0, 45}},
        CellCase{"SevenAreNarrowerThanAnIcon", 240, 24, 12, 1, 7, std::pair{24, 29}},
        // (480 - 72) / 5 = 81.6
        CellCase{"FiveAt192", 480, 24, 12, 2, 5, std::pair{48, 81}},
        CellCase{"OneFillsTheRow", 240, 24, 12, 1, 1, std::pair{24, 204}},
        CellCase{"NoModeHasNoCell", 240, 24, 12, 1, 0, std::nullopt},
        CellCase{"NegativeCountHasNoCell", 240, 24, 12, 1, -3, std::nullopt},
        CellCase{"MarginWiderThanTheScreen", 240, 24, 230, 1, 5, std::nullopt},
        CellCase{"LessThanAPixelACell", 240, 24, 214, 1, 5, std::nullopt},
        CellCase{"LargestMargin", 240, 24, INT_MAX, 2, 5, std::nullopt},
        // (240 - 24 + 99999) / 5
        CellCase{"NegativeMargin", 240, 24, -99999, 1, 5, std::pair{24, 20043}},
        // 240 - 24 + 2147483648 is beyond 32 bits: the width saturates.
        CellCase{"SmallestMarginOneCell", 240, 24, INT_MIN, 1, 1, std::pair{24, INT_MAX}},
        // (2147483864) / 5
        CellCase{"SmallestMarginFiveCells", 240, 24, INT_MIN, 1, 5, std::pair{24, 429496772}}),
    display_test::CaseName());

TEST(Cells, SpansFollowOneAnother) {
    const auto cells = cellGeometry(240, 24, 12, 1, 5);
    ASSERT_TRUE(cells.has_value());
    // Cells are numbered from 0, and cell k starts at 24 + 40 k.
    const int32_t starts[] = {24, 64, 104, 144, 184};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(cells->cellStart(k), starts[k]) << k;
    }
    const auto huge = cellGeometry(240, 24, INT_MIN, 1, 2);
    ASSERT_TRUE(huge.has_value());
    // Each cell is (216 + 2147483648) / 2 = 1073741932 wide. Index 3 lies past the two cells and
    // is still worked out, as the index is not checked against the count.
    EXPECT_EQ(huge->cellStart(3), INT_MAX) << "a start beyond 32 bits saturates";
}

// --- Single-cell invalidation

struct InvalidationCase {
    const char* name;
    sim::ScreenConfig screen;
    std::string settings; // the phone document line
    int32_t selected;
    // Counted from 0, unlike the mode numbers: cell 2 belongs to mode 3.
    int32_t cell;
    std::string expected; // "[left,top,right,bottom] erase|keep"
};

class SingleCellInvalidation : public ::testing::TestWithParam<InvalidationCase> {};

TEST_P(SingleCellInvalidation, MarksTheCellFromTheIconRowDown) {
    const InvalidationCase& c = GetParam();
    SimSession session(c.screen);
    session.run(c.settings + modeDocuments(5) + "start");
    // Set directly in the state and not by a select line, so the call below is what the test
    // observes.
    session.state().selected = c.selected;
    // Taken after the start, so invalidations made while starting are not counted.
    const size_t mark = session.mark();
    EXPECT_EQ(invalidateModeCell(session.phone(), session.state(), c.cell), 0);
    const auto marked = session.eventsSince(mark, "invalidate");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0]["rect"].dump() + (marked[0]["erase"].get<bool>() ? " erase" : " keep"),
              c.expected);
}

// The rectangle runs from the start of the cell to the start of the next, and from the icon row
// top to the item's bottom. At 192 dpi cell 4 starts at 48 + 4 x 81 = 372 and ends at 453. The
// background is kept only when the item is selected and has no settings icon; a selected item with
// that icon is still erased, as its highlight covers just the corner.
INSTANTIATE_TEST_SUITE_P(
    Rows, SingleCellInvalidation,
    ::testing::Values(
        // Height 32 + 20; cell width 40.
        InvalidationCase{"DateOnlyFirstCell", smallScreen,
                         phoneSettings({"DefaultMode : 3", "KavriTodaySignal : 0"}), 0, 0,
                         "[24,19,64,52] erase"},
        // Height 70; mode 3's cell spans 104 to 144.
        InvalidationCase{"BothLinesThirdCell", smallScreen, phoneSettings({"DefaultMode : 3"}), 0,
                         2, "[104,36,144,70] erase"},
        // Cell width 45; the highlight fills the whole item, so the background stays.
        InvalidationCase{"SelectedWithoutSettingsIcon", smallScreen,
                         phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0",
                                        "KavriTodaySignal : 0", "KavriTodaySettingsIcon : 0"}),
                         1, 1, "[45,0,90,32] keep"},
        InvalidationCase{"UnselectedWithoutSettingsIcon", smallScreen,
                         phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0",
                                        "KavriTodaySignal : 0", "KavriTodaySettingsIcon : 0"}),
                         0, 1, "[45,0,90,32] erase"},
        InvalidationCase{
            "SelectedWithSettingsIcon", smallScreen,
            phoneSettings({"DefaultMode : 3", "KavriTodayDate : 0", "KavriTodaySignal : 0"}), 1, 1,
            "[64,0,104,32] erase"},
        // s 2: cells from 48, 81 wide; row top 72; height 64 + 76.
        InvalidationCase{"BothLinesLastCellAt192", largeScreen, phoneSettings({"DefaultMode : 3"}),
                         0, 4, "[372,72,453,140] erase"}),
    display_test::CaseName());

TEST(SingleCellInvalidation, MarksNothingWithoutCells) {
    const std::string setups[] = {
        phoneSettings({"DefaultMode : 2"}), // no mode document
        phoneSettings({"DefaultMode : 2", "KavriTodayMarginRight : 2147483647"}) + modeDocuments(5),
        phoneSettings({"DefaultMode : 2", "KavriTodayMarginRight : 300"}) + modeDocuments(5),
    };
    // No documents give a count of 0, and margins of 2147483647 and 300 leave no room on a screen
    // 240 wide. The result is 0 here too, so it does not tell whether a cell was marked.
    for (const auto& setup : setups) {
        SimSession session;
        session.run(setup + "start");
        const size_t mark = session.mark();
        EXPECT_EQ(invalidateModeCell(session.phone(), session.state(), 0), 0);
        EXPECT_TRUE(session.eventsSince(mark, "invalidate").empty()) << setup;
    }
}

// --- Margins read from the document

TEST(Margins, HugeAndNegativeMarginsPaintWithoutOverflow) {
    struct Row {
        const char* margin;
        int32_t expectedMargin;
        bool cellsFit;
        int32_t firstIconX; // 24 + (w - 32) / 2, right of the item
    };
    const Row rows[] = {
        {"2147483647", INT_MAX, false, 0},
        {"99999999999", INT_MAX, false, 0},
        {"-2147483648", INT_MIN, true, 24 + (429496772 - 32) / 2},
        {"-99999", -99999, true, 24 + (20043 - 32) / 2},
    };
    for (const Row& row : rows) {
        SimSession session;
        session.run(phoneSettings(
                        {"DefaultMode : 3", "KavriTodayMarginRight : " + std::string(row.margin)}) +
                    modeDocuments(5) + "operator \"Net\" 47815\nstart");
        EXPECT_EQ(session.state().rightMargin, row.expectedMargin);
        const auto ops = display_test::lastPaintOps(session);
        const auto images = display_test::opsOfKind(ops, "image");
        const auto texts = display_test::textsOf(ops);
        const bool tooMany =
            std::find(texts.begin(), texts.end(), "Use smaller icons or less modes") != texts.end();
        EXPECT_EQ(tooMany, !row.cellsFit) << row.margin;
        // The settings picture is always drawn; the mode icons, where cells fit them, stand
        // right of the item and are not drawn.
        ASSERT_EQ(images.size(), 1u) << row.margin;
        EXPECT_EQ(images[0]["source"], "res:145") << row.margin;
        if (row.cellsFit) {
            const auto cells = modeCells(session.state(), 240);
            ASSERT_TRUE(cells.has_value()) << row.margin;
            EXPECT_EQ(cells->cellStart(0) + (cells->width - 32) / 2, row.firstIconX) << row.margin;
        }
    }
}

} // namespace
} // namespace kavri
