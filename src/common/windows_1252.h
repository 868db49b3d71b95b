// Windows-1252, the phone's 8-bit code page, without a converter library, so that code built for
// both the simulated phone and Windows (the scenario language, the registry's .reg reader) reads
// it one way. The five bytes it leaves undefined map to the C1 controls of the same value, as the
// platform's own conversion does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kavri {

inline constexpr std::array<char16_t, 32> kWindows1252From80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t fromWindows1252(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252From80[byte - 0x80] : char16_t{byte};
}

// nullopt for a character the code page cannot hold.
constexpr std::optional<uint8_t> toWindows1252(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<uint8_t>(character);
    }
    for (size_t index = 0; index < kWindows1252From80.size(); ++index) {
        if (kWindows1252From80[index] == character) {
            return static_cast<uint8_t>(0x80 + index);
        }
    }
    return std::nullopt;
}

static_assert(fromWindows1252(0x80) == 0x20AC && toWindows1252(0x20AC) == 0x80);
static_assert(!toWindows1252(0x0100) && toWindows1252(0xE9) == 0xE9);

} // namespace kavri
