// The Today screen's own rules as host of an item, apart from the item's: the messages it sends
// and answers, when an item may take the selection, the colours it answers, where it places the
// item and the background picture it draws. Plain standard C++, so that the simulated phone's
// Today screen and the one under Wine keep the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavri::today_screen {

// The messages the Today screen sends its item, as the platform numbers them.
inline constexpr uint32_t clearCacheMessage = 0x4F2;
inline constexpr uint32_t queryRefreshCacheMessage = 0x4F3;
inline constexpr uint32_t receivedSelectionMessage = 0x4F4;
inline constexpr uint32_t lostSelectionMessage = 0x4F5;
inline constexpr uint32_t userNavigationMessage = 0x4F6;
inline constexpr uint32_t actionMessage = 0x4F7;

// The requests an item sends the Today screen, and the colours it asks for.
inline constexpr uint32_t getColourMessage = 0x464;
inline constexpr uint32_t drawWatermarkMessage = 0x465;
inline constexpr uintptr_t textColourIndex = 0x10000004;
inline constexpr uintptr_t highlightColourIndex = 0x10000022;
inline constexpr uintptr_t highlightedTextColourIndex = 0x10000023;

// The navigation pad's down key, which moves the selection onto the next item.
inline constexpr uintptr_t downKey = 0x28;

// A registry value as stored: its type and its bytes.
inline constexpr uint32_t dwordType = 4;
struct StoredValue {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

// The item takes the selection and the navigation keys only when its "Selectability" is the
// 32-bit number 2. A value of another type, or of another size, counts as no value: the item is
// not selectable.
inline constexpr uint32_t selectsItself = 2;
inline constexpr std::string_view notSelectableReason = "Selectability is not 2";
bool selectable(const std::optional<StoredValue>& selectability);

// Colours as the platform passes them: 0x00BBGGRR.
constexpr uint32_t colour(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16);
}

struct TodayColours {
    uint32_t text = colour(0x00, 0x00, 0x00);
    uint32_t highlight = colour(0x31, 0x6A, 0xC5);
    uint32_t highlightedText = colour(0xFF, 0xFF, 0xFF);
};

// The answer to the item's colour request: an index it does not know gets the text colour.
uint32_t answerColour(const TodayColours& colours, uintptr_t index);

inline constexpr uint32_t taskBarColour = colour(0x10, 0x3C, 0x8C);

// The task bar across the top of the screen, 26 pixels high times the screen's scale (2 from
// 192 dots per inch, else 1).
constexpr int32_t taskBarHeight(int32_t scale) {
    return 26 * scale;
}

struct Placement {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// The item spans the screen's width just below the task bar, as high as it reported.
Placement itemPlacement(int32_t screenWidth, int32_t scale, uint32_t reportedHeight);

// The background picture at screen point (x, y) as 0x00RRGGBB: a soft vertical gradient over the
// screen's height with a faint diagonal weave.
uint32_t backgroundPixel(int32_t x, int32_t y, int32_t screenHeight);

} // namespace kavri::today_screen
