// The pieces every command's checks are made of: counts and ranges of words, device paths,
// output names and UTF-8 text. A check says what is wrong, or nothing when the words are right.
#pragma once

#include "scenario.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kavri::scenario {

// What is wrong with a line; nullopt when it is right.
using LineFault = std::optional<std::string>;

// The phone's longest path, in UTF-16 units.
constexpr size_t kMaxDevicePathUnits = 259;
// A library path may be longer than the phone allows, so that scenarios can show what the item
// does with one.
constexpr size_t kMaxModulePathUnits = 1024;

int hexDigit(char c);
bool isControl(char c);
// The code point at `at`, stepping past it; nullopt for bytes that are not UTF-8.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at);
bool isUtf8(std::string_view text);
std::optional<long long> integer(const std::string& word);

LineFault expectCount(const ScenarioCommand& command, size_t low, size_t high, const char* usage);
LineFault expectRange(const std::string& word, long long low, long long high,
                      const std::string& what);
LineFault noWords(const ScenarioCommand& command);
LineFault oneOf(const ScenarioCommand& command, const std::set<std::string>& choices,
                const char* usage);
// The words from `from` on are X and Y of a point.
LineFault checkPoint(const ScenarioCommand& command, size_t from);
// A file on the phone: from "\" or relative to the module folder, never above it.
LineFault checkDevicePath(const std::string& path, size_t maxUnits);
// A file named inside a folder, never outside it: no absolute name, no drive, no "..".
LineFault checkNameInside(const std::string& path, const std::string& what,
                          const std::string& folder);

} // namespace kavri::scenario
