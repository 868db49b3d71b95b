#include "scenario_host.h"

#include "device_environment.h"
#include "pixels.h"

#include <filesystem>
#include <map>

namespace kavri::host {

namespace {

constexpr std::string_view moduleName = "KavriToday.dll";
constexpr std::string_view companionName = "KavriTools.exe";

std::wstring wideOf(std::string_view utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
    return text;
}

std::string utf8Of(std::wstring_view text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

COLORREF colourOf(const std::string& word) {
    const auto value = static_cast<uint32_t>(std::stoul(word.substr(1), nullptr, 16));
    return RGB(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
}

int number(const std::string& word) {
    return static_cast<int>(std::stoll(word));
}

SYSTEMTIME clockOf(const app::ScenarioCommand& command) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(command.words[0].c_str(), "%d-%d-%d", &year, &month, &day);
    std::sscanf(command.words[1].c_str(), "%d:%d:%d", &hour, &minute, &second);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

LRESULT CALLBACK systemWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

std::optional<std::string> simulatorOnly(const app::ScenarioCommand& command) {
    static const std::map<std::string, std::string> reasons = {
        {"operator", "the operator and the signal level are simulated only"},
        {"lines", "the telephony line devices are simulated only"},
        {"registry", "a .reg file is imported by kavri-sim only"},
        {"inspect", "the item's state is read by kavri-sim only"},
        {"expect", "expectations are checked by kavri-sim only"},
    };
    const auto found = reasons.find(command.name);
    if (found != reasons.end()) {
        return command.name + " needs kavri-sim: " + found->second;
    }
    if (command.name == "screen" && command.words.size() == 4 &&
        command.words[3] != command.words[2]) {
        return std::string("two densities need kavri-sim: Wine has one LogPixels");
    }
    return std::nullopt;
}

ScenarioHost::ScenarioHost(std::wstring deviceFolder, std::wstring outFolder,
                           std::wstring programFolder, HostTrace& trace)
    : device_(std::move(deviceFolder)), out_(std::move(outFolder)),
      programs_(std::move(programFolder)), trace_(trace), screen_(trace) {}

bool ScenarioHost::open() {
    setModule(modulePath_);
    environment().screenWidth = pendingWidth_;
    environment().screenHeight = pendingHeight_;
    return screen_.open(pendingWidth_, pendingHeight_);
}

std::wstring ScenarioHost::hostPath(const std::string& devicePath) const {
    const std::string path =
        devicePath.starts_with('\\') ? devicePath : folderOf(modulePath_) + "\\" + devicePath;
    return device_ + wideOf(path);
}

void ScenarioHost::setModule(const std::string& devicePath) {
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
        CopyFileW((programs_ + wideOf(companionName)).c_str(), target.c_str(), FALSE);
    } else {
        DeleteFileW(target.c_str());
    }
}

std::optional<std::string> ScenarioHost::write(const std::string& path, const std::string& bytes) {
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
    const std::string devicePath =
        path.starts_with('\\') ? path : folderOf(modulePath_) + "\\" + path;
    trace_.record("file-write", {{"path", devicePath}});
    return std::nullopt;
}

std::optional<std::string> ScenarioHost::start(bool enabled) {
    if (!screen_.started() && screen_.dialog() == nullptr) {
        screen_.layOut(pendingWidth_, pendingHeight_);
        environment().locale = LocaleNameToLCID(pendingLocale_.c_str(), 0);
    }
    const std::wstring library = hostPath(modulePath_);
    if (GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::filesystem::create_directories(std::filesystem::path(library).parent_path());
        if (CopyFileW((programs_ + wideOf(moduleName)).c_str(), library.c_str(), TRUE) == 0) {
            return "cannot install the library at " + modulePath_;
        }
        trace_.record("file-write", {{"path", modulePath_}});
    }
    if (!screen_.start(enabled)) {
        return "the library at " + modulePath_ + " or its export 240 cannot be loaded";
    }
    return std::nullopt;
}

std::optional<std::string> ScenarioHost::needsItem(const app::ScenarioCommand& command) const {
    if (screen_.itemWindow() == nullptr) {
        return command.name + " needs a started, enabled item (a start line before it)";
    }
    return std::nullopt;
}

std::optional<std::string> ScenarioHost::insideItem(const app::ScenarioCommand& command,
                                                    POINT point) const {
    RECT client{};
    GetClientRect(screen_.itemWindow(), &client);
    if (PtInRect(&client, point) == 0) {
        return command.name + " at " + std::to_string(point.x) + " " + std::to_string(point.y) +
               " lies outside the item window (" + std::to_string(client.right) + " x " +
               std::to_string(client.bottom) + ")";
    }
    return std::nullopt;
}

std::optional<std::string> ScenarioHost::shot(const app::ScenarioCommand& command) {
    const bool item = command.words.size() == 2;
    if (item && screen_.itemWindow() == nullptr) {
        return std::string("shot item needs a started, enabled item");
    }
    const std::filesystem::path path = std::filesystem::path(out_) / wideOf(command.words.back());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    const HWND window =
        item && screen_.dialog() == nullptr ? screen_.itemWindow() : screen_.hostWindow();
    const auto pixels = captureClient(window);
    if (!pixels || !savePng(*pixels, path.wstring())) {
        return "cannot write the screenshot " + utf8Of(path.wstring());
    }
    nlohmann::json fields = {
        {"file", utf8Of(path.wstring())}, {"w", pixels->width}, {"h", pixels->height}};
    if (screen_.itemWindow() != nullptr) {
        RECT where{};
        GetWindowRect(screen_.itemWindow(), &where);
        MapWindowPoints(nullptr, screen_.hostWindow(), reinterpret_cast<POINT*>(&where), 2);
        fields["item"] = {where.left, where.top, where.right, where.bottom};
    }
    trace_.record("shot", std::move(fields));
    shots_.push_back(path.wstring());
    return std::nullopt;
}

std::optional<std::string> ScenarioHost::options(const app::ScenarioCommand& command) {
    const std::string& verb = command.words[0];
    if (verb == "open") {
        if (!screen_.started()) {
            screen_.layOut(pendingWidth_, pendingHeight_);
            environment().locale = LocaleNameToLCID(pendingLocale_.c_str(), 0);
        }
        return screen_.openOptions()
                   ? std::nullopt
                   : std::optional<std::string>("the library's export 241 cannot be loaded");
    }
    if (screen_.dialog() == nullptr) {
        return "options " + verb + " needs an open options dialog (options open)";
    }
    if (verb == "click") {
        if (!screen_.clickOption(wideOf(command.words[1]))) {
            return "no control of the options dialog shows the label '" + command.words[1] + "'";
        }
    } else if (verb == "type") {
        screen_.typeOption(wideOf(command.words[1]));
    } else if (verb == "up" || verb == "down") {
        screen_.optionsArrow(verb == "up");
    } else {
        screen_.optionsOk();
    }
    return std::nullopt;
}

std::optional<std::string> ScenarioHost::carryOut(const app::ScenarioCommand& command) {
    const auto& name = command.name;
    const auto& words = command.words;
    if (name == "screen") {
        pendingWidth_ = number(words[0]);
        pendingHeight_ = number(words[1]);
    } else if (name == "locale") {
        pendingLocale_ = wideOf(words[0]);
    } else if (name == "clock") {
        setClock(clockOf(command));
    } else if (name == "module") {
        if (screen_.started()) {
            return std::string("module must come before the first start");
        }
        setModule(words[0]);
    } else if (name == "write") {
        return write(words[0], words[1]);
    } else if (name == "delete") {
        const std::filesystem::path target(hostPath(words[0]));
        std::error_code error;
        std::filesystem::remove_all(target, error);
    } else if (name == "window") {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = systemWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Window";
        RegisterClassW(&windowClass);
        systemWindows_.push_back(CreateWindowExW(0, L"Window", wideOf(words[0]).c_str(), WS_POPUP,
                                                 0, 0, 1, 1, nullptr, nullptr,
                                                 windowClass.hInstance, nullptr));
    } else if (name == "companion") {
        placeCompanion(words[0] == "present");
    } else if (name == "colors") {
        screen_.setColours(
            TodayColours{colourOf(words[0]), colourOf(words[1]), colourOf(words[2])});
    } else if (name == "start") {
        return start(words.empty());
    } else if (name == "stop") {
        screen_.stop();
    } else if (name == "wait") {
        screen_.pump(static_cast<DWORD>(std::stoll(words[0])));
    } else if (name == "shot") {
        return shot(command);
    } else if (name == "options") {
        return options(command);
    } else if (auto missing = needsItem(command)) {
        return missing;
    } else if (name == "tap" || name == "hold" || (name == "action" && !words.empty())) {
        const POINT point{number(words[0]), number(words[1])};
        if (auto outside = insideItem(command, point)) {
            return outside;
        }
        if (name == "action") {
            screen_.action(point);
        } else {
            screen_.press(point, name == "hold");
        }
    } else if (name == "action") {
        screen_.action(POINT{0, 0});
    } else if (name == "select") {
        screen_.select();
    } else if (name == "deselect") {
        screen_.deselect();
    } else if (name == "key") {
        static const std::map<std::string, WPARAM> keys = {
            {"left", VK_LEFT}, {"right", VK_RIGHT}, {"up", VK_UP}, {"down", VK_DOWN}};
        screen_.key(keys.at(words[0]));
    } else if (name == "refresh") {
        screen_.refreshFromOtherProgram();
    } else if (name == "clearcache") {
        screen_.clearCache();
    } else if (name == "query") {
        screen_.query();
    }
    return std::nullopt;
}

std::optional<app::ScenarioError> ScenarioHost::run(const app::Scenario& scenario) {
    for (const auto& command : scenario.commands) {
        if (const auto failure = carryOut(command)) {
            return app::ScenarioError{scenario.file, command.line, *failure};
        }
        screen_.settle();
    }
    return std::nullopt;
}

} // namespace kavri::host
