#include "scenario_runner.h"

#include "common/text.h"
#include "common/utf8.h"
#include "item/today_contract.h"
#include "platform/messages.h"

#include <cstdio>
#include <set>

namespace kavri::app {

namespace {

Colour parseColour(const std::string& word) {
    const auto value = static_cast<uint32_t>(std::stoul(word.substr(1), nullptr, 16));
    return rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
               static_cast<uint8_t>(value));
}

int32_t number(const std::string& word) {
    return static_cast<int32_t>(std::stoll(word));
}

LocalTime parseClock(const ScenarioCommand& command) {
    LocalTime time;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(command.words[0].c_str(), "%d-%d-%d", &year, &month, &day);
    std::sscanf(command.words[1].c_str(), "%d:%d:%d", &hour, &minute, &second);
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    time.hour = static_cast<uint16_t>(hour);
    time.minute = static_cast<uint16_t>(minute);
    time.second = static_cast<uint16_t>(second);
    return time;
}

uintptr_t virtualKey(const std::string& name) {
    if (name == "left") {
        return keys::Left;
    }
    if (name == "right") {
        return keys::Right;
    }
    return name == "up" ? keys::Up : keys::Down;
}

std::u16string wide(const std::string& word) {
    return fromUtf8(word);
}

// Commands that set the phone up, and those that act on a started item.
bool setsUp(const std::string& name) {
    static const std::set<std::string> names = {"screen",   "locale", "clock",     "module",
                                                "operator", "lines",  "write",     "delete",
                                                "registry", "window", "companion", "colors"};
    return names.contains(name);
}

} // namespace

ScenarioRunner::ScenarioRunner(ScenarioEngine& engine, trace::Trace& trace,
                               std::filesystem::path outFolder)
    : engine_(engine), trace_(trace), outFolder_(std::move(outFolder)),
      modulePath_(today::defaultModulePath) {}

std::u16string ScenarioRunner::devicePath(const std::string& word) const {
    const auto path = wide(word);
    if (path.starts_with(u'\\')) {
        return path;
    }
    return std::u16string(folderOf(modulePath_)) + u"\\" + path;
}

void ScenarioRunner::record(const ScenarioCommand& command, const std::string& file) {
    std::string words = "[";
    for (const auto& word : command.words) {
        if (words.size() > 1) {
            words += ',';
        }
        trace::appendQuoted(words, word);
    }
    words += ']';
    trace_.record("command")
        .text("by", "scenario")
        .text("file", file)
        .number("line", command.line)
        .text("name", command.name)
        .json("words", words);
}

void ScenarioRunner::expect(const ScenarioCommand& command, const std::string& file) {
    const ExpectPlaces places{std::filesystem::path(file).parent_path(), outFolder_,
                              updateReferences_,
                              [this](const std::string& word) { return devicePath(word); }};
    const auto missed = engine_.expect(command, places);
    auto event = trace_.record("expect");
    event.text("by", "scenario").number("line", command.line).flag("met", !missed);
    if (missed) {
        event.text("said", *missed);
        failedExpectations_.push_back(file + ":" + std::to_string(command.line) + ": " + *missed);
    }
}

Failure ScenarioRunner::setUp(const ScenarioCommand& command, const std::string& file) {
    const auto& name = command.name;
    const auto& words = command.words;
    if (name == "screen") {
        engine_.setScreen(ScreenSetting{number(words[0]), number(words[1]), number(words[2]),
                                        number(words.size() == 4 ? words[3] : words[2])});
    } else if (name == "locale") {
        engine_.setLocale(words[0]);
    } else if (name == "clock") {
        engine_.setClock(parseClock(command));
    } else if (name == "module") {
        if (engine_.libraryLoaded()) {
            return std::string("module must come before the first start");
        }
        modulePath_ = wide(words[0]);
        engine_.setModulePath(modulePath_);
    } else if (name == "operator") {
        const bool none = words[0] == "none";
        return engine_.setOperator(none ? std::nullopt : std::optional(wide(words[0])),
                                   none ? 0 : static_cast<uint32_t>(number(words[1])));
    } else if (name == "lines") {
        std::vector<std::u16string> lines;
        if (!(words.size() == 1 && words[0] == "none")) {
            for (const auto& line : words) {
                lines.push_back(wide(line));
            }
        }
        return engine_.setLines(lines);
    } else if (name == "write") {
        const std::span bytes(reinterpret_cast<const uint8_t*>(words[1].data()), words[1].size());
        return engine_.writeFile(devicePath(words[0]), bytes);
    } else if (name == "delete") {
        return engine_.deleteFile(devicePath(words[0]));
    } else if (name == "registry") {
        return engine_.importRegistry(std::filesystem::path(file).parent_path() / words[0]);
    } else if (name == "window") {
        return engine_.addWindow(wide(words[0]));
    } else if (name == "companion") {
        return engine_.setCompanion(words[0] == "present");
    } else if (name == "colors") {
        engine_.setColours(
            ColourSetting{parseColour(words[0]), parseColour(words[1]), parseColour(words[2])});
    }
    return std::nullopt;
}

// A point the item window does not hold reaches no item: the scenario is wrong.
Failure ScenarioRunner::touch(const ScenarioCommand& command) {
    const auto& words = command.words;
    const auto size = engine_.itemWindowSize();
    if (!size) {
        return command.name + " needs a started, enabled item (a start line before it)";
    }
    std::optional<Point> point;
    if (words.size() == 2) {
        point = Point{number(words[0]), number(words[1])};
        if (point->x < 0 || point->y < 0 || point->x >= size->width || point->y >= size->height) {
            return command.name + " " + words[0] + " " + words[1] +
                   " is outside the item window (" + std::to_string(size->width) + " x " +
                   std::to_string(size->height) + ")";
        }
    }
    if (command.name == "action") {
        engine_.action(point);
    } else {
        engine_.tap(*point, command.name == "hold");
    }
    return std::nullopt;
}

Failure ScenarioRunner::options(const ScenarioCommand& command) {
    const std::string& verb = command.words[0];
    if (verb == "open") {
        return engine_.openOptions();
    }
    if (!engine_.optionsOpen()) {
        return "options " + verb + " needs an open options dialog (options open)";
    }
    if (verb == "click") {
        return engine_.clickOption(wide(command.words[1]));
    }
    if (verb == "type") {
        return engine_.typeOption(wide(command.words[1]));
    }
    if (verb == "up" || verb == "down") {
        return engine_.optionsArrow(verb == "up");
    }
    engine_.optionsOk();
    return std::nullopt;
}

Failure ScenarioRunner::carryOut(const ScenarioCommand& command, const std::string& file) {
    const auto& name = command.name;
    const auto& words = command.words;
    if (setsUp(name)) {
        return setUp(command, file);
    }
    if (name == "start") {
        return engine_.start(words.empty());
    }
    if (name == "stop") {
        engine_.stop();
    } else if (name == "wait") {
        engine_.wait(std::stoll(words[0]));
    } else if (name == "inspect") {
        return engine_.inspect();
    } else if (name == "shot") {
        return engine_.shot(words.size() == 2, outFolder_ / words.back());
    } else if (name == "options") {
        return options(command);
    } else if (name == "expect") {
        expect(command, file);
    } else if (name == "tap" || name == "hold" || name == "action") {
        return touch(command);
    } else if (!engine_.itemWindowSize()) {
        return name + " needs a started, enabled item (a start line before it)";
    } else if (name == "select") {
        engine_.select();
    } else if (name == "deselect") {
        engine_.deselect();
    } else if (name == "key") {
        engine_.key(virtualKey(words[0]));
    } else if (name == "refresh") {
        engine_.refresh();
    } else if (name == "clearcache") {
        engine_.clearCache();
    } else if (name == "query") {
        engine_.query();
    }
    return std::nullopt;
}

std::optional<ScenarioError> ScenarioRunner::run(const Scenario& scenario) {
    for (const auto& command : scenario.commands) {
        record(command, scenario.file);
        if (const auto failure = carryOut(command, scenario.file)) {
            return ScenarioError{scenario.file, command.line, *failure};
        }
        engine_.settle();
    }
    return std::nullopt;
}

} // namespace kavri::app
