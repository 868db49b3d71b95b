#include "scenario_setup.h"

#include "common/utf8.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace kavri::scenario::setup {

namespace {

std::u16string wide(const std::string& word) {
    return fromUtf8(word);
}

int32_t int32Of(const std::string& word) {
    return static_cast<int32_t>(std::stoll(word));
}

LineFault checkScreen(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 3, 4, "W H DPI [DPIY]")) {
        return fault;
    }
    if (auto fault = expectRange(c.words[0], 16, 4096, "W")) {
        return fault;
    }
    if (auto fault = expectRange(c.words[1], 16, 4096, "H")) {
        return fault;
    }
    for (size_t i = 2; i < c.words.size(); ++i) {
        if (auto fault = expectRange(c.words[i], 48, 600, "DPI")) {
            return fault;
        }
    }
    return std::nullopt;
}

Failure setScreen(ScenarioRun& run, const ScenarioCommand& c) {
    const auto& words = c.words;
    run.engine.setScreen(ScreenSetting{int32Of(words[0]), int32Of(words[1]), int32Of(words[2]),
                                       int32Of(words.size() == 4 ? words[3] : words[2])});
    return std::nullopt;
}

LineFault checkLocale(const ScenarioCommand& c) {
    return expectCount(c, 1, 1, "NAME");
}

LineFault checkKnownLocale(const ScenarioCommand& c, const ScenarioChecks& checks) {
    if (checks.knowsLocale(c.words[0])) {
        return std::nullopt;
    }
    std::string known;
    for (const auto& name : checks.knownLocales()) {
        known += " " + name;
    }
    return "no date and time pictures for locale '" + c.words[0] + "'; known:" + known;
}

Failure setLocale(ScenarioRun& run, const ScenarioCommand& c) {
    run.engine.setLocale(c.words[0]);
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

LineFault checkClock(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 2, 2, "YYYY-MM-DD HH:MM[:SS]")) {
        return fault;
    }
    const auto date = fields(c.words[0], '-', {4, 2, 2});
    if (!date || date->size() != 3 || !validDate((*date)[0], (*date)[1], (*date)[2])) {
        return "clock needs a real date as YYYY-MM-DD, not '" + c.words[0] + "'";
    }
    const auto time = fields(c.words[1], ':', {2, 2, 2});
    if (!time || (*time)[0] > 23 || (*time)[1] > 59 || (time->size() == 3 && (*time)[2] > 59)) {
        return "clock needs a time as HH:MM or HH:MM:SS, not '" + c.words[1] + "'";
    }
    return std::nullopt;
}

Failure setClock(ScenarioRun& run, const ScenarioCommand& c) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(c.words[0].c_str(), "%d-%d-%d", &year, &month, &day);
    std::sscanf(c.words[1].c_str(), "%d:%d:%d", &hour, &minute, &second);
    LocalTime time;
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    time.hour = static_cast<uint16_t>(hour);
    time.minute = static_cast<uint16_t>(minute);
    time.second = static_cast<uint16_t>(second);
    run.engine.setClock(time);
    return std::nullopt;
}

// A command whose only word is a device path.
template <size_t maxUnits> LineFault checkOnePath(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 1, 1, "\"PATH\"")) {
        return fault;
    }
    return checkDevicePath(c.words[0], maxUnits);
}

Failure setModule(ScenarioRun& run, const ScenarioCommand& c) {
    if (run.engine.libraryLoaded()) {
        return std::string("module must come before the first start");
    }
    run.modulePath = wide(c.words[0]);
    run.engine.setModulePath(run.modulePath);
    return std::nullopt;
}

LineFault checkOperator(const ScenarioCommand& c) {
    if (c.words.size() == 1 && c.words[0] == "none") {
        return std::nullopt;
    }
    if (auto fault = expectCount(c, 2, 2, "\"NAME\" LEVEL, or none")) {
        return fault;
    }
    return expectRange(c.words[1], 0, 65535, "LEVEL");
}

Failure setOperator(ScenarioRun& run, const ScenarioCommand& c) {
    const bool none = c.words[0] == "none";
    return run.engine.setOperator(none ? std::nullopt : std::optional(wide(c.words[0])),
                                  none ? 0 : static_cast<uint32_t>(int32Of(c.words[1])));
}

LineFault checkLines(const ScenarioCommand& c) {
    return expectCount(c, 1, 64, "\"NAME\" ..., or none");
}

Failure setLines(ScenarioRun& run, const ScenarioCommand& c) {
    std::vector<std::u16string> lines;
    if (!(c.words.size() == 1 && c.words[0] == "none")) {
        for (const auto& line : c.words) {
            lines.push_back(wide(line));
        }
    }
    return run.engine.setLines(lines);
}

LineFault checkWrite(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 2, 2, "\"PATH\" \"TEXT\"")) {
        return fault;
    }
    return checkDevicePath(c.words[0], kMaxDevicePathUnits);
}

Failure writeFile(ScenarioRun& run, const ScenarioCommand& c) {
    const auto& text = c.words[1];
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return run.engine.writeFile(run.devicePath(c.words[0]), bytes);
}

Failure deleteFile(ScenarioRun& run, const ScenarioCommand& c) {
    return run.engine.deleteFile(run.devicePath(c.words[0]));
}

LineFault checkRegistry(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 1, 1, "\"FILE.reg\"")) {
        return fault;
    }
    if (c.words[0].empty() || std::any_of(c.words[0].begin(), c.words[0].end(), isControl)) {
        return std::string("registry needs a file name without control characters");
    }
    return std::nullopt;
}

Failure importRegistry(ScenarioRun& run, const ScenarioCommand& c) {
    return run.engine.importRegistry(std::filesystem::path(run.file).parent_path() / c.words[0]);
}

LineFault checkWindow(const ScenarioCommand& c) {
    return expectCount(c, 1, 1, "\"TITLE\"");
}

Failure addWindow(ScenarioRun& run, const ScenarioCommand& c) {
    return run.engine.addWindow(wide(c.words[0]));
}

LineFault checkCompanion(const ScenarioCommand& c) {
    return oneOf(c, {"absent", "present"}, "absent, or present");
}

Failure setCompanion(ScenarioRun& run, const ScenarioCommand& c) {
    return run.engine.setCompanion(c.words[0] == "present");
}

LineFault checkColour(const std::string& word) {
    const bool shaped =
        word.size() == 7 && word[0] == '#' &&
        std::all_of(word.begin() + 1, word.end(), [](char c) { return hexDigit(c) >= 0; });
    if (!shaped) {
        return "a colour is written #rrggbb, not '" + word + "'";
    }
    return std::nullopt;
}

LineFault checkColours(const ScenarioCommand& c) {
    if (auto fault = expectCount(c, 3, 3, "#TEXT #HIGHLIGHT #HIGHLIGHTEDTEXT")) {
        return fault;
    }
    for (const auto& word : c.words) {
        if (auto fault = checkColour(word)) {
            return fault;
        }
    }
    return std::nullopt;
}

Colour colourOf(const std::string& word) {
    const auto value = static_cast<uint32_t>(std::stoul(word.substr(1), nullptr, 16));
    return rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
               static_cast<uint8_t>(value));
}

Failure setColours(ScenarioRun& run, const ScenarioCommand& c) {
    run.engine.setColours(
        ColourSetting{colourOf(c.words[0]), colourOf(c.words[1]), colourOf(c.words[2])});
    return std::nullopt;
}

} // namespace

const CommandForm screen{checkScreen, setScreen};
const CommandForm locale{
    .check = checkLocale, .carryOut = setLocale, .programCheck = checkKnownLocale};
const CommandForm clock{checkClock, setClock};
const CommandForm module{checkOnePath<kMaxModulePathUnits>, setModule};
const CommandForm radioOperator{checkOperator, setOperator};
const CommandForm lines{checkLines, setLines};
const CommandForm write{checkWrite, writeFile, 2};
const CommandForm remove{checkOnePath<kMaxDevicePathUnits>, deleteFile};
const CommandForm registry{checkRegistry, importRegistry};
const CommandForm window{checkWindow, addWindow};
const CommandForm companion{checkCompanion, setCompanion};
const CommandForm colours{checkColours, setColours};

} // namespace kavri::scenario::setup
