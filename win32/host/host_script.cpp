/*
 * Turns script text into numbered lines of words and converts between UTF-8 files, wide strings
 * and console output. Parsing cuts the text at line feeds, splits each piece into words and stops
 * at the first unclosed quote. Lines keep their number in the file, so later errors can point at
 * the source even though empty lines are dropped.
 */
#include "host_script.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <windows.h>

namespace kavri::host {

namespace {

// The carriage return counts as blank because lines are cut at the line feed alone; otherwise a
// CRLF file would end its lines with a stray character.
bool blank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r';
}

// Reads one quoted word starting after its opening quote; false when it is not closed.
bool quotedWord(std::wstring_view line, size_t& at, std::wstring& word) {
    while (at < line.size()) {
        const wchar_t c = line[at++];
        if (c == L'"') {
            return true;
        }
        // A backslash before any other character stays as it is, so "C:\temp" needs no doubling,
        // while "a\\b" yields a\b.
        if (c == L'\\' && at < line.size() && (line[at] == L'"' || line[at] == L'\\')) {
            word += line[at++];
        } else {
            word += c;
        }
    }
    return false;
}

std::optional<std::vector<std::wstring>> wordsOf(std::wstring_view line) {
    std::vector<std::wstring> words;
    size_t at = 0;
    while (at < line.size()) {
        if (blank(line[at])) {
            ++at;
        } else if (line[at] == L'#') {
            break;
        } else if (line[at] == L'"') {
            std::wstring word;
            ++at;
            if (!quotedWord(line, at, word)) {
                return std::nullopt;
            }
            // The word is kept even when empty, so "" can stand as an argument.
            words.push_back(word);
        } else {
            const size_t start = at;
            // Only a blank ends a bare word; a quote inside it is an ordinary character, so a"b c"
            // gives a"b and c".
            while (at < line.size() && !blank(line[at])) {
                ++at;
            }
            words.emplace_back(line.substr(start, at - start));
        }
    }
    return words;
}

} // namespace

std::vector<ScriptLine> parseScript(std::wstring_view text, std::optional<ScriptError>& error) {
    std::vector<ScriptLine> lines;
    int number = 0;
    size_t start = 0;
    // The bound is inclusive, so text after the last line feed is read even when empty. The loop
    // ends because a line without a line feed sets end to the size and start to one past it.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(L'\n', start), text.size());
        ++number;
        const auto words = wordsOf(text.substr(start, end - start));
        if (!words) {
            // The lines already parsed are dropped as well, so a caller never gets half a script.
            // The error is written only here; success leaves it untouched.
            error = ScriptError{number, L"a quoted word is not closed"};
            return {};
        }
        if (!words->empty()) {
            lines.push_back(ScriptLine{number, *words});
        }
        start = end + 1;
    }
    return lines;
}

std::optional<std::wstring> readUtf8File(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    DWORD read = 0;
    std::string bytes;
    if (GetFileSizeEx(file, &size) != 0 && size.QuadPart <= INT_MAX) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    }
    CloseHandle(file);
    // Refuses a short read, and a file above INT_MAX bytes, which was never read and so left the
    // buffer empty. An empty file passes and gives empty text.
    if (read != bytes.size() || (bytes.empty() && size.QuadPart != 0)) {
        return std::nullopt;
    }
    const int length = static_cast<int>(bytes.size());
    // The first call only measures and the second converts. The explicit length keeps a terminator
    // out of the count.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(needed, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), needed);
    return text;
}

std::string utf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(needed, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

void say(const std::wstring& line) {
    std::printf("%s\n", utf8(line).c_str());
    // Flushed per line so that redirected output does not wait in the buffer.
    std::fflush(stdout);
}

} // namespace kavri::host
