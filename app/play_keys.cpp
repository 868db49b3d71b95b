/*
 * Holds the keys and their meanings in one constant table, handed out as it stands by playKeys and
 * as aligned text by playKeysText.
 */
#include "play_keys.h"

#include <algorithm>
#include <cstring>

namespace kavri::app {

namespace {

// Short enough that every line fits a 240-pixel screen.
constexpr PlayKey keyTable[] = {
    {"click", "tap; on the dialog, its control"},
    {"held 1 s", "hold"},
    {"arrows", "navigation pad; dialog number"},
    {"Enter", "action key; dialog OK"},
    {"O", "options dialog; 0-9, Backspace"},
    {"N", "next operator, or none"},
    {"+ -", "signal level up, down 10%"},
    {"S", "screenshot and a shot line"},
    {"Space", "pause or run virtual time"},
    {"1 2 3", "speed x1, x60, x3600"},
    {"M D", "next minute, next midnight"},
    {"? H", "show or hide these keys"},
    {"Q", "end the session"},
};

} // namespace

// The span points into static storage, so it stays valid for the whole program.
std::span<const PlayKey> playKeys() {
    return keyTable;
}

std::string playKeysText() {
    // The longest entry sets the column: "held 1 s" has 8 characters, so it gets 2 spaces after it
    // and "Q" gets 9. strlen counts bytes, which fits because the table is ASCII.
    size_t width = 0;
    for (const auto& key : keyTable) {
        width = std::max(width, std::strlen(key.keys));
    }
    std::string text = "Keys in the window:\n";
    for (const auto& key : keyTable) {
        text += "  " + std::string(key.keys) + std::string(width + 2 - std::strlen(key.keys), ' ') +
                key.does + '\n';
    }
    return text;
}

} // namespace kavri::app
