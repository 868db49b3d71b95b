// kavri-today-host.exe: a Today screen for KavriToday.dll, worked by a script of commands and
// telling what it did, one line per result.
//
//   kavri-today-host.exe [--library PATH] SCRIPT
//
// Commands:
//   start [disabled]       load the library, call export 240, then ask for the height
//   stop                   destroy the item window and unload the library
//   clear-cache | query | select | deselect | refresh    the Today screen's messages
//   key left|right|up|down | action [X Y]
//   tap X Y | hold X Y     a press at the item's client point, released at once or after a hold
//   companion "COMMAND"    start KavriTools.exe beside the library with COMMAND
//   await-refresh MS       wait until the item receives the refresh message once more
//   await-log "LINE" MS    wait until KavriTools.log beside the library holds LINE
//   pump MS                run the message loop
//   item-rect | resources | screen | selectability
//   find-picture ID        where built-in picture ID shows in the item window
//   shot "FILE" | shot-item "FILE"    PNG captures of the host window or the item window
//   options ... end        open the options dialog; the lines up to "end" work it (see
//                          options_driver.h)
#include "host_script.h"
#include "options_driver.h"
#include "pixels.h"
#include "services/wic_pictures.h"
#include "today_screen.h"

#include <cstdio>
#include <cwchar>
#include <map>
#include <shellapi.h>
#include <string>

namespace kavri::host {

namespace {

constexpr int firstPicture = 117;
constexpr int lastPicture = 148;
constexpr DWORD logPollMilliseconds = 50;

std::optional<long> number(const std::wstring& word) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(word.c_str(), &end, 10);
    return word.empty() || *end != L'\0' ? std::nullopt : std::optional(value);
}

bool logHolds(const std::wstring& path, const std::wstring& line) {
    const auto text = readUtf8File(path);
    if (!text) {
        return false;
    }
    const std::wstring wanted = line + L"\r\n";
    return text->starts_with(wanted) || text->find(L"\n" + wanted) != std::wstring::npos;
}

class Host {
  public:
    explicit Host(std::wstring libraryPath) : screen_(std::move(libraryPath)) {}

    bool open() { return screen_.open(); }
    // False when a command failed; the script goes on.
    bool run(const std::vector<ScriptLine>& lines);

  private:
    bool command(const ScriptLine& line, const std::vector<ScriptLine>& block);
    bool needItem(const ScriptLine& line);
    bool error(const ScriptLine& line, const std::wstring& what);
    bool start(const ScriptLine& line);
    bool press(const ScriptLine& line, bool hold);
    bool key(const ScriptLine& line);
    bool companion(const ScriptLine& line);
    bool awaitRefresh(const ScriptLine& line);
    bool awaitLog(const ScriptLine& line);
    bool shot(const ScriptLine& line, HWND window);
    bool findPicture(const ScriptLine& line);
    bool options(const std::vector<ScriptLine>& block);
    void itemRect();
    void resources();
    void screen();

    TodayScreen screen_;
};

bool Host::run(const std::vector<ScriptLine>& lines) {
    bool allDone = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<ScriptLine> block;
        if (lines[i].words[0] == L"options") {
            size_t end = i + 1;
            while (end < lines.size() && lines[end].words[0] != L"end") {
                block.push_back(lines[end++]);
            }
            if (end == lines.size()) {
                allDone = error(lines[i], L"options without end");
                break;
            }
            allDone = command(lines[i], block) && allDone;
            i = end;
            continue;
        }
        allDone = command(lines[i], block) && allDone;
    }
    return allDone;
}

bool Host::error(const ScriptLine& line, const std::wstring& what) {
    say(L"error: line " + std::to_wstring(line.number) + L": " + what);
    return false;
}

bool Host::needItem(const ScriptLine& line) {
    return screen_.itemWindow() != nullptr || error(line, L"no item window");
}

bool Host::command(const ScriptLine& line, const std::vector<ScriptLine>& block) {
    const std::wstring& verb = line.words[0];
    const size_t arguments = line.words.size() - 1;
    const auto tellItem = [&](const wchar_t* name, UINT message, WPARAM wParam, LPARAM lParam) {
        if (!needItem(line)) {
            return false;
        }
        say(std::wstring(name) + L": " + std::to_wstring(screen_.tell(message, wParam, lParam)));
        return true;
    };
    if (verb == L"start" && arguments <= 1) {
        return start(line);
    }
    if (verb == L"stop" && arguments == 0) {
        screen_.stop();
        say(L"stop");
        return true;
    }
    if (verb == L"clear-cache" && arguments == 0) {
        return tellItem(L"clear-cache", today::ClearCache, 0, 0);
    }
    if (verb == L"query" && arguments == 0) {
        if (!needItem(line)) {
            return false;
        }
        const LRESULT changed = screen_.query();
        say(L"query: " + std::to_wstring(changed) +
            (changed != 0 ? L", height " + std::to_wstring(screen_.record().cyp) : L""));
        return true;
    }
    if ((verb == L"select" || verb == L"deselect") && arguments == 0) {
        const bool selecting = verb == L"select";
        const bool told = tellItem(
            verb.c_str(), selecting ? today::ReceivedSelection : today::LostSelection, 0, 0);
        if (told) {
            screen_.repaintItem();
        }
        return told;
    }
    if (verb == L"refresh" && arguments == 0) {
        return tellItem(L"refresh", today::RefreshMessage, 0, 0);
    }
    if (verb == L"action" && (arguments == 0 || arguments == 2)) {
        const auto x = arguments == 2 ? number(line.words[1]) : std::optional<long>(0);
        const auto y = arguments == 2 ? number(line.words[2]) : std::optional<long>(0);
        if (!x || !y) {
            return error(line, L"action takes a point X Y");
        }
        return tellItem(L"action", today::Action, 0, MAKELPARAM(*x, *y));
    }
    if (verb == L"key" && arguments == 1) {
        return key(line);
    }
    if ((verb == L"tap" || verb == L"hold") && arguments == 2) {
        return press(line, verb == L"hold");
    }
    if (verb == L"companion" && arguments == 1) {
        return companion(line);
    }
    if (verb == L"await-refresh" && arguments == 1) {
        return awaitRefresh(line);
    }
    if (verb == L"await-log" && arguments == 2) {
        return awaitLog(line);
    }
    if (verb == L"pump" && arguments == 1 && number(line.words[1])) {
        screen_.pump(static_cast<DWORD>(*number(line.words[1])));
        say(L"pump " + line.words[1]);
        return true;
    }
    if (verb == L"shot" && arguments == 1) {
        return shot(line, screen_.hostWindow());
    }
    if (verb == L"shot-item" && arguments == 1) {
        return needItem(line) && shot(line, screen_.itemWindow());
    }
    if (verb == L"find-picture" && arguments == 1) {
        return findPicture(line);
    }
    if (verb == L"item-rect" && arguments == 0) {
        if (!needItem(line)) {
            return false;
        }
        itemRect();
        return true;
    }
    if (verb == L"resources" && arguments == 0) {
        if (!screen_.load()) {
            return error(line, L"the library or its exports 240 and 241 cannot be loaded");
        }
        resources();
        return true;
    }
    if (verb == L"selectability" && arguments == 0) {
        say(TodayScreen::selectability());
        return true;
    }
    if (verb == L"screen" && arguments == 0) {
        screen();
        return true;
    }
    if (verb == L"options" && arguments == 0) {
        return screen_.load()
                   ? options(block)
                   : error(line, L"the library or its exports 240 and 241 cannot be loaded");
    }
    return error(line, L"unknown command or wrong arguments: " + verb);
}

bool Host::start(const ScriptLine& line) {
    const bool enabled = line.words.size() == 1;
    if (!enabled && line.words[1] != L"disabled") {
        return error(line, L"start takes only the word disabled");
    }
    if (!screen_.start(enabled)) {
        return error(line, L"the library or its exports 240 and 241 cannot be loaded");
    }
    if (screen_.itemWindow() == nullptr) {
        say(L"start: no item window");
        return true;
    }
    say(L"start: item window");
    const LRESULT changed = screen_.query();
    say(L"query: " + std::to_wstring(changed) +
        (changed != 0 ? L", height " + std::to_wstring(screen_.record().cyp) : L""));
    return true;
}

bool Host::press(const ScriptLine& line, bool hold) {
    const auto x = number(line.words[1]);
    const auto y = number(line.words[2]);
    if (!x || !y) {
        return error(line, L"a press takes a point X Y");
    }
    if (!needItem(line)) {
        return false;
    }
    screen_.press(POINT{*x, *y}, hold);
    say(line.words[0] + L" " + line.words[1] + L" " + line.words[2]);
    return true;
}

bool Host::key(const ScriptLine& line) {
    static const std::map<std::wstring, WPARAM> keys{
        {L"left", VK_LEFT}, {L"right", VK_RIGHT}, {L"up", VK_UP}, {L"down", VK_DOWN}};
    const auto found = keys.find(line.words[1]);
    if (found == keys.end()) {
        return error(line, L"key takes left, right, up or down");
    }
    if (!needItem(line)) {
        return false;
    }
    say(L"key " + line.words[1] + L": " +
        std::to_wstring(screen_.tell(today::UserNavigation, found->second, 0)));
    return true;
}

bool Host::companion(const ScriptLine& line) {
    const std::wstring program = screen_.libraryFolder() + L"\\KavriTools.exe";
    std::wstring commandLine = line.words[1];
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started) == 0) {
        return error(line, L"KavriTools.exe cannot be started");
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    say(L"companion \"" + line.words[1] + L"\": started");
    return true;
}

bool Host::awaitRefresh(const ScriptLine& line) {
    const auto limit = number(line.words[1]);
    if (!limit) {
        return error(line, L"await-refresh takes milliseconds");
    }
    DWORD waited = 0;
    if (!screen_.awaitRefresh(static_cast<DWORD>(*limit), waited)) {
        return error(line, L"no refresh message within " + line.words[1] + L" ms");
    }
    say(L"await-refresh: received after " + std::to_wstring(waited) + L" ms");
    return true;
}

bool Host::awaitLog(const ScriptLine& line) {
    const auto limit = number(line.words[2]);
    if (!limit) {
        return error(line, L"await-log takes a line and milliseconds");
    }
    const std::wstring path = screen_.libraryFolder() + L"\\KavriTools.log";
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(*limit);
    while (!logHolds(path, line.words[1])) {
        if (GetTickCount64() >= deadline) {
            return error(line, L"KavriTools.log holds no line \"" + line.words[1] + L"\"");
        }
        screen_.pump(logPollMilliseconds);
    }
    say(L"await-log \"" + line.words[1] + L"\": found");
    return true;
}

bool Host::shot(const ScriptLine& line, HWND window) {
    const auto pixels = captureClient(window);
    if (!pixels || !savePng(*pixels, line.words[1])) {
        return error(line, L"no capture written to " + line.words[1]);
    }
    say(line.words[0] + L" \"" + line.words[1] + L"\" " + std::to_wstring(pixels->width) + L"x" +
        std::to_wstring(pixels->height));
    return true;
}

bool Host::findPicture(const ScriptLine& line) {
    const auto id = number(line.words[1]);
    if (!id || !needItem(line)) {
        return error(line, L"find-picture takes a picture id and needs the item");
    }
    const auto picture = builtInPicture(screen_.library(), static_cast<int>(*id));
    const auto item = captureClient(screen_.itemWindow());
    if (!picture || !item) {
        return error(line, L"no picture " + line.words[1] + L" or no item capture");
    }
    const auto where = kavri::host::findPicture(*item, *picture, win32::keyPixel);
    say(L"picture " + line.words[1] +
        (where ? L" at " + std::to_wstring(where->x) + L" " + std::to_wstring(where->y)
               : L" not found"));
    return true;
}

bool Host::options(const std::vector<ScriptLine>& block) {
    say(L"options: open");
    OptionsDriver driver(screen_, block);
    const INT_PTR result = driver.run();
    say(L"options: result " + std::to_wstring(result));
    screen_.pumpPending();
    return result != -1 && !driver.failed();
}

void Host::itemRect() {
    RECT rect{};
    GetWindowRect(screen_.itemWindow(), &rect);
    MapWindowPoints(nullptr, screen_.hostWindow(), reinterpret_cast<POINT*>(&rect), 2);
    say(L"item-rect " + std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
        std::to_wstring(rect.right - rect.left) + L" " + std::to_wstring(rect.bottom - rect.top));
}

void Host::screen() {
    const HDC context = GetDC(nullptr);
    say(L"screen " + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
        std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) + L", " +
        std::to_wstring(GetDeviceCaps(context, LOGPIXELSX)) + L" x " +
        std::to_wstring(GetDeviceCaps(context, LOGPIXELSY)) + L" dpi");
    ReleaseDC(nullptr, context);
}

void Host::resources() {
    int pictures = 0;
    for (int id = firstPicture; id <= lastPicture; ++id) {
        pictures += FindResourceW(screen_.library(), MAKEINTRESOURCEW(id), L"GIF") != nullptr;
    }
    const bool dialog =
        FindResourceW(screen_.library(), MAKEINTRESOURCEW(today::OptionsDialogResource),
                      MAKEINTRESOURCEW(5)) != nullptr;
    say(L"resources: " + std::to_wstring(pictures) + L" pictures, dialog " +
        std::to_wstring(today::OptionsDialogResource) + (dialog ? L" present" : L" missing"));
}

std::wstring besideHost(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

std::wstring fullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length == 0 || length >= MAX_PATH ? path : std::wstring(full, length);
}

} // namespace

} // namespace kavri::host

int main() {
    using namespace kavri::host;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> words(arguments + 1, arguments + count);
    LocalFree(arguments);
    std::wstring library = besideHost(L"KavriToday.dll");
    if (words.size() == 3 && words[0] == L"--library") {
        library = words[1];
        words.erase(words.begin(), words.begin() + 2);
    }
    if (words.size() != 1) {
        std::printf("usage: kavri-today-host.exe [--library PATH] SCRIPT\n");
        return 2;
    }
    const auto text = readUtf8File(words[0]);
    std::optional<ScriptError> parseError;
    const auto lines = text ? parseScript(*text, parseError) : std::vector<ScriptLine>{};
    if (!text || parseError) {
        std::printf("%s:%d: %s\n", utf8(words[0]).c_str(), parseError ? parseError->line : 0,
                    parseError ? utf8(parseError->what).c_str() : "cannot be read");
        return 2;
    }
    // The Today screen sizes its items in device pixels at the screen's own density.
    SetProcessDPIAware();
    Host host(fullPath(library));
    if (!host.open()) {
        std::printf("error: no host window\n");
        return 1;
    }
    return host.run(lines) ? 0 : 1;
}
