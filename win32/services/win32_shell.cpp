#include "win32_shell.h"

#include "native.h"
#include "win32_windows.h"

#include <commctrl.h>
#include <cstdlib>

namespace kavri::win32 {

namespace {

// The phone's task bar above a full-screen page, unscaled.
constexpr int taskBarHeight = 26;
constexpr int largeDensity = 192;

using UiMetricsFunction = HRESULT(WINAPI*)(int metric, void* buffer, DWORD size, DWORD* needed);

bool movedBeyondDrag(const MSG& move, Point start) {
    const int x = static_cast<short>(LOWORD(move.lParam));
    const int y = static_cast<short>(HIWORD(move.lParam));
    return std::abs(x - start.x) > GetSystemMetrics(SM_CXDRAG) ||
           std::abs(y - start.y) > GetSystemMetrics(SM_CYDRAG);
}

bool buttonHeld(HWND window, Point start) {
    const ULONGLONG deadline = GetTickCount64() + Win32Shell::holdMilliseconds;
    for (;;) {
        MSG message{};
        if (PeekMessageW(&message, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) != 0) {
            return false;
        }
        while (PeekMessageW(&message, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE) != 0) {
            if (movedBeyondDrag(message, start)) {
                return false;
            }
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_MOUSE | QS_POSTMESSAGE);
    }
}

int densityScale() {
    const HDC screen = GetDC(nullptr);
    const int density = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return density >= largeDensity ? 2 : 1;
}

} // namespace

int32_t Win32Shell::recognizeGesture(const GestureQuery& query) {
    const auto window = toNative<HWND>(query.window);
    if (!handlingButtonDown(window)) {
        return 0;
    }
    return buttonHeld(window, query.point) ? gesture::ContextMenu : 0;
}

std::optional<int32_t> Win32Shell::callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                                 uint32_t* requiredSize) {
    const HMODULE shell = LoadLibraryExW(L"aygshell.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shell == nullptr) {
        return std::nullopt;
    }
    const auto function = procedureAddress<UiMetricsFunction>(shell, "SHGetUIMetrics");
    std::optional<int32_t> status;
    if (function != nullptr) {
        DWORD needed = 0;
        status = static_cast<int32_t>(function(metric, buffer.empty() ? nullptr : buffer.data(),
                                               static_cast<DWORD>(buffer.size()),
                                               requiredSize == nullptr ? nullptr : &needed));
        if (requiredSize != nullptr) {
            *requiredSize = needed;
        }
    }
    FreeLibrary(shell);
    return status;
}

bool Win32Shell::initDialog(WindowHandle dialog, uint32_t, uint32_t) {
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int top = workArea.top + taskBarHeight * densityScale();
    return MoveWindow(toNative<HWND>(dialog), workArea.left, top, workArea.right - workArea.left,
                      workArea.bottom - top, TRUE) != 0;
}

bool Win32Shell::fullScreen(WindowHandle window, uint32_t) {
    return SetForegroundWindow(toNative<HWND>(window)) != 0;
}

bool Win32Shell::initCommonControls(uint32_t size, uint32_t classes) {
    const INITCOMMONCONTROLSEX controls{size, classes};
    return InitCommonControlsEx(&controls) != 0;
}

} // namespace kavri::win32
