// The companion program's own rules, apart from the item's: which command lines it takes and how
// it reads and changes an entry of a settings document. Plain standard C++ on the document's
// 8-bit text, so that the real KavriTools.exe and the simulated phone's companion run the same
// rules.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::companion {

// The phone settings document, below the folder of the companion and the item.
inline constexpr std::u16string_view phoneSettingsTail = u"\\KavriModes\\KavriPhone.txt";
inline constexpr std::string_view modeKey = "DefaultMode";

enum class CommandKind : uint8_t { SetMode, Lock, Tools, Refused };

struct Command {
    CommandKind kind = CommandKind::Refused;
    int32_t mode = 0; // SetMode's number
};

// "SetMode N" with N of one to nine decimal digits, "Lock" and "Tools", each exactly so; any
// other line is refused.
template <typename Char> Command parseCommand(std::basic_string_view<Char> line) {
    constexpr std::string_view setMode = "SetMode ";
    constexpr size_t maxDigits = 9; // every such number fits in 32 bits
    const auto is = [&line](std::string_view word) {
        return line.size() == word.size() && std::equal(word.begin(), word.end(), line.begin());
    };
    if (is("Lock")) {
        return {CommandKind::Lock};
    }
    if (is("Tools")) {
        return {CommandKind::Tools};
    }
    if (line.size() <= setMode.size() || line.size() > setMode.size() + maxDigits ||
        !std::equal(setMode.begin(), setMode.end(), line.begin())) {
        return {};
    }
    int32_t mode = 0;
    for (const Char c : line.substr(setMode.size())) {
        if (c < Char('0') || c > Char('9')) {
            return {};
        }
        mode = mode * 10 + static_cast<int32_t>(c - Char('0'));
    }
    return {CommandKind::SetMode, mode};
}

// A document's text: its bytes up to the first NUL.
inline std::string documentText(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

// Where an entry's value lies: from `begin` up to the ">" at `end`.
struct ValueSpan {
    size_t begin;
    size_t end;
};

// The first "<KEY :" of the text, its value behind ": " up to the next ">".
inline std::optional<ValueSpan> findValue(std::string_view text, std::string_view key) {
    const std::string search = "<" + std::string(key) + " :";
    const size_t entry = text.find(search);
    if (key.empty() || entry == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t begin = entry + search.size() + 1;
    const size_t end = text.find('>', entry);
    if (end == std::string_view::npos || end < begin) {
        return std::nullopt;
    }
    return ValueSpan{begin, end};
}

inline std::optional<std::string> settingValue(std::string_view text, std::string_view key) {
    const auto span = findValue(text, key);
    return span ? std::optional(std::string(text.substr(span->begin, span->end - span->begin)))
                : std::nullopt;
}

// The text with KEY's first value replaced by VALUE, or with the entry added on its own line
// before the first notification, "SwitchMode" or "NumbersList" entry or the closing root tag,
// else at the end. Lines end in CR LF, as the documents do on disk.
inline std::string withSetting(std::string text, std::string_view key, std::string_view value) {
    if (const auto span = findValue(text, key)) {
        return text.replace(span->begin, span->end - span->begin, value);
    }
    if (key.empty() || text.find("<" + std::string(key) + " :") != std::string::npos) {
        return text; // an entry without its ">" stays as it is
    }
    const std::string line = "\t<" + std::string(key) + " : " + std::string(value) + ">\r\n";
    constexpr std::array anchors = {std::string_view("\t<Notification"),
                                    std::string_view("\t<SwitchMode"),
                                    std::string_view("\t<NumbersList"), std::string_view("<\\")};
    for (const std::string_view anchor : anchors) {
        if (const size_t at = text.find(anchor); at != std::string::npos) {
            return text.insert(at, line);
        }
    }
    return text + line;
}

} // namespace kavri::companion
