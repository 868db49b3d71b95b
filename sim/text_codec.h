// Text conversions at the simulated phone's boundaries.
#pragma once

#include "common/utf8.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::sim {

// The common conversions, under the names the phone's callers use.
using kavri::fromUtf8;
using kavri::toUtf8;

// The phone's 8-bit code page for documents: Windows-1252. Unmappable characters become "?".
std::u16string fromCodePage(std::span<const uint8_t> bytes);
std::vector<uint8_t> toCodePage(std::u16string_view text);
// Folds case the way the phone compares file and key names.
std::u16string foldCase(std::u16string_view text);
// The same into a buffer that is kept, for lookups that allocate nothing.
void foldCaseInto(std::u16string_view text, std::u16string& folded);

} // namespace kavri::sim
