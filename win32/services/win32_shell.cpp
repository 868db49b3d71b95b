/*
 * Passes shell requests on to the system, filling the structures that the calls expect from plain
 * arguments. Gesture recognition depends on state kept by the window code: it goes ahead only
 * while the window's procedure is inside a button press. The metrics call is the one resolved at
 * run time, so it alone can report that the function is absent.
 */
#include "win32_shell.h"

#include "native.h"
#include "phone/phone_api.h"
#include "win32_windows.h"

#include <commctrl.h>

namespace kavri::win32 {

// The shell recognises a gesture only while the window handles the press.
int32_t Win32Shell::recognizeGesture(const GestureQuery& query) {
    const auto window = toNative<HWND>(query.window);
    if (!handlingButtonDown(window)) {
        return 0;
    }
    phone::ShellGestureInfo info{sizeof info, window, POINT{query.point.x, query.point.y},
                                 query.flags};
    return static_cast<int32_t>(SHRecognizeGesture(&info));
}

std::optional<int32_t> Win32Shell::callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                                 uint32_t* requiredSize) {
    // The library is loaded and freed within each call, so the function pointer must not outlive
    // it. Nullopt means that the library or the export is missing; a failure of the function
    // itself comes back as its status.
    const HMODULE shell = LoadLibraryW(L"aygshell.dll");
    if (shell == nullptr) {
        return std::nullopt;
    }
    const auto function = procedureAddress<phone::UiMetricsFunction>(shell, "SHGetUIMetrics");
    std::optional<int32_t> status;
    if (function != nullptr) {
        DWORD needed = 0;
        // An empty buffer goes in as null with size 0, which lets a caller ask for the required
        // size alone.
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

bool Win32Shell::initDialog(WindowHandle dialog, uint32_t mask, uint32_t flags) {
    phone::ShellDialogInit info{mask, toNative<HWND>(dialog), flags};
    return SHInitDialog(&info) != 0;
}

bool Win32Shell::fullScreen(WindowHandle window, uint32_t flags) {
    return SHFullScreen(toNative<HWND>(window), flags) != 0;
}

bool Win32Shell::initCommonControls(uint32_t size, uint32_t classes) {
    const INITCOMMONCONTROLSEX controls{size, classes};
    return InitCommonControlsEx(&controls) != 0;
}

} // namespace kavri::win32
