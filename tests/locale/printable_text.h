// Texts in test names and failure messages as plain ASCII: other characters become \uXXXX.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kavri::sim {

inline std::string printableText(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out;
}

} // namespace kavri::sim
