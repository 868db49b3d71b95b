#include "sim_engine.h"

#include "display/icon_bar.h"
#include "host_files.h"
#include "text_codec.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace kavri::app {

using scenario::ColourSetting;
using scenario::ExpectPlaces;
using scenario::Failure;
using scenario::ScenarioCommand;
using scenario::ScreenSetting;
using scenario::WindowSize;

namespace {

constexpr std::string_view unwatched = "a run without the watcher cannot say what the item showed";

nlohmann::json timeJson(const LocalTime& time) {
    return {{"year", time.year},           {"month", time.month},
            {"dayOfWeek", time.dayOfWeek}, {"day", time.day},
            {"hour", time.hour},           {"minute", time.minute},
            {"second", time.second},       {"milliseconds", time.milliseconds}};
}

} // namespace

// Pointers and handles are not followed: the line monitor is told only as present or not, and
// handles as their values. The UTF-16 texts become UTF-8, as JSON needs. The object keeps its
// members sorted by name, so their order here does not reach the trace.
nlohmann::json stateJson(const ItemState& state) {
    using sim::toUtf8;
    // Stays null when the state has no icon bar, so the "iconBar" member is there either way.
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

// The pending screen starts as the phone's own, so a start without a screen setting leaves the
// screen as it was. The pending locale has a default of its own and does not follow the phone's.
SimEngine::SimEngine(sim::SimPhone& phone)
    : phone_(phone), host_(phone), pendingScreen_(phone.screenConfig()) {
    // The trace gets the address of a member, so this engine must stay where it is for as long as
    // it observes.
    phone_.trace.setObserver(&expectations_);
}

SimEngine::~SimEngine() {
    // The phone outlives the engine and would otherwise keep a pointer to a destroyed object. This
    // body runs before the members are destroyed, so whatever the host records while it goes away
    // is no longer observed.
    phone_.trace.setObserver(nullptr);
}

void SimEngine::watch(bool watching) {
    watching_ = watching;
    phone_.trace.setObserver(watching ? &expectations_ : nullptr);
}

std::optional<std::string> SimEngine::expect(const ScenarioCommand& command,
                                             const ExpectPlaces& places) {
    if (!watching_ && looksBack(command)) {
        return std::string(unwatched);
    }
    return expectations_.check(command, phone_, host_, places);
}

std::variant<Point, std::string> SimEngine::locate(const scenario::TapTarget& target) const {
    if (!watching_) {
        return std::string(unwatched);
    }
    return expectations_.shownItem().locate(target);
}

void SimEngine::setScreen(const ScreenSetting& screen) {
    // Only remembered here; applyPendingSettings() hands it to the phone.
    pendingScreen_ = sim::ScreenConfig{screen.width, screen.height, screen.dpiX, screen.dpiY};
}

void SimEngine::setClock(const LocalTime& time) {
    // The clock is set before the host is told, so that the host finds the new time when it looks.
    phone_.clock.setLocalTime(time);
    host_.clockSet();
}

void SimEngine::setModulePath(std::u16string_view devicePath) {
    host_.setModulePath(std::u16string(devicePath));
}

Failure SimEngine::setOperator(const std::optional<std::u16string>& name, uint32_t level) {
    auto& radio = phone_.deviceTelephony.radio;
    radio.operatorName = name;
    // Without an operator there is no signal: nullopt with level 70 stores 0.
    radio.signalLevel = name ? level : 0;
    return std::nullopt;
}

Failure SimEngine::setLines(const std::vector<std::u16string>& names) {
    phone_.deviceTelephony.radio.lineNames = names;
    return std::nullopt;
}

Failure SimEngine::writeFile(std::u16string_view devicePath, std::span<const uint8_t> bytes) {
    // Cleared first, so that a code found after a failed write does not stem from an earlier call.
    errno = 0;
    if (!phone_.deviceFiles.writeFile(devicePath, bytes)) {
        return "cannot write the device file " + sim::toUtf8(devicePath) + ": " + lastFailure();
    }
    return std::nullopt;
}

Failure SimEngine::deleteFile(std::u16string_view devicePath) {
    // Whatever remove comes to, the command succeeds, so a scenario may delete a file that is not
    // there.
    phone_.deviceFiles.remove(devicePath);
    return std::nullopt;
}

Failure SimEngine::importRegistry(const std::filesystem::path& regFile) {
    std::ifstream in(regFile, std::ios::binary);
    // Read whole and in binary mode, so the importer gets the bytes unchanged, line ends included.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const auto bad = sim::importRegText(phone_.registryTree, text)) {
        // Gives the usual FILE:LINE: form, such as "keys.reg:12: " followed by the importer's
        // message.
        return regFile.string() + ":" + std::to_string(bad->line) + ": " + bad->message;
    }
    return std::nullopt;
}

Failure SimEngine::addWindow(std::u16string_view title) {
    // The window is there to be present under its title; its procedure answers 0 to every message.
    phone_.windowManager.createSystemWindow(WindowCreation{0, u"Window", title},
                                            [](auto, auto, auto, auto) { return intptr_t{0}; });
    return std::nullopt;
}

Failure SimEngine::setCompanion(bool present) {
    phone_.deviceProcesses.companionPresent = present;
    return std::nullopt;
}

void SimEngine::setColours(const ColourSetting& colours) {
    host_.setColours(sim::TodayColours{colours.text, colours.highlight, colours.highlightedText});
}

// The screen and the locale change only while no program of the item's runs.
void SimEngine::applyPendingSettings() {
    // While either program runs nothing is lost: the values stay pending, and the next start or
    // opening of the options tries again.
    if (!host_.started() && !host_.optionsOpen()) {
        phone_.configureScreen(pendingScreen_);
        phone_.deviceLocale.setLocale(pendingLocale_);
        // Comes last, because the layout has to follow the screen just configured.
        host_.layOutScreen();
    }
}

Failure SimEngine::start(bool enabled) {
    // Must come before the host starts, since from then on started() holds the settings back.
    applyPendingSettings();
    host_.start(enabled);
    return std::nullopt;
}

std::optional<WindowSize> SimEngine::itemWindowSize() const {
    if (host_.itemWindow() == WindowHandle::None) {
        return std::nullopt;
    }
    // The rectangle is in screen coordinates, so the size is the difference of its edges: left 0,
    // top 50, right 240, bottom 73 gives 240 by 23.
    const Rect rect = host_.itemScreenRect();
    return WindowSize{rect.right - rect.left, rect.bottom - rect.top};
}

void SimEngine::wait(int64_t milliseconds) {
    phone_.windowManager.advance(milliseconds);
}

Failure SimEngine::inspect() {
    // Tested before library() is dereferenced below, since the state belongs to the loaded
    // library.
    if (!host_.started()) {
        return std::string("inspect needs a loaded library (a start line before it)");
    }
    phone_.trace.record("state").byHost().members(stateJson(host_.library()->state()).dump());
    return std::nullopt;
}

Failure SimEngine::shot(bool itemOnly, const std::filesystem::path& file) {
    // The item's window is required even while the options dialog is open, although the picture is
    // then of the whole screen.
    if (itemOnly && host_.itemWindow() == WindowHandle::None) {
        return std::string("shot item needs a started, enabled item");
    }
    std::error_code folderError;
    // The error code overload does not throw for a file system error; the failure is reported
    // below together with that of the write.
    std::filesystem::create_directories(file.parent_path(), folderError);
    const auto picture =
        itemOnly && !host_.optionsOpen() ? host_.itemScreenshot() : host_.screenshot();
    errno = 0;
    // A folder error ends the test at once, so no write is tried and the message tells of the
    // folder, not of errno.
    if (folderError || !sim::writePngFile(file, picture)) {
        return "cannot write the screenshot " + file.string() + ": " +
               (folderError ? folderError.message() : lastFailure());
    }
    auto event = phone_.trace.record("shot");
    event.byHost()
        .text("file", file.string())
        .number("w", picture.width)
        .number("h", picture.height);
    // A shot of the whole screen may be taken without an item; the event then has no "item"
    // rectangle.
    if (host_.itemWindow() != WindowHandle::None) {
        event.rect("item", host_.itemScreenRect());
    }
    return std::nullopt;
}

Failure SimEngine::openOptions() {
    // Opening the options can be the first program to run, so it applies the held settings just as
    // start() does.
    applyPendingSettings();
    host_.openOptions();
    return std::nullopt;
}

Failure SimEngine::clickOption(std::u16string_view labelKey) {
    if (!host_.clickOption(labelKey)) {
        return "no control of the options dialog shows the label '" + sim::toUtf8(labelKey) + "'";
    }
    return std::nullopt;
}

Failure SimEngine::typeOption(std::u16string_view text) {
    host_.typeOption(text);
    return std::nullopt;
}

Failure SimEngine::optionsArrow(bool up) {
    host_.optionsArrow(up);
    return std::nullopt;
}

void SimEngine::settle() {
    // Runs the work that is due until none is left, where wait() moves on by a given time.
    phone_.windowManager.runUntilIdle();
}

} // namespace kavri::app
