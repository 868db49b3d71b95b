// The geometry's pure functions where the simulated phone's cases leave a choice open: which of
// the places that a status tick's change moves starts the one-line repaint, and where the
// too-many-modes text stands on an item narrower than the settings column.
#include "display/display_test_support.h"
#include "display/geometry.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kavri {
namespace {

struct OneLineTickCase {
    const char* name;
    int32_t showDate, showSignal, settingsColumnWidth, scale, screenWidth;
    StatusChanges changes;
    std::optional<int32_t> left; // of the repaint; nullopt for none
};

// Margin 12, the item 20 x s high. The one-line short date stands at
// W - (6 x (time length + date length) + 12 + 5) x s, and the repaint of a moved date starts one
// blank column (s) left of the leftmost of its places as shown and now, at half the screen at
// the latest.
TEST(OneLineStatusRect, StartsAtTheLeftmostPlaceThatTheChangeMoves) {
    const OneLineTickCase cases[] = {
        // A new minute of the same length: the time alone, from 240 - (6 x 8 + 12)
        {"NewMinute", 1, 1, 28, 1, 240, {false, false, 8, 8, 10, 10}, 180},
        {"NothingShownChanges", 0, 1, 28, 1, 240, {true, false, 8, 9, 10, 10}, std::nullopt},
        {"SignalFromTheTextColumn", 1, 1, 28, 1, 240, {false, true, 8, 8, 10, 10}, 28},
        {"SignalWithoutSettingsIcon", 0, 1, 2, 1, 240, {false, true, 8, 8, 10, 10}, 0},
        {"NewDayWithTheSignalShown", 1, 1, 28, 1, 240, {true, false, 8, 8, 10, 10}, 28},
        // "9:59 AM" becomes "10:00 AM": the date moves from 115 to 109
        {"LongerTimeNow", 1, 0, 28, 1, 240, {false, false, 8, 9, 10, 10}, 108},
        {"ShorterTimeNow", 1, 0, 28, 1, 240, {false, false, 9, 8, 10, 10}, 108},
        // "12/9/2026" becomes "12/10/2026" on a new day
        {"LongerDateNow", 1, 0, 28, 1, 240, {true, false, 8, 8, 10, 11}, 108},
        {"ShorterDateNow", 1, 0, 28, 1, 240, {true, false, 8, 8, 11, 10}, 108},
        // Short texts stand right of half the screen, where the repaint then starts
        {"HalfTheScreenFirst", 1, 0, 28, 1, 240, {true, false, 6, 6, 9, 9}, 120},
        // 480 - (6 x 19 + 17) x 2 = 218
        {"LongerTimeNowAt192", 1, 0, 28, 2, 480, {false, false, 8, 9, 10, 10}, 216},
    };
    for (const auto& c : cases) {
        ItemState state;
        state.showDate = c.showDate;
        state.showSignal = c.showSignal;
        state.oneLine = 1;
        state.settingsColumnWidth = c.settingsColumnWidth;
        state.scale = c.scale;
        state.rightMargin = 12;
        const Rect client{0, 0, c.screenWidth, 20 * c.scale};
        const auto rect = oneLineStatusRect(state, client, c.screenWidth, c.changes);
        ASSERT_EQ(rect.has_value(), c.left.has_value()) << c.name;
        if (rect) {
            EXPECT_EQ(rect->left, *c.left) << c.name;
            EXPECT_EQ(rect->top, client.top) << c.name;
            EXPECT_EQ(rect->right, client.right) << c.name;
            EXPECT_EQ(rect->bottom, client.bottom) << c.name;
        }
    }
}

struct TooManyModesCase {
    const char* name;
    int32_t cellsLeft, scale;
    Rect client;
    int64_t textWidth;
    int32_t left; // of the area; its other edges are the client's, its top the icon row's
};

// The icon layout with the date and the signal shown, the icon row at 36 x s.
TEST(TooManyModesArea, KeepsTheTextClearOfTheSettingsPicture) {
    const TooManyModesCase cases[] = {
        // (0 + 240 - 100) / 2 = 70 lies right of the cells' left edge at 24
        {"CentredInTheItem", 24, 1, {0, 0, 240, 70}, 100, 0},
        // (240 - 200) / 2 = 20 would reach over the settings picture
        {"CentredRightOfTheSettingsColumn", 24, 1, {0, 0, 240, 70}, 200, 24},
        {"CentredRightOfTheSettingsColumnAt192", 24, 2, {0, 0, 480, 140}, 400, 48},
        {"WithoutSettingsIcon", 0, 1, {0, 0, 240, 70}, 300, 0},
        // An item narrower than the settings column leaves the text no room, not a negative one
        {"ItemNarrowerThanTheColumn", 24, 1, {0, 0, 20, 70}, 100, 20},
    };
    test::SimSession session;
    session.run("start");
    ItemState& state = session.state();
    state.showDate = 1;
    state.showSignal = 1;
    for (const auto& c : cases) {
        state.iconBar->cellsLeft = c.cellsLeft;
        state.scale = c.scale;
        const Rect area = tooManyModesArea(state, c.client, c.textWidth);
        EXPECT_EQ(area.left, c.left) << c.name;
        EXPECT_EQ(area.top, 36 * c.scale) << c.name;
        EXPECT_EQ(area.right, c.client.right) << c.name;
        EXPECT_EQ(area.bottom, c.client.bottom) << c.name;
    }
}

} // namespace
} // namespace kavri
