#include "scenario_words.h"

#include "common/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace kavri::scenario {

namespace {

// The host's longest file name, in bytes.
constexpr size_t kMaxHostNameBytes = 255;

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();) {
        units += nextCodePoint(utf8, at).value_or(0) >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::vector<std::string_view> namesOf(std::string_view path, std::string_view separators) {
    std::vector<std::string_view> names;
    size_t start = 0;
    for (size_t end = 0; end <= path.size(); ++end) {
        if (end == path.size() || separators.find(path[end]) != separators.npos) {
            names.push_back(path.substr(start, end - start));
            start = end + 1;
        }
    }
    return names;
}

LineFault checkNameLengths(const std::vector<std::string_view>& names, const std::string& path) {
    for (const auto name : names) {
        if (name.size() > kMaxHostNameBytes) {
            return "a name in '" + path.substr(0, 40) + "...' is longer than " +
                   std::to_string(kMaxHostNameBytes) + " bytes, the host's limit";
        }
    }
    return std::nullopt;
}

} // namespace

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isControl(char c) {
    return static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
}

std::optional<char32_t> nextCodePoint(std::string_view text, size_t& at) {
    return kavri::nextCodePoint(text, at);
}

bool isUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (!nextCodePoint(text, at)) {
            return false;
        }
    }
    return true;
}

std::optional<long long> integer(const std::string& word) {
    long long value = 0;
    const auto* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

LineFault expectCount(const ScenarioCommand& command, size_t low, size_t high, const char* usage) {
    if (command.words.size() < low || command.words.size() > high) {
        return command.name + " takes: " + usage;
    }
    return std::nullopt;
}

LineFault expectRange(const std::string& word, long long low, long long high,
                      const std::string& what) {
    const auto value = integer(word);
    if (!value || *value < low || *value > high) {
        return what + " must be a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", not '" + word + "'";
    }
    return std::nullopt;
}

LineFault noWords(const ScenarioCommand& command) {
    return expectCount(command, 0, 0, "no words");
}

LineFault oneOf(const ScenarioCommand& command, const std::set<std::string>& choices,
                const char* usage) {
    if (command.words.size() != 1 || !choices.contains(command.words[0])) {
        return command.name + " takes: " + usage;
    }
    return std::nullopt;
}

LineFault checkPoint(const ScenarioCommand& command, size_t from) {
    for (size_t i = from; i < command.words.size(); ++i) {
        if (auto fault = expectRange(command.words[i], 0, 65535, i == from ? "X" : "Y")) {
            return fault;
        }
    }
    return std::nullopt;
}

LineFault checkDevicePath(const std::string& path, size_t maxUnits) {
    if (path.empty()) {
        return std::string("a device path is needed, not \"\"");
    }
    constexpr std::string_view forbidden = "<>:\"/|?*";
    for (const char c : path) {
        if (isControl(c) || forbidden.find(c) != forbidden.npos) {
            return "the device path '" + path +
                   "' holds a character the phone's names cannot hold: " +
                   (isControl(c) ? std::string("a control character") : std::string(1, c)) +
                   " (device paths use \\ and have no drive)";
        }
    }
    if (utf16Length(path) > maxUnits) {
        return "the device path '" + path.substr(0, 40) + "...' is longer than " +
               std::to_string(maxUnits) + " characters";
    }
    const auto names = namesOf(std::string_view(path).substr(path.front() == '\\' ? 1 : 0), "\\");
    for (const auto name : names) {
        if (name.empty() || name == "." || name == "..") {
            return "the device path '" + path +
                   "' has an empty, '.' or '..' name; a path starts at \\ or in the module "
                   "folder and names each folder";
        }
    }
    return checkNameLengths(names, path);
}

LineFault checkNameInside(const std::string& path, const std::string& what,
                          const std::string& folder) {
    const auto names = namesOf(path, "/\\");
    const bool outside =
        path.empty() || path.front() == '/' || path.front() == '\\' ||
        path.find(':') != path.npos || names.back().empty() || names.back() == "." ||
        std::any_of(names.begin(), names.end(), [](auto name) { return name == ".."; });
    if (outside) {
        return what + " is named inside the " + folder + ", not '" + path + "'";
    }
    if (std::any_of(path.begin(), path.end(), isControl)) {
        return what + "'s name cannot hold a control character";
    }
    return checkNameLengths(names, path);
}

} // namespace kavri::scenario
