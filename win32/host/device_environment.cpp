#include "device_environment.h"

#include "import_patch.h"

#include <algorithm>
#include <iterator>

namespace kavri::host {

namespace {

// The high half is widened before the shift, which would otherwise lose it: high 1 and low 5 give
// 4294967301.
ULONGLONG fileTimeCount(const FILETIME& time) {
    return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// FILETIME counts in units of 100 nanoseconds.
constexpr ULONGLONG ticksPerMillisecond = 10000;

void WINAPI scenarioLocalTime(LPSYSTEMTIME time) {
    const DeviceEnvironment& device = environment();
    if (!device.clockStart) {
        GetLocalTime(time);
        return;
    }
    // The scenario's clock runs on from its start: 1500 ms after setClock, now is clockStart plus
    // 15,000,000.
    const ULONGLONG now =
        *device.clockStart + (GetTickCount64() - device.clockTick) * ticksPerMillisecond;
    const FILETIME moment{static_cast<DWORD>(now), static_cast<DWORD>(now >> 32)};
    FileTimeToSystemTime(&moment, time);
}

int WINAPI scenarioSystemMetrics(int index) {
    if (index == SM_CXSCREEN) {
        return environment().screenWidth;
    }
    return index == SM_CYSCREEN ? environment().screenHeight : GetSystemMetrics(index);
}

BOOL WINAPI scenarioParametersInfo(UINT action, UINT number, PVOID value, UINT update) {
    // A null value goes to the real function. The work area is the whole screen, with nothing
    // taken off for a taskbar.
    if (action == SPI_GETWORKAREA && value != nullptr) {
        *static_cast<RECT*>(value) =
            RECT{0, 0, environment().screenWidth, environment().screenHeight};
        return TRUE;
    }
    return SystemParametersInfoW(action, number, value, update);
}

LCID userLocale(LCID asked) {
    const LCID chosen = environment().locale;
    // Only the user default is replaced; a locale the caller names explicitly is kept, and a
    // scenario locale of 0 means no override.
    return asked == LOCALE_USER_DEFAULT && chosen != 0 ? chosen : asked;
}

int WINAPI scenarioDate(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture,
                        LPWSTR buffer, int room) {
    return GetDateFormatW(userLocale(locale), flags, time, picture, buffer, room);
}

int WINAPI scenarioTime(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture,
                        LPWSTR buffer, int room) {
    return GetTimeFormatW(userLocale(locale), flags, time, picture, buffer, room);
}

HGDIOBJ WINAPI stockObject(int index) {
    const HFONT font = environment().systemFont;
    return index == SYSTEM_FONT && font != nullptr ? font : GetStockObject(index);
}

BOOL WINAPI endedDialog(HWND dialog, INT_PTR result) {
    environment().dialogResult = result;
    return EndDialog(dialog, result);
}

// The phone has no drives: a path from the root (\Windows\ctlpnl.exe) names the device's own.
std::wstring onDevice(LPCWSTR program) {
    const std::wstring path = program == nullptr ? L"" : program;
    const bool fromRoot = path.size() > 1 && path[0] == L'\\' && path[1] != L'\\';
    return fromRoot ? environment().deviceFolder + path : path;
}

BOOL WINAPI startedProgram(LPCWSTR program, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                           LPSECURITY_ATTRIBUTES thread, BOOL inherit, DWORD flags, LPVOID block,
                           LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION started) {
    const std::wstring path = onDevice(program);
    STARTUPINFOW onDesktop = startup != nullptr ? *startup : STARTUPINFOW{};
    if (startup != nullptr && onDesktop.lpDesktop == nullptr && !environment().desktop.empty()) {
        onDesktop.lpDesktop = environment().desktop.data();
    }
    const BOOL done = CreateProcessW(program == nullptr ? nullptr : path.c_str(), commandLine,
                                     process, thread, inherit, flags, block, folder,
                                     startup != nullptr ? &onDesktop : nullptr, started);
    HANDLE kept = nullptr;
    if (done != 0 && DuplicateHandle(GetCurrentProcess(), started->hProcess, GetCurrentProcess(),
                                     &kept, SYNCHRONIZE, FALSE, 0) != 0) {
        environment().started.push_back(kept);
    }
    return done;
}

// The libraries the item may load by name are the phone's own; any other (a desktop's line
// interface, say) is noted, and the host fails the run.
HMODULE WINAPI loadedLibrary(LPCWSTR name) {
    static constexpr const wchar_t* phoneLibraries[] = {L"aygshell.dll", L"cellcore.dll",
                                                        L"coredll.dll"};
    const std::wstring asked = name == nullptr ? L"" : name;
    // For a bare name find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // compared.
    const std::wstring file = asked.substr(asked.find_last_of(L"\\/") + 1);
    const bool phone = std::any_of(
        std::begin(phoneLibraries), std::end(phoneLibraries),
        [&file](const wchar_t* library) { return _wcsicmp(file.c_str(), library) == 0; });
    if (!phone) {
        // The load still goes ahead below. A null name counts as an empty one and is noted too.
        environment().foreignLibraries.push_back(asked);
    }
    return LoadLibraryW(name);
}

} // namespace

DeviceEnvironment& environment() {
    static DeviceEnvironment device;
    return device;
}

bool enterOwnDesktop() {
    std::wstring name = L"kavri-host-" + std::to_wstring(GetCurrentProcessId());
    const HDESK desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop == nullptr || SetThreadDesktop(desktop) == 0) {
        return false;
    }
    environment().desktop = std::move(name);
    return true;
}

void setClock(const SYSTEMTIME& localTime) {
    FILETIME moment{};
    SystemTimeToFileTime(&localTime, &moment);
    // The start and the tick belong together, since scenarioLocalTime adds the ticks elapsed
    // between them.
    environment().clockStart = fileTimeCount(moment);
    environment().clockTick = GetTickCount64();
}

// The phone's system font, on a phone without font smoothing: the item's fonts copy its quality,
// so text is 1-bit as on the simulated phone, whatever the font's gasp table asks.
void makeSystemFont(int density) {
    constexpr int largeDensity = 192;
    // A density of 192 or more gives 24 pixels, anything lower 12. The minus sign below asks for
    // character height, not cell height.
    const int pixels = 12 * (density >= largeDensity ? 2 : 1);
    environment().systemFont = CreateFontW(
        -pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// Every import is redirected even when one fails; the answer says whether all were.
bool patchLibrary(HMODULE library) {
    struct ImportRedirect {
        const char* module;
        const char* function;
        const void* replacement;
    };
    const ImportRedirect redirects[] = {
        {"KERNEL32.dll", "GetLocalTime", reinterpret_cast<const void*>(&scenarioLocalTime)},
        {"KERNEL32.dll", "GetDateFormatW", reinterpret_cast<const void*>(&scenarioDate)},
        {"KERNEL32.dll", "GetTimeFormatW", reinterpret_cast<const void*>(&scenarioTime)},
        {"KERNEL32.dll", "CreateProcessW", reinterpret_cast<const void*>(&startedProgram)},
        {"KERNEL32.dll", "LoadLibraryW", reinterpret_cast<const void*>(&loadedLibrary)},
        {"GDI32.dll", "GetStockObject", reinterpret_cast<const void*>(&stockObject)},
        {"USER32.dll", "GetSystemMetrics", reinterpret_cast<const void*>(&scenarioSystemMetrics)},
        {"USER32.dll", "EndDialog", reinterpret_cast<const void*>(&endedDialog)},
    };
    bool all = true;
    for (const ImportRedirect& redirect : redirects) {
        // patchImport stands left of && so that an earlier failure cannot skip it.
        all = patchImport(library, redirect.module, redirect.function, redirect.replacement) && all;
    }
    return all;
}

// The shell's stand-in places full-screen pages in the scenario's work area as well.
bool patchShellStandIn() {
    const HMODULE shell = GetModuleHandleW(L"aygshell.dll");
    // GetModuleHandleW does not load the library, so it must already be in the process or the
    // answer is false.
    return shell != nullptr && patchImport(shell, "USER32.dll", "SystemParametersInfoW",
                                           reinterpret_cast<const void*>(&scenarioParametersInfo));
}

// Waits until the recorded processes have ended or the limit has passed; handles still running
// then stay in the list.
void awaitStartedPrograms(DWORD limitMilliseconds) {
    auto& started = environment().started;
    const ULONGLONG deadline = GetTickCount64() + limitMilliseconds;
    while (!started.empty() && GetTickCount64() < deadline) {
        // The wait takes at most 64 objects, and the message queue uses one of them.
        const auto count = static_cast<DWORD>(std::min<size_t>(started.size(), 63));
        // The 50 ms timeout brings the loop back to check the deadline.
        const DWORD woke = MsgWaitForMultipleObjects(count, started.data(), FALSE, 50, QS_ALLINPUT);
        // With two handles, 0 or 1 names an ended process; 2 means a message, and a timeout or
        // failure is higher still.
        if (woke < WAIT_OBJECT_0 + count) {
            CloseHandle(started[woke - WAIT_OBJECT_0]);
            started.erase(started.begin() + (woke - WAIT_OBJECT_0));
        }
        MSG message{};
        // A started program may send a message to a window of this thread and block until it is
        // handled, so messages are served between waits.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace kavri::host
