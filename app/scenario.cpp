#include "scenario.h"

#include "common/utf8.h"
#include "expect_lines.h"
#include "locale/locale_formatter.h"
#include "registry/registry_tree.h"
#include "registry/windows_1252.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace kavri::app {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The host's longest file name, in bytes, and the phone's longest path, in UTF-16 units.
constexpr size_t kMaxHostNameBytes = 255;
constexpr size_t kMaxDevicePathUnits = 259;
// A library path may be longer than the phone allows, so that scenarios can show what the item
// does with one.
constexpr size_t kMaxModulePathUnits = 1024;
// A file of exactly 67108864 bytes still passes. The message in readWholeFile spells the limit out
// as 64 MiB, so the two have to change together.
constexpr uintmax_t kMaxReadBytes = uintmax_t{64} << 20;

struct LineError {
    std::string message;
};

// A word as read, with the bytes that came from \xHH marked.
struct Word {
    std::string text;
    // One flag per byte of text. toCodePage indexes both with the same position, so bytes go in
    // through push, which keeps the lengths equal.
    std::vector<bool> escaped;

    void push(char byte, bool fromEscape) {
        text.push_back(byte);
        escaped.push_back(fromEscape);
    }
};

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

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        if (!nextCodePoint(text, at)) {
            return false;
        }
    }
    return true;
}

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();) {
        units += nextCodePoint(utf8, at).value_or(0) >= 0x10000 ? 2 : 1;
    }
    return units;
}

// The escape after a backslash at `at`; false when the backslash starts no escape.
bool readEscape(std::string_view line, size_t& at, Word& word) {
    // The two strings run in parallel: a letter's position in the first picks its byte in the
    // second, so r at 1 gives a carriage return. These bytes are pushed as literal text, not as
    // raw ones.
    constexpr std::string_view plain = "trn\\\"";
    constexpr std::string_view meant = "\t\r\n\\\"";
    if (at >= line.size()) {
        return false;
    }
    if (const size_t index = plain.find(line[at]); index != plain.npos) {
        word.push(meant[index], false);
        ++at;
        return true;
    }
    const bool hex = line[at] == 'x' && at + 2 < line.size() && hexDigit(line[at + 1]) >= 0 &&
                     hexDigit(line[at + 2]) >= 0;
    if (!hex) {
        return false;
    }
    // \x41 gives 4 * 16 + 1 = 65, the letter A. The mark lets toCodePage copy the byte untouched,
    // and the step of 3 passes the x and both digits.
    word.push(static_cast<char>(hexDigit(line[at + 1]) * 16 + hexDigit(line[at + 2])), true);
    at += 3;
    return true;
}

// Splits a line into words; nullopt and a message for a broken quote.
std::optional<std::vector<Word>> splitWords(std::string_view line, std::string& message) {
    std::vector<Word> words;
    size_t at = 0;
    while (at < line.size()) {
        if (isBlank(line[at])) {
            ++at;
            continue;
        }
        Word word;
        // Outside quotes only a blank ends the word: backslashes stay as they are, and ab"c d"
        // becomes the two words ab"c and d".
        if (line[at] != '"') {
            while (at < line.size() && !isBlank(line[at])) {
                word.push(line[at++], false);
            }
            words.push_back(std::move(word));
            continue;
        }
        ++at;
        bool closed = false;
        while (at < line.size() && !closed) {
            const char c = line[at++];
            closed = c == '"';
            // readEscape moves the position only when it succeeds. Otherwise the backslash itself
            // is kept and the next round reads the character after it as usual.
            if (!closed && (c != '\\' || !readEscape(line, at, word))) {
                word.push(c, false);
            }
        }
        if (!closed) {
            message = "a quoted text is not closed";
            return std::nullopt;
        }
        // "a"b is refused rather than joined or split in two. An empty pair of quotes is fine and
        // gives an empty word.
        if (at < line.size() && !isBlank(line[at])) {
            message = "a quoted text must be followed by a blank";
            return std::nullopt;
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Literal text through the code page, escaped bytes as they are.
std::optional<std::string> toCodePage(const Word& word, std::string& message) {
    std::string bytes;
    for (size_t at = 0; at < word.text.size();) {
        if (word.escaped[at]) {
            bytes.push_back(word.text[at++]);
            continue;
        }
        const size_t start = at;
        // A character may take several bytes here and one in the result: é comes in as C3 A9 and
        // goes out as E9. parseLine has already checked the line as UTF-8, so an unescaped
        // character is whole and does not run into an escaped byte.
        const auto point = nextCodePoint(word.text, at);
        const auto byte = point ? sim::toWindows1252(*point) : std::nullopt;
        if (!byte) {
            message = "write's text holds '" + word.text.substr(start, at - start) +
                      "', which Windows-1252 cannot hold (\\xHH gives any byte)";
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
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

std::optional<LineError> expectCount(const ScenarioCommand& command, size_t low, size_t high,
                                     const char* usage) {
    if (command.words.size() < low || command.words.size() > high) {
        return LineError{command.name + " takes: " + usage};
    }
    return std::nullopt;
}

std::optional<LineError> expectRange(const std::string& word, long long low, long long high,
                                     const std::string& what) {
    const auto value = integer(word);
    if (!value || *value < low || *value > high) {
        return LineError{what + " must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + word + "'"};
    }
    return std::nullopt;
}

bool validDate(int year, int month, int day) {
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Numbers of the given digit counts between single separators, and nothing else.
std::optional<std::vector<int>> fields(const std::string& word, char separator,
                                       std::initializer_list<size_t> digits) {
    std::vector<int> values;
    size_t at = 0;
    for (const size_t count : digits) {
        if (!values.empty() && (at >= word.size() || word[at++] != separator)) {
            return std::nullopt;
        }
        const std::string part = word.substr(at, count);
        if (part.size() != count ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        values.push_back(std::stoi(part));
        at += count;
        if (at == word.size() && values.size() >= 2) {
            break;
        }
    }
    if (at != word.size()) {
        return std::nullopt;
    }
    return values;
}

std::optional<LineError> checkClock(const ScenarioCommand& command) {
    if (auto error = expectCount(command, 2, 2, "YYYY-MM-DD HH:MM[:SS]")) {
        return error;
    }
    const auto date = fields(command.words[0], '-', {4, 2, 2});
    if (!date || date->size() != 3 || !validDate((*date)[0], (*date)[1], (*date)[2])) {
        return LineError{"clock needs a real date as YYYY-MM-DD, not '" + command.words[0] + "'"};
    }
    const auto time = fields(command.words[1], ':', {2, 2, 2});
    if (!time || (*time)[0] > 23 || (*time)[1] > 59 || (time->size() == 3 && (*time)[2] > 59)) {
        return LineError{"clock needs a time as HH:MM or HH:MM:SS, not '" + command.words[1] + "'"};
    }
    return std::nullopt;
}

std::optional<LineError> checkColour(const std::string& word) {
    const bool shaped =
        word.size() == 7 && word[0] == '#' &&
        std::all_of(word.begin() + 1, word.end(), [](char c) { return hexDigit(c) >= 0; });
    if (!shaped) {
        return LineError{"a colour is written #rrggbb, not '" + word + "'"};
    }
    return std::nullopt;
}

std::optional<LineError> checkPoint(const ScenarioCommand& command, size_t from) {
    for (size_t i = from; i < command.words.size(); ++i) {
        if (auto error = expectRange(command.words[i], 0, 65535, i == from ? "X" : "Y")) {
            return error;
        }
    }
    return std::nullopt;
}

bool isControl(char c) {
    return static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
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

std::optional<LineError> checkNameLengths(const std::vector<std::string_view>& names,
                                          const std::string& path) {
    for (const auto name : names) {
        if (name.size() > kMaxHostNameBytes) {
            return LineError{"a name in '" + path.substr(0, 40) + "...' is longer than " +
                             std::to_string(kMaxHostNameBytes) + " bytes, the host's limit"};
        }
    }
    return std::nullopt;
}

// A file on the phone: from "\" or relative to the module folder, never above it.
std::optional<LineError> checkDevicePath(const std::string& path, size_t maxUnits) {
    if (path.empty()) {
        return LineError{"a device path is needed, not \"\""};
    }
    constexpr std::string_view forbidden = "<>:\"/|?*";
    for (const char c : path) {
        if (isControl(c) || forbidden.find(c) != forbidden.npos) {
            return LineError{
                "the device path '" + path + "' holds a character the phone's names cannot hold: " +
                (isControl(c) ? std::string("a control character") : std::string(1, c)) +
                " (device paths use \\ and have no drive)"};
        }
    }
    if (utf16Length(path) > maxUnits) {
        return LineError{"the device path '" + path.substr(0, 40) + "...' is longer than " +
                         std::to_string(maxUnits) + " characters"};
    }
    const auto names = namesOf(std::string_view(path).substr(path.front() == '\\' ? 1 : 0), "\\");
    for (const auto name : names) {
        if (name.empty() || name == "." || name == "..") {
            return LineError{"the device path '" + path +
                             "' has an empty, '.' or '..' name; a path starts at \\ or in the "
                             "module folder and names each folder"};
        }
    }
    return checkNameLengths(names, path);
}

// A file in the output folder, never outside it.
std::optional<LineError> checkOutputName(const std::string& path) {
    const auto names = namesOf(path, "/\\");
    const bool outside =
        path.empty() || path.front() == '/' || path.front() == '\\' ||
        path.find(':') != path.npos || names.back().empty() || names.back() == "." ||
        std::any_of(names.begin(), names.end(), [](auto name) { return name == ".."; });
    if (outside) {
        return LineError{"a screenshot is named inside the output folder, not '" + path + "'"};
    }
    if (std::any_of(path.begin(), path.end(), isControl)) {
        return LineError{"a screenshot's name cannot hold a control character"};
    }
    return checkNameLengths(names, path);
}

using Check = std::function<std::optional<LineError>(const ScenarioCommand&)>;

std::optional<LineError> noWords(const ScenarioCommand& command) {
    return expectCount(command, 0, 0, "no words");
}

std::optional<LineError> checkScreen(const ScenarioCommand& c) {
    if (auto e = expectCount(c, 3, 4, "W H DPI [DPIY]")) {
        return e;
    }
    if (auto e = expectRange(c.words[0], 16, 4096, "W")) {
        return e;
    }
    if (auto e = expectRange(c.words[1], 16, 4096, "H")) {
        return e;
    }
    for (size_t i = 2; i < c.words.size(); ++i) {
        if (auto e = expectRange(c.words[i], 48, 600, "DPI")) {
            return e;
        }
    }
    return std::nullopt;
}

std::optional<LineError> checkLocale(const ScenarioCommand& c) {
    if (auto e = expectCount(c, 1, 1, "NAME")) {
        return e;
    }
    if (sim::LocaleFormatter::create(c.words[0])) {
        return std::nullopt;
    }
    std::string known;
    for (const auto& name : sim::LocaleFormatter::knownLocales()) {
        known += " " + name;
    }
    return LineError{"no date and time pictures for locale '" + c.words[0] + "'; known:" + known};
}

std::optional<LineError> checkPointCommand(const ScenarioCommand& c) {
    if (auto e = expectCount(c, 2, 2, "X Y")) {
        return e;
    }
    return checkPoint(c, 0);
}

std::optional<LineError> checkOptions(const ScenarioCommand& c) {
    static const std::map<std::string, size_t> verbs = {{"open", 0}, {"click", 1}, {"type", 1},
                                                        {"up", 0},   {"down", 0},  {"ok", 0}};
    const auto verb = c.words.empty() ? verbs.end() : verbs.find(c.words[0]);
    if (verb == verbs.end() || c.words.size() != verb->second + 1) {
        return LineError{"options takes: open, click \"LABEL\", type \"TEXT\", up, down or ok"};
    }
    return std::nullopt;
}

std::optional<LineError> oneOf(const ScenarioCommand& c, const std::set<std::string>& choices,
                               const char* usage) {
    if (c.words.size() != 1 || !choices.contains(c.words[0])) {
        return LineError{c.name + " takes: " + usage};
    }
    return std::nullopt;
}

// A command whose first word is a device path.
Check devicePathCommand(size_t count, const char* usage, size_t maxUnits) {
    return [=](const ScenarioCommand& c) -> std::optional<LineError> {
        if (auto e = expectCount(c, count, count, usage)) {
            return e;
        }
        return checkDevicePath(c.words[0], maxUnits);
    };
}

const std::map<std::string, Check>& checks() {
    static const std::map<std::string, Check> table = {
        {"screen", checkScreen},
        {"locale", checkLocale},
        {"clock", checkClock},
        {"module", devicePathCommand(1, "\"PATH\"", kMaxModulePathUnits)},
        {"operator",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (c.words.size() == 1 && c.words[0] == "none") {
                 return std::nullopt;
             }
             if (auto e = expectCount(c, 2, 2, "\"NAME\" LEVEL, or none")) {
                 return e;
             }
             return expectRange(c.words[1], 0, 65535, "LEVEL");
         }},
        {"lines",
         [](const ScenarioCommand& c) { return expectCount(c, 1, 64, "\"NAME\" ..., or none"); }},
        {"write", devicePathCommand(2, "\"PATH\" \"TEXT\"", kMaxDevicePathUnits)},
        {"delete", devicePathCommand(1, "\"PATH\"", kMaxDevicePathUnits)},
        {"registry",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (auto e = expectCount(c, 1, 1, "\"FILE.reg\"")) {
                 return e;
             }
             if (c.words[0].empty() ||
                 std::any_of(c.words[0].begin(), c.words[0].end(), isControl)) {
                 return LineError{"registry needs a file name without control characters"};
             }
             return std::nullopt;
         }},
        {"window", [](const ScenarioCommand& c) { return expectCount(c, 1, 1, "\"TITLE\""); }},
        {"companion",
         [](const ScenarioCommand& c) {
             return oneOf(c, {"absent", "present"}, "absent, or present");
         }},
        {"colors",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (auto e = expectCount(c, 3, 3, "#TEXT #HIGHLIGHT #HIGHLIGHTEDTEXT")) {
                 return e;
             }
             for (const auto& word : c.words) {
                 if (auto e = checkColour(word)) {
                     return e;
                 }
             }
             return std::nullopt;
         }},
        {"start",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (c.words.empty() || (c.words.size() == 1 && c.words[0] == "disabled")) {
                 return std::nullopt;
             }
             return LineError{"start takes: nothing, or disabled"};
         }},
        {"stop", noWords},
        {"wait",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (auto e = expectCount(c, 1, 1, "MS")) {
                 return e;
             }
             return expectRange(c.words[0], 0, 366LL * 24 * 3600 * 1000, "MS");
         }},
        {"inspect", noWords},
        {"shot",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             const bool item = c.words.size() == 2 && c.words[0] == "item";
             if (!(c.words.size() == 1 || item)) {
                 return LineError{"shot takes: \"FILE.png\", or item \"FILE.png\""};
             }
             return checkOutputName(c.words.back());
         }},
        {"tap", checkPointCommand},
        {"hold", checkPointCommand},
        {"select", noWords},
        {"deselect", noWords},
        {"key",
         [](const ScenarioCommand& c) {
             return oneOf(c, {"left", "right", "up", "down"}, "left, right, up or down");
         }},
        {"action",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (c.words.size() != 0 && c.words.size() != 2) {
                 return LineError{"action takes: nothing, or X Y"};
             }
             return checkPoint(c, 0);
         }},
        {"refresh", noWords},
        {"clearcache", noWords},
        {"query", noWords},
        {"expect",
         [](const ScenarioCommand& c) -> std::optional<LineError> {
             if (auto message = checkExpectation(c)) {
                 return LineError{*message};
             }
             return std::nullopt;
         }},
        {"options", checkOptions},
    };
    return table;
}

std::string knownCommands() {
    std::string known;
    for (const auto& entry : checks()) {
        known += (known.empty() ? "" : ", ") + entry.first;
    }
    return known;
}

// The words of a command as the runner takes them: UTF-8, and write's text in the code page.
std::optional<LineError> commandOf(std::vector<Word>& words, ScenarioCommand& command) {
    command.name = words.front().text;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string message;
        if (command.name == "write" && i == 2) {
            auto bytes = toCodePage(words[i], message);
            if (!bytes) {
                return LineError{message};
            }
            command.words.push_back(std::move(*bytes));
        } else if (isUtf8(words[i].text)) {
            command.words.push_back(std::move(words[i].text));
        } else {
            return LineError{"word " + std::to_string(i) +
                             " is not UTF-8 text; \\xHH gives raw bytes only in write's text"};
        }
    }
    return std::nullopt;
}

// The next line without its end (LF, CR LF or CR); false after the last one.
bool nextLine(std::string_view text, size_t& start, std::string_view& line) {
    // The start goes one past the size once the last line is taken. A text ending in a line end
    // therefore yields one more, empty line, which parseLine skips.
    if (start > text.size()) {
        return false;
    }
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    line = text.substr(start, end - start);
    // CR LF is passed as one line end; taken as two it would add an empty line and shift the line
    // numbers in messages.
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
    return true;
}

std::optional<LineError> parseLine(std::string_view line, bool& started,
                                   std::optional<ScenarioCommand>& parsed) {
    if (!isUtf8(line)) {
        return LineError{"the line is not UTF-8 text"};
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == line.npos || line[first] == '#') {
        return std::nullopt;
    }
    std::string message;
    auto words = splitWords(line, message);
    if (!words) {
        return LineError{message};
    }
    ScenarioCommand command;
    if (auto error = commandOf(*words, command)) {
        return error;
    }
    const auto check = checks().find(command.name);
    if (check == checks().end()) {
        return LineError{"unknown command '" + command.name + "'; the commands are " +
                         knownCommands()};
    }
    if (auto error = check->second(command)) {
        return error;
    }
    if (command.name == "module" && started) {
        return LineError{"module must come before the first start (or after a stop)"};
    }
    started = command.name == "start" || (started && command.name != "stop");
    parsed = std::move(command);
    return std::nullopt;
}

// Runs on parsed commands, since it takes the path from the first word. A relative path counts
// from the scenario's folder; an absolute one replaces that folder.
std::optional<ScenarioError> checkRegistryFiles(const Scenario& scenario) {
    for (const auto& command : scenario.commands) {
        if (command.name != "registry") {
            continue;
        }
        const auto path = std::filesystem::path(scenario.file).parent_path() / command.words[0];
        std::string text;
        if (const auto reason = readWholeFile(path, text)) {
            return ScenarioError{scenario.file, command.line,
                                 "the registry file " + path.string() + " " + *reason};
        }
        // A fresh tree for each file, dropped after the import: only the fault matters here, and
        // one file's keys cannot affect the check of the next.
        sim::RegistryTree scratch;
        if (const auto bad = sim::importRegText(scratch, text)) {
            return ScenarioError{scenario.file, command.line,
                                 "in " + path.string() + ":" + std::to_string(bad->line) + ": " +
                                     bad->message};
        }
    }
    return std::nullopt;
}

} // namespace

std::string ScenarioError::text() const {
    return file + (line == 0 ? "" : ":" + std::to_string(line)) + ": " + message;
}

std::optional<ScenarioError> parseScenario(std::string_view text, const std::string& file,
                                           Scenario& scenario) {
    scenario.file = file;
    scenario.commands.clear();
    if (text.starts_with(kUtf8Bom)) {
        text.remove_prefix(kUtf8Bom.size());
    }
    size_t lineNumber = 0;
    size_t start = 0;
    bool started = false;
    std::string_view line;
    while (nextLine(text, start, line)) {
        ++lineNumber;
        std::optional<ScenarioCommand> command;
        if (const auto error = parseLine(line, started, command)) {
            return ScenarioError{file, lineNumber, error->message};
        }
        if (command) {
            command->line = lineNumber;
            scenario.commands.push_back(std::move(*command));
        }
    }
    return std::nullopt;
}

// The reasons of readWholeFile are worded to complete a sentence, as in "the scenario file does
// not exist". Registry files come last, once the whole text has parsed.
std::optional<ScenarioError> loadScenario(const std::string& path, Scenario& scenario) {
    std::string text;
    if (const auto reason = readWholeFile(path, text)) {
        return ScenarioError{path, 0, "the scenario file " + *reason};
    }
    if (auto error = parseScenario(text, path, scenario)) {
        return error;
    }
    return checkRegistryFiles(scenario);
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& text) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Asked before the error code, because a missing path may set that too and would then get the
    // vaguer message.
    if (status.type() == std::filesystem::file_type::not_found) {
        return "does not exist";
    }
    if (error) {
        return "cannot be read: " + error.message();
    }
    if (status.type() == std::filesystem::file_type::directory) {
        return "is a folder, not a file";
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return "is not a plain file";
    }
    if (std::filesystem::file_size(path, error) > kMaxReadBytes) {
        return "is larger than 64 MiB";
    }
    // Binary mode keeps the line ends as they are in the file; nextLine copes with each kind.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "cannot be opened: " + std::generic_category().message(errno);
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return "cannot be read";
    }
    return std::nullopt;
}

} // namespace kavri::app
