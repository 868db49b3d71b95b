// The Today screen's rules, shared by both hosts: the numbers they speak, when an item takes the
// selection, the colours they answer, where the item goes and the background picture.
#include "item/today_contract.h"
#include "platform/messages.h"
#include "platform/records.h"
#include "registry/registry_tree.h"
#include "today/today_screen_rules.h"

#include <gtest/gtest.h>
#include <string>

namespace kavri {
namespace {

namespace rules = today_screen;

// The host's own numbers are the item's, message for message.
static_assert(rules::clearCacheMessage == today::ClearCache);
// These are checked while compiling, so a number changed on one side only stops the build before
// any test runs.
static_assert(rules::queryRefreshCacheMessage == today::QueryRefreshCache);
static_assert(rules::receivedSelectionMessage == today::ReceivedSelection);
static_assert(rules::lostSelectionMessage == today::LostSelection);
static_assert(rules::userNavigationMessage == today::UserNavigation);
static_assert(rules::actionMessage == today::Action);
static_assert(rules::getColourMessage == today::GetColor);
static_assert(rules::drawWatermarkMessage == today::DrawWatermark);
static_assert(rules::textColourIndex == today::ColorText);
static_assert(rules::highlightColourIndex == today::ColorHighlight);
static_assert(rules::highlightedTextColourIndex == today::ColorHighlightedText);
static_assert(rules::downKey == keys::Down);
static_assert(rules::dwordType == sim::kRegDword);
// Three different channel values reveal a swapped pair, and the assertion also requires both
// functions to work in constant expressions.
static_assert(rules::colour(0x12, 0x34, 0x56) == rgb(0x12, 0x34, 0x56));

// The value as read from the registry, or nullopt when there is none, with the expected verdict.
struct SelectabilityCase {
    const char* name;
    std::optional<rules::StoredValue> value;
    bool selectable;
};

rules::StoredValue stored(uint32_t type, std::vector<uint8_t> bytes) {
    return rules::StoredValue{type, std::move(bytes)};
}

// Type, length and all four bytes must match. Bytes {2, 1, 0, 0} are 0x102, which a look at the
// first byte alone would take for 2; {0, 0, 0, 2} is 0x2000000 as a DWORD. The last row holds a 2
// in big-endian order under type 5 and is still refused.
const SelectabilityCase kSelectability[] = {
    {"no value", std::nullopt, false},
    {"dword 2", stored(sim::kRegDword, {2, 0, 0, 0}), true},
    {"dword 0", stored(sim::kRegDword, {0, 0, 0, 0}), false},
    {"dword 1", stored(sim::kRegDword, {1, 0, 0, 0}), false},
    {"dword 3", stored(sim::kRegDword, {3, 0, 0, 0}), false},
    {"dword 0x102", stored(sim::kRegDword, {2, 1, 0, 0}), false},
    {"dword 0x2000000", stored(sim::kRegDword, {0, 0, 0, 2}), false},
    {"dword of 1 byte", stored(sim::kRegDword, {2}), false},
    {"dword of 8 bytes", stored(sim::kRegDword, {2, 0, 0, 0, 0, 0, 0, 0}), false},
    {"empty dword", stored(sim::kRegDword, {}), false},
    {"binary 02 00 00 00", stored(sim::kRegBinary, {2, 0, 0, 0}), false},
    {"text \"2\"", stored(sim::kRegSz, {'2', 0, 0, 0}), false},
    {"big-endian dword", stored(5, {0, 0, 0, 2}), false},
};

TEST(TodayScreenRules, OnlyADwordOf2TakesTheSelection) {
    for (const SelectabilityCase& c : kSelectability) {
        EXPECT_EQ(rules::selectable(c.value), c.selectable) << c.name;
    }
}

TEST(TodayScreenRules, AnswersTheColourAskedForAndTextForAnyOther) {
    const rules::TodayColours colours{rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9)};
    EXPECT_EQ(rules::answerColour(colours, rules::textColourIndex), rgb(1, 2, 3));
    EXPECT_EQ(rules::answerColour(colours, rules::highlightColourIndex), rgb(4, 5, 6));
    EXPECT_EQ(rules::answerColour(colours, rules::highlightedTextColourIndex), rgb(7, 8, 9));
    // This index is none of the three known ones, so the text colour comes back.
    EXPECT_EQ(rules::answerColour(colours, 0x10000005), rgb(1, 2, 3));
    // Colours that nobody has set start from these defaults.
    const rules::TodayColours defaults;
    EXPECT_EQ(defaults.text, rgb(0x00, 0x00, 0x00));
    EXPECT_EQ(defaults.highlight, rgb(0x31, 0x6A, 0xC5));
    EXPECT_EQ(defaults.highlightedText, rgb(0xFF, 0xFF, 0xFF));
}

TEST(TodayScreenRules, PlacesTheItemAcrossTheScreenBelowTheTaskBar) {
    // The top is 26 pixels times the scale, 52 at scale 2. Width and height come back as passed
    // in, so the caller gives both in real screen pixels.
    const rules::Placement small = rules::itemPlacement(240, 1, 70);
    EXPECT_EQ(small.left, 0);
    EXPECT_EQ(small.top, 26);
    EXPECT_EQ(small.width, 240);
    EXPECT_EQ(small.height, 70);
    const rules::Placement large = rules::itemPlacement(480, 2, 140);
    EXPECT_EQ(large.top, 52);
    EXPECT_EQ(large.width, 480);
    EXPECT_EQ(large.height, 140);
    EXPECT_EQ(rules::taskBarColour, rgb(0x10, 0x3C, 0x8C));
}

// One sampled point and its colour, written with red in the high byte and blue in the low one, as
// the bluish 0xD5E3F7 of the bottom row shows.
struct BackgroundCase {
    int32_t x;
    int32_t y;
    uint32_t pixel;
};

// On a 320-pixel-high screen: white at the top, bluer to the bottom; the weave where x + y or
// x - y is a multiple of 16.
const BackgroundCase kBackground[] = {
    {1, 0, 0xFFFFFF},   {0, 0, 0xF5F5FA},   {17, 1, 0xF5F5FA},
    {2, 319, 0xD5E3F7}, {1, 319, 0xCBD9F2}, {100, 160, 0xEAF1FB},
};

// The samples pair plain and woven points on the same row. On row 319, x = 1 gives the sum 320, a
// multiple of 16, while x = 2 gives 321 and the difference -317, which are not. In the top and
// bottom rows the weave takes 10 from red and green and 5 from blue: 0xD5E3F7 becomes 0xCBD9F2.
// Row 160 lies about halfway down the gradient.
TEST(TodayScreenRules, BackgroundIsAGradientWithAWeave) {
    for (const BackgroundCase& c : kBackground) {
        EXPECT_EQ(rules::backgroundPixel(c.x, c.y, 320), c.pixel) << c.x << ", " << c.y;
    }
    // A screen one row high has no distance between its top and bottom rows to spread the gradient
    // over; it must still answer the white of the top.
    EXPECT_EQ(rules::backgroundPixel(1, 0, 1), 0xFFFFFFu);
}

} // namespace
} // namespace kavri
