#include "scenario.h"

#include "common/windows_1252.h"
#include "scenario_commands.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kavri::scenario {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr uintmax_t kMaxReadBytes = uintmax_t{64} << 20;

// A word as read, with the bytes that came from \xHH marked.
struct Word {
    std::string text;
    std::vector<bool> escaped;

    void push(char byte, bool fromEscape) {
        text.push_back(byte);
        escaped.push_back(fromEscape);
    }
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The escape after a backslash at `at`; false when the backslash starts no escape.
bool readEscape(std::string_view line, size_t& at, Word& word) {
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
            if (!closed && (c != '\\' || !readEscape(line, at, word))) {
                word.push(c, false);
            }
        }
        if (!closed) {
            message = "a quoted text is not closed";
            return std::nullopt;
        }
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
        const auto point = nextCodePoint(word.text, at);
        const auto byte = point ? toWindows1252(*point) : std::nullopt;
        if (!byte) {
            message = "write's text holds '" + word.text.substr(start, at - start) +
                      "', which Windows-1252 cannot hold (\\xHH gives any byte)";
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

// The words of a command as the runner takes them: UTF-8, and a text the phone stores in its
// code page.
LineFault commandOf(std::vector<Word>& words, const CommandForm& form, ScenarioCommand& command) {
    for (size_t i = 1; i < words.size(); ++i) {
        std::string message;
        if (i == form.codePageWord) {
            auto bytes = toCodePage(words[i], message);
            if (!bytes) {
                return message;
            }
            command.words.push_back(std::move(*bytes));
        } else if (isUtf8(words[i].text)) {
            command.words.push_back(std::move(words[i].text));
        } else {
            return "word " + std::to_string(i) +
                   " is not UTF-8 text; \\xHH gives raw bytes only in write's text";
        }
    }
    return std::nullopt;
}

// The next line without its end (LF, CR LF or CR); false after the last one.
bool nextLine(std::string_view text, size_t& start, std::string_view& line) {
    if (start > text.size()) {
        return false;
    }
    const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    line = text.substr(start, end - start);
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
    return true;
}

LineFault parseLine(std::string_view line, const ScenarioChecks& checks, bool& started,
                    std::optional<ScenarioCommand>& parsed) {
    if (!isUtf8(line)) {
        return std::string("the line is not UTF-8 text");
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == line.npos || line[first] == '#') {
        return std::nullopt;
    }
    std::string message;
    auto words = splitWords(line, message);
    if (!words) {
        return message;
    }
    ScenarioCommand command;
    command.name = words->front().text;
    const CommandForm* form = findCommand(command.name);
    if (form == nullptr) {
        return "unknown command '" + command.name + "'; the commands are " + commandNames();
    }
    if (auto fault = commandOf(*words, *form, command)) {
        return fault;
    }
    if (auto fault = form->check(command)) {
        return fault;
    }
    if (auto fault = form->programCheck ? form->programCheck(command, checks) : std::nullopt) {
        return fault;
    }
    if (command.name == "module" && started) {
        return std::string("module must come before the first start (or after a stop)");
    }
    started = command.name == "start" || (started && command.name != "stop");
    parsed = std::move(command);
    return std::nullopt;
}

std::optional<ScenarioError> checkRegistryFiles(const Scenario& scenario,
                                                const ScenarioChecks& checks) {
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
        if (const auto bad = checks.regTextFault(text)) {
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
                                           const ScenarioChecks& checks, Scenario& scenario) {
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
        if (const auto error = parseLine(line, checks, started, command)) {
            return ScenarioError{file, lineNumber, *error};
        }
        if (command) {
            command->line = lineNumber;
            scenario.commands.push_back(std::move(*command));
        }
    }
    return std::nullopt;
}

std::optional<ScenarioError> loadScenario(const std::string& path, const ScenarioChecks& checks,
                                          Scenario& scenario) {
    std::string text;
    if (const auto reason = readWholeFile(path, text)) {
        return ScenarioError{path, 0, "the scenario file " + *reason};
    }
    if (auto error = parseScenario(text, path, checks, scenario)) {
        return error;
    }
    return checkRegistryFiles(scenario, checks);
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& text) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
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

} // namespace kavri::scenario
