// The host's command language: one command a line, words separated by blanks, "quoted words"
// with the escapes \" and \\, and # to the end of the line a comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::host {

struct ScriptLine {
    int number = 0;
    std::vector<std::wstring> words;
};

struct ScriptError {
    int line = 0;
    std::wstring what;
};

// Lines without words are left out.
std::vector<ScriptLine> parseScript(std::wstring_view text, std::optional<ScriptError>& error);

// A UTF-8 text file; nullopt when it cannot be read.
std::optional<std::wstring> readUtf8File(const std::wstring& path);

// Text for the console, in UTF-8.
std::string utf8(std::wstring_view text);
// One line of what the host did, on standard output at once.
void say(const std::wstring& line);

} // namespace kavri::host
