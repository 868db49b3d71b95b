// Text conversions at the simulated phone's boundaries, through ICU.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::sim {

std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view text);
// The phone's 8-bit code page for documents: Windows-1252. Unmappable characters become "?".
std::u16string fromCodePage(std::span<const uint8_t> bytes);
std::vector<uint8_t> toCodePage(std::u16string_view text);
// Folds case the way the phone compares file and key names.
std::u16string foldCase(std::u16string_view text);
// The same into a buffer that is kept, for lookups that allocate nothing.
void foldCaseInto(std::u16string_view text, std::u16string& folded);

} // namespace kavri::sim
