// Windows and messages on the Windows API. Window classes, windows and timers are process-wide,
// so the procedures the logic hands over are kept process-wide too and reached through one
// window procedure and one timer procedure of our own.
#pragma once

#include "platform/window_service.h"

#include <windows.h>

namespace kavri::win32 {

class Win32Windows : public WindowService {
  public:
    bool registerClass(const WindowClass& windowClass) override;
    bool unregisterClass(std::u16string_view name, InstanceHandle instance) override;
    WindowHandle createWindow(const WindowCreation& creation) override;
    WindowHandle parent(WindowHandle window) override;
    intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override;
    intptr_t defaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam) override;
    void invalidate(WindowHandle window, const Rect* rect, bool erase) override;
    Rect clientRect(WindowHandle window) override;
    Rect windowRect(WindowHandle window) override;
    void moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                    bool repaint) override;
    bool setTimer(WindowHandle window, uintptr_t timerId, uint32_t milliseconds,
                  TimerProcedure procedure) override;
    bool killTimer(WindowHandle window, uintptr_t timerId) override;
    void enumerateTopLevel(const std::function<bool(WindowHandle)>& visit) override;
    size_t windowText(WindowHandle window, std::span<char16_t> buffer) override;
    bool setWindowText(WindowHandle window, std::u16string_view text) override;
    int32_t screenWidth() override;
    void endDialog(WindowHandle dialog, intptr_t result) override;
};

// True while `window`'s procedure handles a left-button-down message: the only time a press
// can turn into a tap-and-hold.
bool handlingButtonDown(HWND window);

} // namespace kavri::win32
