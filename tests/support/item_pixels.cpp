/*
 * Copies the part of the simulated screen that the item window covers and compares such copies
 * pixel by pixel. To check a session, its picture is held against one from a second, fresh session
 * that runs its own scenario. A difference comes back as text giving the place and both colours,
 * and the check adds the history that led there.
 */
#include "support/item_pixels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace kavri::test {

ItemPixels itemPixels(SimSession& session) {
    const auto& screen = session.phone().screenDrawing.screen();
    // Clipping to the screen keeps the row spans below inside the pixel buffer: an item from row
    // 300 to 370 on a 320-pixel-high screen gives 20 rows.
    const Rect item = sim::intersection(session.host().itemScreenRect(),
                                        Rect{0, 0, screen.width(), screen.height()});
    ItemPixels copy{std::max(item.right - item.left, 0), {}};
    // Pixels lie row after row, so on a 240-pixel-wide screen an item at left 0, top 26 starts at
    // index 6240.
    for (int32_t y = item.top; y < item.bottom; ++y) {
        const auto row =
            screen.pixels().subspan(static_cast<size_t>(y) * static_cast<size_t>(screen.width()) +
                                        static_cast<size_t>(item.left),
                                    static_cast<size_t>(copy.width));
        copy.pixels.insert(copy.pixels.end(), row.begin(), row.end());
    }
    return copy;
}

std::optional<std::string> firstDifference(const ItemPixels& shown, const ItemPixels& expected) {
    if (shown.width == expected.width && shown.pixels == expected.pixels) {
        return std::nullopt;
    }
    // Equal sizes are needed because std::mismatch below reads as many expected pixels as shown
    // ones, and a zero width would be divided by.
    if (shown.pixels.size() != expected.pixels.size() || shown.width != expected.width ||
        shown.width == 0) {
        return "sizes differ";
    }
    const auto at = static_cast<size_t>(
        std::mismatch(shown.pixels.begin(), shown.pixels.end(), expected.pixels.begin()).first -
        shown.pixels.begin());
    std::ostringstream text;
    // The index becomes column and row within the copy: 485 at width 240 is (5, 2). Both are
    // written before std::hex, so only the colours are hexadecimal.
    text << "(" << at % static_cast<size_t>(shown.width) << ", "
         << at / static_cast<size_t>(shown.width) << ") shows #" << std::hex << shown.pixels[at]
         << ", a cold start #" << expected.pixels[at];
    return text.str();
}

ItemPixels coldPicture(sim::ScreenConfig screen, std::string_view scenario) {
    SimSession cold(screen);
    cold.run(scenario);
    return itemPixels(cold);
}

void expectColdPicture(SimSession& session, sim::ScreenConfig screen, std::string_view coldScenario,
                       std::string_view history) {
    const auto difference = firstDifference(itemPixels(session), coldPicture(screen, coldScenario));
    // The streamed operands are evaluated only when the expectation fails, so an empty difference
    // is not dereferenced.
    EXPECT_FALSE(difference.has_value()) << *difference << " after\n" << history;
}

} // namespace kavri::test
