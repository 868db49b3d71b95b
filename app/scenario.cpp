#include "scenario.h"

#include "expect.h"
#include "locale/locale_formatter.h"
#include "registry/registry_tree.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace kavri::app {

namespace {

struct LineError {
    std::string message;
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

// Splits a line into words; nullopt and a message for a broken quote or escape.
std::optional<std::vector<std::string>> splitWords(std::string_view line, std::string& message) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '#') {
            break;
        }
        std::string word;
        if (c != '"') {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                word.push_back(line[at++]);
            }
            words.push_back(std::move(word));
            continue;
        }
        ++at;
        bool closed = false;
        while (at < line.size()) {
            const char q = line[at++];
            if (q == '"') {
                closed = true;
                break;
            }
            if (q != '\\') {
                word.push_back(q);
                continue;
            }
            if (at >= line.size()) {
                message = "a backslash ends the line inside a quoted text";
                return std::nullopt;
            }
            const char e = line[at++];
            switch (e) {
            case 't':
                word.push_back('\t');
                break;
            case 'r':
                word.push_back('\r');
                break;
            case 'n':
                word.push_back('\n');
                break;
            case '\\':
                word.push_back('\\');
                break;
            case '"':
                word.push_back('"');
                break;
            case 'x': {
                const int high = at < line.size() ? hexDigit(line[at]) : -1;
                const int low = at + 1 < line.size() ? hexDigit(line[at + 1]) : -1;
                if (high < 0 || low < 0) {
                    message = "\\x needs two hex digits";
                    return std::nullopt;
                }
                word.push_back(static_cast<char>(high * 16 + low));
                at += 2;
                break;
            }
            default:
                message =
                    std::string("unknown escape \\") + e + " (use \\t \\r \\n \\\\ \\\" \\xHH)";
                return std::nullopt;
            }
        }
        if (!closed) {
            message = "a quoted text is not closed";
            return std::nullopt;
        }
        if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
            message = "a quoted text must be followed by a blank";
            return std::nullopt;
        }
        words.push_back(std::move(word));
    }
    return words;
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

std::optional<LineError> checkClock(const ScenarioCommand& command) {
    if (auto error = expectCount(command, 2, 2, "YYYY-MM-DD HH:MM[:SS]")) {
        return error;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char extra = 0;
    const bool dateRead =
        std::sscanf(command.words[0].c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &extra) == 3;
    const int timeParts =
        std::sscanf(command.words[1].c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &extra);
    if (!dateRead || !validDate(year, month, day)) {
        return LineError{"clock needs a real date as YYYY-MM-DD, not '" + command.words[0] + "'"};
    }
    if ((timeParts != 2 && timeParts != 3) || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0) {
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

using Check =
    std::function<std::optional<LineError>(const ScenarioCommand&, const std::string& file)>;

std::optional<LineError> noWords(const ScenarioCommand& command) {
    return expectCount(command, 0, 0, "no words");
}

const std::map<std::string, Check>& checks() {
    static const std::map<std::string, Check> table = {
        {"screen",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 3, 4, "W H DPI [DPIY]"))
                 return e;
             if (auto e = expectRange(c.words[0], 16, 4096, "W"))
                 return e;
             if (auto e = expectRange(c.words[1], 16, 4096, "H"))
                 return e;
             for (size_t i = 2; i < c.words.size(); ++i)
                 if (auto e = expectRange(c.words[i], 48, 600, "DPI"))
                     return e;
             return std::nullopt;
         }},
        {"locale",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 1, 1, "NAME"))
                 return e;
             if (!sim::LocaleFormatter::create(c.words[0])) {
                 std::string known;
                 for (const auto& name : sim::LocaleFormatter::knownLocales())
                     known += " " + name;
                 return LineError{"no date and time pictures for locale '" + c.words[0] +
                                  "'; known:" + known};
             }
             return std::nullopt;
         }},
        {"clock", [](const ScenarioCommand& c, const std::string&) { return checkClock(c); }},
        {"module",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 1, 1, "\"PATH\""))
                 return e;
             if (c.words[0].empty())
                 return LineError{"module needs the library's device path"};
             return std::nullopt;
         }},
        {"operator",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (c.words.size() == 1 && c.words[0] == "none")
                 return std::nullopt;
             if (auto e = expectCount(c, 2, 2, "\"NAME\" LEVEL, or none"))
                 return e;
             return expectRange(c.words[1], 0, 65535, "LEVEL");
         }},
        {"lines",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             return expectCount(c, 1, 64, "\"NAME\" ..., or none");
         }},
        {"write", [](const ScenarioCommand& c,
                     const std::string&) { return expectCount(c, 2, 2, "\"PATH\" \"TEXT\""); }},
        {"delete", [](const ScenarioCommand& c,
                      const std::string&) { return expectCount(c, 1, 1, "\"PATH\""); }},
        {"registry",
         [](const ScenarioCommand& c, const std::string& file) -> std::optional<LineError> {
             if (auto e = expectCount(c, 1, 1, "\"FILE.reg\""))
                 return e;
             const auto path = std::filesystem::path(file).parent_path() / c.words[0];
             std::ifstream in(path, std::ios::binary);
             if (!in)
                 return LineError{"cannot read the registry file " + path.string()};
             const std::string text((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
             sim::RegistryTree scratch;
             if (const auto bad = sim::importRegText(scratch, text))
                 return LineError{"in " + path.string() + ":" + std::to_string(bad->line) + ": " +
                                  bad->message};
             return std::nullopt;
         }},
        {"window", [](const ScenarioCommand& c,
                      const std::string&) { return expectCount(c, 1, 1, "\"TITLE\""); }},
        {"companion",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (c.words.size() != 1 || (c.words[0] != "absent" && c.words[0] != "present"))
                 return LineError{"companion takes: absent, or present"};
             return std::nullopt;
         }},
        {"colors",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 3, 3, "#TEXT #HIGHLIGHT #HIGHLIGHTEDTEXT"))
                 return e;
             for (const auto& word : c.words)
                 if (auto e = checkColour(word))
                     return e;
             return std::nullopt;
         }},
        {"start",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (c.words.empty() || (c.words.size() == 1 && c.words[0] == "disabled"))
                 return std::nullopt;
             return LineError{"start takes: nothing, or disabled"};
         }},
        {"stop", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"wait",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 1, 1, "MS"))
                 return e;
             return expectRange(c.words[0], 0, 366LL * 24 * 3600 * 1000, "MS");
         }},
        {"inspect", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"shot",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             const bool item = c.words.size() == 2 && c.words[0] == "item";
             if (!(c.words.size() == 1 || item))
                 return LineError{"shot takes: \"FILE.png\", or item \"FILE.png\""};
             const std::filesystem::path name(c.words.back());
             const bool leaves = std::any_of(name.begin(), name.end(),
                                             [](const auto& part) { return part == ".."; });
             if (name.empty() || name.is_absolute() || leaves)
                 return LineError{"a screenshot is named inside the output folder, not '" +
                                  c.words.back() + "'"};
             return std::nullopt;
         }},
        {"tap",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 2, 2, "X Y"))
                 return e;
             return checkPoint(c, 0);
         }},
        {"hold",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto e = expectCount(c, 2, 2, "X Y"))
                 return e;
             return checkPoint(c, 0);
         }},
        {"select", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"deselect", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"key",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             static const std::set<std::string> keys = {"left", "right", "up", "down"};
             if (c.words.size() != 1 || !keys.contains(c.words[0]))
                 return LineError{"key takes: left, right, up or down"};
             return std::nullopt;
         }},
        {"action",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (c.words.size() != 0 && c.words.size() != 2)
                 return LineError{"action takes: nothing, or X Y"};
             return checkPoint(c, 0);
         }},
        {"refresh", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"clearcache", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"query", [](const ScenarioCommand& c, const std::string&) { return noWords(c); }},
        {"expect",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             if (auto message = checkExpectation(c))
                 return LineError{*message};
             return std::nullopt;
         }},
        {"options",
         [](const ScenarioCommand& c, const std::string&) -> std::optional<LineError> {
             static const std::map<std::string, size_t> verbs = {
                 {"open", 0}, {"click", 1}, {"type", 1}, {"up", 0}, {"down", 0}, {"ok", 0}};
             const auto verb = c.words.empty() ? verbs.end() : verbs.find(c.words[0]);
             if (verb == verbs.end() || c.words.size() != verb->second + 1)
                 return LineError{
                     "options takes: open, click \"LABEL\", type \"TEXT\", up, down or ok"};
             return std::nullopt;
         }},
    };
    return table;
}

} // namespace

std::string ScenarioError::text() const {
    return file + ":" + std::to_string(line) + ": " + message;
}

std::optional<ScenarioError> parseScenario(std::string_view text, const std::string& file,
                                           Scenario& scenario) {
    scenario.file = file;
    scenario.commands.clear();
    size_t lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const auto line = text.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        std::string message;
        auto words = splitWords(line, message);
        if (!words) {
            return ScenarioError{file, lineNumber, message};
        }
        if (words->empty()) {
            continue;
        }
        ScenarioCommand command{words->front(), {words->begin() + 1, words->end()}, lineNumber};
        const auto check = checks().find(command.name);
        if (check == checks().end()) {
            return ScenarioError{file, lineNumber, "unknown command '" + command.name + "'"};
        }
        if (const auto error = check->second(command, file)) {
            return ScenarioError{file, lineNumber, error->message};
        }
        scenario.commands.push_back(std::move(command));
    }
    return std::nullopt;
}

std::optional<ScenarioError> loadScenario(const std::string& path, Scenario& scenario) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ScenarioError{path, 0, "cannot read the scenario file"};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseScenario(text, path, scenario);
}

} // namespace kavri::app
