// Small text routines shared by the item's subsystems.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

// Reads a decimal integer the way the platform's wide-string-to-long conversion does: leading
// blanks, an optional sign, then digits; 0 without digits. Out-of-range values saturate.
int32_t parseDecimal(std::u16string_view text);

std::u16string decimalText(int64_t value);

// The platform's wide-character lower-casing, for window titles.
char16_t lowerCase(char16_t unit);

// The folder of a backslashed path, without its trailing backslash; empty without a backslash.
std::u16string_view folderOf(std::u16string_view path);

std::u16string widen(std::string_view ascii);

} // namespace kavri
