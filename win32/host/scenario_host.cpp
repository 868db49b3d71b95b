#include "scenario_host.h"

#include "common/utf8.h"
#include "device_environment.h"
#include "phone/phone_status.h"
#include "pixels.h"

#include <filesystem>
#include <map>

namespace kavri::host {

namespace {

constexpr std::string_view moduleName = "KavriToday.dll";
constexpr std::string_view companionName = "KavriTools.exe";
constexpr std::string_view controlPanelName = "ctlpnl.exe";
constexpr std::string_view controlPanelPath = "\\Windows\\ctlpnl.exe";

// Goes through UTF-16 and copies unit by unit. wchar_t has 16 bits on Windows, so a surrogate pair
// arrives as the same two units.
std::wstring wideOf(std::string_view utf8) {
    const std::u16string text = fromUtf8(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string utf8Of(std::wstring_view text) {
    return toUtf8(std::u16string(text.begin(), text.end()));
}

// The result has no closing backslash: "\Windows\ctlpnl.exe" gives "\Windows", and a file in the
// root gives an empty text. A path without any backslash comes back whole, so callers pass full
// device paths.
std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

std::wstring wideOf(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

LRESULT CALLBACK systemWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

std::optional<std::string> simulatorOnly(const scenario::ScenarioCommand& command) {
    static const std::map<std::string, std::string> reasons = {
        {"registry", "a .reg file is imported by kavri-sim only"},
        {"inspect", "the item's state is read by kavri-sim only"},
        {"expect", "expectations are checked by kavri-sim only"},
    };
    const auto found = reasons.find(command.name);
    if (found != reasons.end()) {
        return command.name + " needs kavri-sim: " + found->second;
    }
    const bool tapByName = (command.name == "tap" || command.name == "hold") &&
                           !command.words.empty() &&
                           (command.words[0] == "mode" || command.words[0] == "settings" ||
                            command.words[0] == "date");
    if (tapByName) {
        return command.name + " " + command.words[0] +
               " needs kavri-sim: this host does not watch the item's paints";
    }
    if (command.name == "screen" && command.words.size() == 4 &&
        command.words[3] != command.words[2]) {
        return std::string("two densities need kavri-sim: Wine has one LogPixels");
    }
    return std::nullopt;
}

// The trace is held by reference here and in the screen, so it must outlive this object.
ScenarioHost::ScenarioHost(std::wstring deviceFolder, std::wstring programFolder,
                           trace::Trace& trace)
    : device_(std::move(deviceFolder)), programs_(std::move(programFolder)), trace_(trace),
      screen_(trace) {}

bool ScenarioHost::open() {
    // Gives the screen its library paths and puts the companion in place, so a run that never sets
    // a module path works with the default one.
    setModule(modulePath_);
    environment().deviceFolder = device_;
    placeControlPanel();
    // TodayScreen::open keeps the size for itself but, unlike layOut, does not pass it to the
    // environment, so that is done here before the window exists.
    environment().screenWidth = pendingWidth_;
    environment().screenHeight = pendingHeight_;
    return screen_.open(pendingWidth_, pendingHeight_);
}

// With the default module path, "\Windows\ctlpnl.exe" becomes the device folder followed by that
// path, and "KavriTools.exe" becomes the device folder followed by "\Program
// Files\Kavri\KavriTools.exe". The path brings its own leading backslash, so the device folder is
// given without a closing one.
std::wstring ScenarioHost::hostPath(const std::string& devicePath) const {
    const std::string path =
        devicePath.starts_with('\\') ? devicePath : folderOf(modulePath_) + "\\" + devicePath;
    return device_ + wideOf(path);
}

void ScenarioHost::setModule(const std::string& devicePath) {
    // Stored before anything else, because hostPath resolves the companion's bare name against the
    // folder of modulePath_.
    modulePath_ = devicePath;
    const std::u16string device(devicePath.begin(), devicePath.end());
    screen_.setLibraryPath(hostPath(devicePath), device);
    placeCompanion(companionPresent_);
}

// The companion program lies beside the library when it can be started.
void ScenarioHost::placeCompanion(bool present) {
    companionPresent_ = present;
    const std::wstring target = hostPath(std::string(companionName));
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    if (present) {
        // The program folder and the name are joined without a separator, so programs_ has to end
        // with a backslash. FALSE lets the copy replace an older file.
        CopyFileW((programs_ + wideOf(companionName)).c_str(), target.c_str(), FALSE);
    } else {
        DeleteFileW(target.c_str());
    }
}

// The phone's control panel, which a tap on the date row starts, lies in its \Windows folder.
void ScenarioHost::placeControlPanel() {
    const std::wstring target = hostPath(std::string(controlPanelPath));
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    CopyFileW((programs_ + wideOf(controlPanelName)).c_str(), target.c_str(), FALSE);
}

// The screen and the locale change only while no program of the item's runs.
void ScenarioHost::applyPendingSettings() {
    // A running item or an open dialog keeps the size and locale it began with. The new values
    // stay pending until a later start or openOptions finds neither.
    if (!screen_.started() && screen_.dialog() == nullptr) {
        screen_.layOut(pendingWidth_, pendingHeight_);
        environment().locale = LocaleNameToLCID(pendingLocale_.c_str(), 0);
    }
}

void ScenarioHost::setScreen(const scenario::ScreenSetting& screen) {
    pendingWidth_ = screen.width;
    pendingHeight_ = screen.height;
}

void ScenarioHost::setLocale(const std::string& name) {
    pendingLocale_ = wideOf(name);
}

// The day of the week and the milliseconds stay 0. The call below names its namespace because this
// member would otherwise hide the free function of the same name.
void ScenarioHost::setClock(const LocalTime& time) {
    SYSTEMTIME local{};
    local.wYear = time.year;
    local.wMonth = time.month;
    local.wDay = time.day;
    local.wHour = time.hour;
    local.wMinute = time.minute;
    local.wSecond = time.second;
    host::setClock(local);
}

void ScenarioHost::setModulePath(std::u16string_view devicePath) {
    setModule(toUtf8(devicePath));
}

// The phone status lives in the coredll stand-in, which the item's line calls reach.
scenario::Failure ScenarioHost::setOperator(const std::optional<std::u16string>& name,
                                            uint32_t level) {
    phone::PhoneStatus& status = *KavriPhoneStatus();
    status.operatorName = name ? std::optional(wideOf(*name)) : std::nullopt;
    status.signalLevel = name ? level : 0;
    return std::nullopt;
}

scenario::Failure ScenarioHost::setLines(const std::vector<std::u16string>& names) {
    std::vector<std::wstring>& lines = KavriPhoneStatus()->lines;
    lines.clear();
    for (const std::u16string& name : names) {
        lines.push_back(wideOf(name));
    }
    return std::nullopt;
}

// simulatorOnly refuses these before a run.
scenario::Failure ScenarioHost::importRegistry(const std::filesystem::path&) {
    return std::string("registry needs kavri-sim");
}

scenario::Failure ScenarioHost::inspect() {
    return std::string("inspect needs kavri-sim");
}

std::optional<std::string> ScenarioHost::expect(const scenario::ScenarioCommand&,
                                                const scenario::ExpectPlaces&) {
    return std::string("expect needs kavri-sim");
}

scenario::Failure ScenarioHost::writeFile(std::u16string_view devicePath,
                                          std::span<const uint8_t> bytes) {
    const std::string path = toUtf8(devicePath);
    const std::filesystem::path target(hostPath(path));
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool done =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!done) {
        return "cannot write the device file " + path;
    }
    trace_.record("file-write").byHost().text("path", path);
    return std::nullopt;
}

scenario::Failure ScenarioHost::deleteFile(std::u16string_view devicePath) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(hostPath(toUtf8(devicePath))), error);
    return std::nullopt;
}

scenario::Failure ScenarioHost::addWindow(std::u16string_view title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = systemWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Window";
    RegisterClassW(&windowClass);
    systemWindows_.push_back(CreateWindowExW(0, L"Window", wideOf(title).c_str(), WS_POPUP, 0, 0, 1,
                                             1, nullptr, nullptr, windowClass.hInstance, nullptr));
    return std::nullopt;
}

scenario::Failure ScenarioHost::setCompanion(bool present) {
    placeCompanion(present);
    return std::nullopt;
}

void ScenarioHost::setColours(const scenario::ColourSetting& colours) {
    screen_.setColours(TodayColours{colours.text, colours.highlight, colours.highlightedText});
}

scenario::Failure ScenarioHost::start(bool enabled) {
    applyPendingSettings();
    const std::wstring library = hostPath(modulePath_);
    if (GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::filesystem::create_directories(std::filesystem::path(library).parent_path());
        if (CopyFileW((programs_ + wideOf(moduleName)).c_str(), library.c_str(), TRUE) == 0) {
            return "cannot install the library at " + modulePath_;
        }
        trace_.record("file-write").byHost().text("path", modulePath_);
    }
    if (!screen_.start(enabled)) {
        return "the library at " + modulePath_ + " or its export 240 cannot be loaded";
    }
    return std::nullopt;
}

std::optional<scenario::WindowSize> ScenarioHost::itemWindowSize() const {
    if (screen_.itemWindow() == nullptr) {
        return std::nullopt;
    }
    RECT client{};
    GetClientRect(screen_.itemWindow(), &client);
    return scenario::WindowSize{client.right, client.bottom};
}

// Under Wine a wait takes real time.
void ScenarioHost::wait(int64_t milliseconds) {
    screen_.pump(static_cast<DWORD>(milliseconds));
}

scenario::Failure ScenarioHost::shot(bool itemOnly, const std::filesystem::path& file) {
    if (itemOnly && screen_.itemWindow() == nullptr) {
        return std::string("shot item needs a started, enabled item");
    }
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const HWND window =
        itemOnly && screen_.dialog() == nullptr ? screen_.itemWindow() : screen_.hostWindow();
    const auto pixels = captureClient(window);
    if (!pixels || !savePng(*pixels, file.wstring())) {
        return "cannot write the screenshot " + utf8Of(file.wstring());
    }
    auto event = trace_.record("shot");
    event.byHost()
        .text("file", utf8Of(file.wstring()))
        .number("w", pixels->width)
        .number("h", pixels->height);
    if (screen_.itemWindow() != nullptr) {
        RECT where{};
        GetWindowRect(screen_.itemWindow(), &where);
        MapWindowPoints(nullptr, screen_.hostWindow(), reinterpret_cast<POINT*>(&where), 2);
        event.rect("item", Rect{where.left, where.top, where.right, where.bottom});
    }
    shots_.push_back(file.wstring());
    return std::nullopt;
}

void ScenarioHost::tap(Point point, bool hold) {
    screen_.press(POINT{point.x, point.y}, hold);
}

void ScenarioHost::action(std::optional<Point> point) {
    // An action without a point is sent as one at 0, 0.
    const Point at = point.value_or(Point{0, 0});
    screen_.action(POINT{at.x, at.y});
}

scenario::Failure ScenarioHost::openOptions() {
    if (!screen_.started()) {
        applyPendingSettings();
    }
    if (!screen_.openOptions()) {
        return std::string("the library's export 241 cannot be loaded");
    }
    return std::nullopt;
}

scenario::Failure ScenarioHost::clickOption(std::u16string_view labelKey) {
    if (!screen_.clickOption(wideOf(labelKey))) {
        return "no control of the options dialog shows the label '" + toUtf8(labelKey) + "'";
    }
    return std::nullopt;
}

scenario::Failure ScenarioHost::typeOption(std::u16string_view text) {
    screen_.typeOption(wideOf(text));
    return std::nullopt;
}

scenario::Failure ScenarioHost::optionsArrow(bool up) {
    screen_.optionsArrow(up);
    return std::nullopt;
}

} // namespace kavri::host
