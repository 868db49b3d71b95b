// Windows and messages: classes, windows, the message procedure, invalidation, timers, titles.
#pragma once

#include "platform/handles.h"
#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace kavri {

using WindowProcedure = std::function<intptr_t(WindowHandle window, uint32_t message,
                                               uintptr_t wParam, intptr_t lParam)>;
using TimerProcedure = std::function<void(WindowHandle window, uint32_t message, uintptr_t timerId,
                                          uint32_t tickTime)>;

struct WindowClass {
    std::u16string_view name;
    uint32_t style = 0;
    WindowProcedure procedure;
    InstanceHandle instance = InstanceHandle::None;
    uint32_t background = 0;
};

struct WindowCreation {
    uint32_t exStyle = 0;
    std::u16string_view className;
    std::u16string_view title;
    uint32_t style = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    WindowHandle parent = WindowHandle::None;
    uintptr_t id = 0;
    InstanceHandle instance = InstanceHandle::None;
};

class WindowService {
  public:
    virtual ~WindowService() = default;

    virtual bool registerClass(const WindowClass& windowClass) = 0;
    virtual bool unregisterClass(std::u16string_view name, InstanceHandle instance) = 0;
    virtual WindowHandle createWindow(const WindowCreation& creation) = 0;
    virtual WindowHandle parent(WindowHandle window) = 0;
    virtual intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) = 0;
    virtual intptr_t defaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) = 0;
    // A null rect stands for the whole client area.
    virtual void invalidate(WindowHandle window, const Rect* rect, bool erase) = 0;
    virtual Rect clientRect(WindowHandle window) = 0;
    virtual Rect windowRect(WindowHandle window) = 0;
    virtual void moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width,
                            int32_t height, bool repaint) = 0;
    // Setting a timer that runs already restarts its count.
    virtual bool setTimer(WindowHandle window, uintptr_t timerId, uint32_t milliseconds,
                          TimerProcedure procedure) = 0;
    virtual bool killTimer(WindowHandle window, uintptr_t timerId) = 0;
    // Visits the top-level windows in the platform's order until the visitor answers false.
    virtual void enumerateTopLevel(const std::function<bool(WindowHandle)>& visit) = 0;
    // Copies at most buffer.size() - 1 characters and a terminating null; returns the count copied.
    virtual size_t windowText(WindowHandle window, std::span<char16_t> buffer) = 0;
    virtual bool setWindowText(WindowHandle window, std::u16string_view text) = 0;
    virtual int32_t screenWidth() = 0;
    virtual void endDialog(WindowHandle dialog, intptr_t result) = 0;
};

} // namespace kavri
