#include "scenario_runner.h"

#include "common/text.h"
#include "display/icon_bar.h"
#include "host_files.h"
#include "text_codec.h"

#include <cerrno>
#include <fstream>
#include <iterator>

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

nlohmann::json timeJson(const LocalTime& time) {
    return {{"year", time.year},           {"month", time.month},
            {"dayOfWeek", time.dayOfWeek}, {"day", time.day},
            {"hour", time.hour},           {"minute", time.minute},
            {"second", time.second},       {"milliseconds", time.milliseconds}};
}

} // namespace

nlohmann::json stateJson(const ItemState& state) {
    using sim::toUtf8;
    nlohmann::json iconBar = nullptr;
    if (state.iconBar) {
        iconBar = {{"scale", state.iconBar->scale},
                   {"modeCount", state.iconBar->modeCount},
                   {"cellsLeft", state.iconBar->cellsLeft},
                   {"iconWidth", state.iconBar->iconWidth},
                   {"iconHeight", state.iconBar->iconHeight}};
    }
    return {{"moduleHandle", handleValue(state.moduleHandle)},
            {"moduleFolder", toUtf8(state.moduleFolder.view())},
            {"itemWindow", handleValue(state.itemWindow)},
            {"iconBar", iconBar},
            {"lineMonitor", state.lineMonitor != nullptr},
            {"foundWindow", handleValue(state.foundWindow)},
            {"textMode", state.textMode},
            {"showDate", state.showDate},
            {"showSignal", state.showSignal},
            {"oneLine", state.oneLine},
            {"rightMargin", state.rightMargin},
            {"showSettingsIcon", state.showSettingsIcon},
            {"settingsColumnWidth", state.settingsColumnWidth},
            {"dpiX", state.dpiX},
            {"dpiY", state.dpiY},
            {"scale", state.scale},
            {"currentMode", state.currentMode},
            {"modeCount", state.modeCount},
            {"itemHeight", state.itemHeight},
            {"firstRefresh", state.firstRefresh},
            {"modeLabel", toUtf8(state.modeLabel.view())},
            {"tooManyModesText", toUtf8(state.tooManyModesText.view())},
            {"operatorName", toUtf8(state.operatorName.view())},
            {"signalLevel", state.signalLevel},
            {"clock", timeJson(state.clock)},
            {"selected", state.selected},
            {"skipNextWatermark", state.skipNextWatermark},
            {"pickTimerTicked", state.pickTimerTicked},
            {"pickedByNavigation", state.pickedByNavigation},
            {"pickConfirmed", state.pickConfirmed}};
}

ScenarioRunner::ScenarioRunner(sim::SimPhone& phone, std::filesystem::path outFolder)
    : phone_(phone), host_(phone), outFolder_(std::move(outFolder)),
      pendingScreen_(phone.screenConfig()) {}

std::u16string ScenarioRunner::devicePath(const std::string& word) const {
    const auto path = sim::fromUtf8(word);
    if (path.starts_with(u'\\')) {
        return path;
    }
    return std::u16string(folderOf(host_.modulePath())) + u"\\" + path;
}

// The screen and the locale change only while no program of the item's runs.
void ScenarioRunner::applyPendingSettings() {
    if (!host_.started() && !host_.optionsOpen()) {
        phone_.configureScreen(pendingScreen_);
        phone_.deviceLocale.setLocale(pendingLocale_);
        host_.layOutScreen();
    }
}

void ScenarioRunner::start(bool enabled) {
    applyPendingSettings();
    host_.start(enabled);
}

std::optional<std::string> ScenarioRunner::needsItem(const ScenarioCommand& command) const {
    if (host_.itemWindow() == WindowHandle::None) {
        return command.name + " needs a started, enabled item (a start line before it)";
    }
    return std::nullopt;
}

std::optional<std::string> ScenarioRunner::shot(const ScenarioCommand& command) {
    const bool item = command.words.size() == 2;
    if (item && host_.itemWindow() == WindowHandle::None) {
        return std::string("shot item needs a started, enabled item");
    }
    const auto path = outFolder_ / command.words.back();
    std::error_code folderError;
    std::filesystem::create_directories(path.parent_path(), folderError);
    const auto picture = item && !host_.optionsOpen() ? host_.itemScreenshot() : host_.screenshot();
    errno = 0;
    if (folderError || !sim::writePngFile(path, picture)) {
        return "cannot write the screenshot " + path.string() + ": " +
               (folderError ? folderError.message() : lastFailure());
    }
    nlohmann::json fields = {{"file", path.string()}, {"w", picture.width}, {"h", picture.height}};
    if (host_.itemWindow() != WindowHandle::None) {
        fields["item"] = sim::rectJson(host_.itemScreenRect());
    }
    phone_.trace.record("shot", std::move(fields));
    shots_.push_back(path);
    return std::nullopt;
}

std::optional<std::string> ScenarioRunner::options(const ScenarioCommand& command) {
    const std::string& verb = command.words[0];
    if (verb == "open") {
        applyPendingSettings();
        host_.openOptions();
        return std::nullopt;
    }
    if (!host_.optionsOpen()) {
        return "options " + verb + " needs an open options dialog (options open)";
    }
    if (verb == "click") {
        if (!host_.clickOption(sim::fromUtf8(command.words[1]))) {
            return "no control of the options dialog shows the label '" + command.words[1] + "'";
        }
    } else if (verb == "type") {
        host_.typeOption(sim::fromUtf8(command.words[1]));
    } else if (verb == "up" || verb == "down") {
        host_.optionsArrow(verb == "up");
    } else {
        host_.optionsOk();
    }
    return std::nullopt;
}

std::optional<std::string> ScenarioRunner::carryOut(const ScenarioCommand& command,
                                                    const std::string& file) {
    const auto& name = command.name;
    const auto& words = command.words;
    auto& radio = phone_.deviceTelephony.radio;
    if (name == "screen") {
        pendingScreen_ = sim::ScreenConfig{number(words[0]), number(words[1]), number(words[2]),
                                           number(words.size() == 4 ? words[3] : words[2])};
    } else if (name == "locale") {
        pendingLocale_ = words[0];
    } else if (name == "clock") {
        phone_.clock.setLocalTime(parseClock(command));
    } else if (name == "module") {
        if (host_.started()) {
            return std::string("module must come before the first start");
        }
        host_.setModulePath(sim::fromUtf8(words[0]));
    } else if (name == "operator") {
        radio.operatorName =
            words[0] == "none" ? std::nullopt : std::optional(sim::fromUtf8(words[0]));
        radio.signalLevel = words[0] == "none" ? 0 : static_cast<uint32_t>(number(words[1]));
    } else if (name == "lines") {
        radio.lineNames.clear();
        if (!(words.size() == 1 && words[0] == "none")) {
            for (const auto& line : words) {
                radio.lineNames.push_back(sim::fromUtf8(line));
            }
        }
    } else if (name == "write") {
        const std::span bytes(reinterpret_cast<const uint8_t*>(words[1].data()), words[1].size());
        errno = 0;
        if (!phone_.deviceFiles.writeFile(devicePath(words[0]), bytes)) {
            return "cannot write the device file " + words[0] + ": " + lastFailure();
        }
    } else if (name == "delete") {
        phone_.deviceFiles.remove(devicePath(words[0]));
    } else if (name == "registry") {
        const auto path = std::filesystem::path(file).parent_path() / words[0];
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (const auto bad = sim::importRegText(phone_.registryTree, text)) {
            return path.string() + ":" + std::to_string(bad->line) + ": " + bad->message;
        }
    } else if (name == "window") {
        phone_.windowManager.createSystemWindow(
            WindowCreation{0, u"Window", sim::fromUtf8(words[0])},
            [](auto, auto, auto, auto) { return intptr_t{0}; });
    } else if (name == "companion") {
        phone_.deviceProcesses.companionPresent = words[0] == "present";
    } else if (name == "colors") {
        host_.setColours(
            sim::TodayColours{parseColour(words[0]), parseColour(words[1]), parseColour(words[2])});
    } else if (name == "start") {
        start(words.empty());
    } else if (name == "stop") {
        host_.stop();
    } else if (name == "wait") {
        phone_.windowManager.advance(std::stoll(words[0]));
    } else if (name == "inspect") {
        if (!host_.started()) {
            return std::string("inspect needs a loaded library (a start line before it)");
        }
        phone_.trace.record("state", stateJson(host_.library()->state()));
    } else if (name == "shot") {
        return shot(command);
    } else if (name == "options") {
        return options(command);
    } else if (name == "expect") {
        expect(command, file);
    } else if (auto missing = needsItem(command)) {
        return missing;
    } else if (name == "tap" || name == "hold") {
        host_.tap(Point{number(words[0]), number(words[1])}, name == "hold");
    } else if (name == "select") {
        host_.select();
    } else if (name == "deselect") {
        host_.deselect();
    } else if (name == "key") {
        host_.key(virtualKey(words[0]));
    } else if (name == "action") {
        host_.action(words.empty() ? std::nullopt
                                   : std::optional(Point{number(words[0]), number(words[1])}));
    } else if (name == "refresh") {
        host_.refreshFromOtherProgram();
    } else if (name == "clearcache") {
        host_.clearCache();
    } else if (name == "query") {
        host_.query();
    }
    return std::nullopt;
}

std::optional<ScenarioError> ScenarioRunner::run(const Scenario& scenario) {
    for (const auto& command : scenario.commands) {
        // Raw bytes of \xHH escapes are no UTF-8: the trace shows them as replacement characters.
        nlohmann::json words = nlohmann::json::array();
        for (const auto& word : command.words) {
            words.push_back(sim::toUtf8(sim::fromUtf8(word)));
        }
        phone_.trace.record("command", {{"file", scenario.file},
                                        {"line", command.line},
                                        {"name", command.name},
                                        {"words", std::move(words)}});
        if (const auto failure = carryOut(command, scenario.file)) {
            return ScenarioError{scenario.file, command.line, *failure};
        }
        phone_.windowManager.runUntilIdle();
    }
    return std::nullopt;
}

} // namespace kavri::app
