// Windows, classes, messages, invalidated regions, timers on the virtual clock and the message
// loop of the simulated phone.
#pragma once

#include "platform/window_service.h"
#include "virtual_clock.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::sim {

struct SimWindow {
    WindowHandle handle = WindowHandle::None;
    std::u16string className;
    std::u16string title;
    uint32_t style = 0;
    Rect rect; // in the parent's client coordinates; screen for a top-level window
    WindowHandle parent = WindowHandle::None;
    // The class procedure, or a dialog's procedure; shared, so that a message keeps it alive
    // through a call that destroys the window without copying it.
    std::shared_ptr<const WindowProcedure> procedure;
    std::optional<Rect> invalid; // bounding box of the invalidated region, client coordinates
    bool erase = false;
    bool isDialog = false;
    std::optional<intptr_t> dialogResult;
    uintptr_t id = 0;
};

class WindowManager : public WindowService {
  public:
    WindowManager(VirtualClock& clock, int32_t screenWidth, int32_t screenHeight);

    // WindowService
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
    int32_t screenWidth() override { return screenWidth_; }
    void endDialog(WindowHandle dialog, intptr_t result) override;

    // The simulated phone's own side
    int32_t screenHeight() const { return screenHeight_; }
    void setScreenSize(int32_t width, int32_t height);
    // A class of the system's (controls, the Today screen): never unregistered.
    void registerSystemClass(std::u16string_view name, WindowProcedure procedure);
    WindowHandle createSystemWindow(const WindowCreation& creation, WindowProcedure procedure = {});
    void destroyWindow(WindowHandle window);
    SimWindow* find(WindowHandle window);
    const SimWindow* find(WindowHandle window) const;
    std::vector<WindowHandle> children(WindowHandle window) const;
    WindowHandle findByTitle(std::u16string_view title) const;
    // Marks a region for repainting without tracing it: the system's own repaints.
    void markInvalid(WindowHandle window, const Rect* rect, bool erase);
    // Takes the invalidated region of a window for a paint; nullopt when there is none.
    std::optional<Rect> takeInvalid(WindowHandle window, bool& erase);
    Rect screenRectOf(WindowHandle window) const;
    // The part of the screen where a window's client area is visible.
    Rect visibleScreenClip(WindowHandle window) const;
    bool isTopmost(WindowHandle window) const;
    void setPaintHandler(std::function<void(WindowHandle)> paintByDefault) {
        paintByDefault_ = std::move(paintByDefault);
    }

    // The message loop
    void post(std::function<void()> task);
    // What another process does: it comes once this thread has nothing left, paints included.
    void postFromAnotherProcess(std::function<void()> task);
    void runUntilIdle();
    void advance(int64_t milliseconds);
    bool timerRunning(WindowHandle window, uintptr_t timerId) const;
    // When a window's timer falls due next, in virtual milliseconds; nullopt when it does not run.
    // A tick that comes late moves no later one: the timer keeps the beat it was set on.
    std::optional<int64_t> timerDue(WindowHandle window, uintptr_t timerId) const;
    // When the next timer falls due, in virtual milliseconds; nullopt without a timer.
    std::optional<int64_t> nextTimerDue() const;

  private:
    struct Timer {
        WindowHandle window;
        uintptr_t id;
        uint32_t period;
        int64_t due;
        uint64_t order;
        TimerProcedure procedure;
    };
    struct ClassEntry {
        std::u16string name;
        WindowProcedure procedure;
        bool system = false;
    };

    WindowHandle addWindow(const WindowCreation& creation, WindowProcedure procedure);
    const ClassEntry* findClass(std::u16string_view name) const;
    bool dispatchOnePaint();
    // The timer that falls due first by `limit`, the one set first among equals; null for none.
    Timer* nextDueTimer(int64_t limit);
    void fireTimer(Timer& timer);
    // The first window that awaits a paint, `window` itself or one below it, parents first.
    WindowHandle firstInvalid(WindowHandle window) const;

    VirtualClock& clock_;
    int32_t screenWidth_;
    int32_t screenHeight_;
    std::vector<ClassEntry> classes_;
    std::map<uintptr_t, SimWindow> windows_;
    std::vector<WindowHandle> topLevel_; // bottom to top
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;
    std::deque<std::function<void()>> tasks_;
    std::deque<std::function<void()>> otherProcessTasks_;
    uintptr_t nextHandle_ = 0x100;
    std::function<void(WindowHandle)> paintByDefault_;
};

} // namespace kavri::sim
