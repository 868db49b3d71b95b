/*
 * Stateless rules of the Today screen: whether an item may be selected, which colour it is told,
 * where it is placed and what lies behind it.
 */
#include "today_screen_rules.h"

#include <algorithm>

namespace kavri::today_screen {

// Type and length are tested before the bytes are indexed, so a missing or odd value means not
// selectable.
bool selectable(const std::optional<StoredValue>& selectability) {
    if (!selectability || selectability->type != dwordType || selectability->bytes.size() != 4) {
        return false;
    }
    const std::vector<uint8_t>& bytes = selectability->bytes;
    // The lowest byte comes first: 1, 0, 0, 0 reads as 1.
    const uint32_t value = uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
                           (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    return value == selectsItself;
}

uint32_t answerColour(const TodayColours& colours, uintptr_t index) {
    if (index == highlightColourIndex) {
        return colours.highlight;
    }
    return index == highlightedTextColourIndex ? colours.highlightedText : colours.text;
}

Placement itemPlacement(int32_t screenWidth, int32_t scale, uint32_t reportedHeight) {
    return Placement{0, taskBarHeight(scale), screenWidth, static_cast<int32_t>(reportedHeight)};
}

uint32_t backgroundPixel(int32_t x, int32_t y, int32_t screenHeight) {
    // A height of 1 would divide by zero. At height 320 the last row has t = 255, so off the weave
    // its red is 255 - 42 = 213.
    const int32_t t = screenHeight > 1 ? y * 255 / (screenHeight - 1) : 0;
    const bool weave = ((x + y) % 16 == 0) || ((x - y + 4096) % 16 == 0);
    const int32_t shade = weave ? 10 : 0;
    const auto r = static_cast<uint32_t>(std::clamp(255 - t / 6 - shade, 0, 255));
    const auto g = static_cast<uint32_t>(std::clamp(255 - t / 9 - shade, 0, 255));
    const auto b = static_cast<uint32_t>(std::clamp(255 - t / 30 - shade / 2, 0, 255));
    return (r << 16) | (g << 8) | b;
}

} // namespace kavri::today_screen
