/*
 * Stateless helpers that parse and print decimal numbers, lower-case single UTF-16 units, take the
 * folder from a path and widen bytes to UTF-16.
 */
#include "common/text.h"

#include <limits>

namespace kavri {

namespace {

bool isBlank(char16_t unit) {
    return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

} // namespace

int32_t parseDecimal(std::u16string_view text) {
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // One above the largest int32_t, 2147483648, because that is the magnitude of the smallest
    // one.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        // Clamping at each digit keeps the product far from int64_t overflow: 99999999999 stops at
        // 2147483648 and returns 2147483647, or -2147483648 after a minus.
        magnitude = std::min(magnitude * 10 + (text[at] - u'0'), limit);
    }
    if (negative) {
        return static_cast<int32_t>(-magnitude);
    }
    return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

std::u16string decimalText(int64_t value) {
    const auto text = std::to_string(value);
    return widen(text);
}

char16_t lowerCase(char16_t unit) {
    const bool asciiUpper = unit >= u'A' && unit <= u'Z';
    // The exceptions 0xD7, the multiplication sign, and 0x3A2, an unassigned code, have no lower
    // case 0x20 further on.
    const bool latin1Upper = unit >= 0xC0 && unit <= 0xDE && unit != 0xD7;
    const bool greekUpper = unit >= 0x391 && unit <= 0x3AB && unit != 0x3A2;
    const bool cyrillicUpper = unit >= 0x410 && unit <= 0x42F;
    if (asciiUpper || latin1Upper || greekUpper || cyrillicUpper) {
        return static_cast<char16_t>(unit + 0x20);
    }
    if (unit >= 0x400 && unit <= 0x40F) {
        return static_cast<char16_t>(unit + 0x50);
    }
    return unit;
}

std::u16string_view folderOf(std::u16string_view path) {
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string_view{} : path.substr(0, slash);
}

std::u16string widen(std::string_view ascii) {
    std::u16string wide;
    wide.reserve(ascii.size());
    for (const char c : ascii) {
        // Going through unsigned char keeps the byte 0xE9 as 0x00E9; a signed char would extend to
        // 0xFFE9.
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

} // namespace kavri
