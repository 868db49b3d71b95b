/*
 * Routes window messages and timer ticks to the procedures callers register. Registering a class
 * stores its procedure under the class name and module and gives the system the shared trampoline
 * instead; the first message to a window looks the procedure up and binds it to that window until
 * its last message. Timers work alike, keyed by window and timer id. The same tables record which
 * window is handling a button press, which handlingButtonDown reports. The remaining methods
 * convert handles, text and rectangles and call the system directly.
 */
#include "win32_windows.h"

#include "native.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <utility>

namespace kavri::win32 {

namespace {

using ClassKey = std::pair<std::wstring, HINSTANCE>;
using SharedProcedure = std::shared_ptr<const WindowProcedure>;
using SharedTimer = std::shared_ptr<const TimerProcedure>;

// Class names compare without regard to case, as the system compares them.
std::wstring foldedName(std::wstring name) {
    // Works in place on a counted length, so an empty name is fine. "Main" and "MAIN" both become
    // "main" and share one table key.
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

// The procedures are held by shared pointer so that one can finish running after its entry is
// erased. No lock guards the tables, so they rely on windows, timers and these calls staying on
// one thread.
struct Procedures {
    std::map<ClassKey, SharedProcedure> classes;
    std::map<HWND, SharedProcedure> windows;
    std::map<std::pair<HWND, UINT_PTR>, SharedTimer> timers;
    HWND buttonDown = nullptr;
};

Procedures& procedures() {
    static Procedures table;
    return table;
}

// Rebuilds the key registerClass stored, from the class name and the module that owns the class.
// If the name cannot be read, the length is 0 and the lookup uses an empty name.
SharedProcedure classProcedure(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    const auto instance = reinterpret_cast<HINSTANCE>(GetClassLongPtrW(window, GCLP_HMODULE));
    const auto found =
        procedures().classes.find({foldedName(std::wstring(name, std::max(length, 0))), instance});
    return found == procedures().classes.end() ? nullptr : found->second;
}

// A window keeps the procedure its class had when it got its first message, so that a class
// registered again later does not change windows that exist already.
SharedProcedure procedureOf(HWND window) {
    auto& windows = procedures().windows;
    if (const auto found = windows.find(window); found != windows.end()) {
        return found->second;
    }
    SharedProcedure procedure = classProcedure(window);
    // A miss is not remembered, so the next message looks again.
    if (procedure) {
        windows.emplace(window, procedure);
    }
    return procedure;
}

// The system can reuse a window handle, and a leftover entry would then give a new window the old
// one's procedure or timers.
void forgetWindow(HWND window) {
    procedures().windows.erase(window);
    std::erase_if(procedures().timers,
                  [window](const auto& timer) { return timer.first.first == window; });
}

// Marks the window for the length of one procedure call and restores the earlier mark even if the
// procedure throws. Calls nest: if A, handling its press, sends a press to B, the mark goes A, B,
// then A again. Other messages leave it alone, so A stays marked while it sends them.
class ButtonDownScope {
  public:
    ButtonDownScope(HWND window, UINT message) : previous_(procedures().buttonDown) {
        if (message == WM_LBUTTONDOWN) {
            procedures().buttonDown = window;
        }
    }
    ~ButtonDownScope() { procedures().buttonDown = previous_; }
    ButtonDownScope(const ButtonDownScope&) = delete;
    ButtonDownScope& operator=(const ButtonDownScope&) = delete;

  private:
    HWND previous_;
};

LRESULT CALLBACK windowTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // This copy keeps the procedure alive through the call, even if it destroys its own window or
    // unregisters its class.
    const SharedProcedure procedure = procedureOf(window);
    if (!procedure) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    {
        const ButtonDownScope scope(window, message);
        result = (*procedure)(toHandle<WindowHandle>(window), message, wParam, lParam);
    }
    // This is the last message a window gets, so the entries go only after the procedure has seen
    // it. Erasing them earlier would let a further message bind the window again.
    if (message == WM_NCDESTROY) {
        forgetWindow(window);
    }
    return result;
}

void CALLBACK timerTrampoline(HWND window, UINT message, UINT_PTR timerId, DWORD tickTime) {
    // A tick already in the queue can arrive after killTimer; with its entry gone it is ignored.
    const auto found = procedures().timers.find({window, timerId});
    if (found == procedures().timers.end()) {
        return;
    }
    // A copy, since the procedure may stop or restart its own timer.
    const SharedTimer procedure = found->second;
    (*procedure)(toHandle<WindowHandle>(window), message, timerId, tickTime);
}

// The phone's class background names a system colour with a flag bit; the desktop takes the
// colour index plus one.
HBRUSH classBackground(uint32_t background) {
    // For example, 0x40000005 has the flag, its low 16 bits are 5, and the result is 6. A value
    // without the flag passes through as a brush handle, and 0 means no background brush.
    constexpr uint32_t systemColourFlag = 0x40000000;
    if ((background & systemColourFlag) != 0) {
        return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>((background & 0xFFFF) + 1));
    }
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background));
}

BOOL CALLBACK visitTopLevel(HWND window, LPARAM visit) {
    const auto& visitor = *reinterpret_cast<const std::function<bool(WindowHandle)>*>(visit);
    return visitor(toHandle<WindowHandle>(window)) ? TRUE : FALSE;
}

} // namespace

bool handlingButtonDown(HWND window) {
    // Outside a press the mark is null, so without the first test a null window would match it.
    return window != nullptr && procedures().buttonDown == window;
}

bool Win32Windows::registerClass(const WindowClass& windowClass) {
    const std::wstring name = wide(windowClass.name);
    const auto instance = toNative<HINSTANCE>(windowClass.instance);
    WNDCLASSW native{};
    native.style = windowClass.style;
    native.lpfnWndProc = windowTrampoline;
    native.hInstance = instance;
    native.hbrBackground = classBackground(windowClass.background);
    native.lpszClassName = name.c_str();
    if (RegisterClassW(&native) == 0) {
        return false;
    }
    // Stored only once the system has accepted the class, so a refused duplicate leaves the
    // existing procedure in place.
    procedures().classes[{foldedName(name), instance}] =
        std::make_shared<const WindowProcedure>(windowClass.procedure);
    return true;
}

bool Win32Windows::unregisterClass(std::u16string_view name, InstanceHandle instance) {
    const std::wstring native = wide(name);
    const auto module = toNative<HINSTANCE>(instance);
    // The system refuses while windows of the class exist, and the entry then stays for them.
    if (UnregisterClassW(native.c_str(), module) == 0) {
        return false;
    }
    procedures().classes.erase({foldedName(native), module});
    return true;
}

WindowHandle Win32Windows::createWindow(const WindowCreation& creation) {
    const std::wstring className = wide(creation.className);
    const std::wstring title = wide(creation.title);
    // The window's procedure receives its first messages inside this call, before the caller has
    // the handle. The id travels in the menu argument, which the system reads as a control id for
    // child windows.
    return toHandle<WindowHandle>(CreateWindowExW(
        creation.exStyle, className.c_str(), title.c_str(), creation.style, creation.x, creation.y,
        creation.width, creation.height, toNative<HWND>(creation.parent),
        reinterpret_cast<HMENU>(creation.id), toNative<HINSTANCE>(creation.instance), nullptr));
}

WindowHandle Win32Windows::parent(WindowHandle window) {
    return toHandle<WindowHandle>(GetParent(toNative<HWND>(window)));
}

intptr_t Win32Windows::sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) {
    return SendMessageW(toNative<HWND>(window), message, wParam, lParam);
}

intptr_t Win32Windows::defaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam) {
    return DefWindowProcW(toNative<HWND>(window), message, wParam, lParam);
}

void Win32Windows::invalidate(WindowHandle window, const Rect* rect, bool erase) {
    if (rect == nullptr) {
        InvalidateRect(toNative<HWND>(window), nullptr, erase ? TRUE : FALSE);
        return;
    }
    const RECT native = toNative(*rect);
    InvalidateRect(toNative<HWND>(window), &native, erase ? TRUE : FALSE);
}

Rect Win32Windows::clientRect(WindowHandle window) {
    // Starts as zeros, so a failed call yields an empty rectangle.
    RECT rect{};
    GetClientRect(toNative<HWND>(window), &rect);
    return fromNative(rect);
}

Rect Win32Windows::windowRect(WindowHandle window) {
    RECT rect{};
    GetWindowRect(toNative<HWND>(window), &rect);
    return fromNative(rect);
}

void Win32Windows::moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width,
                              int32_t height, bool repaint) {
    MoveWindow(toNative<HWND>(window), x, y, width, height, repaint ? TRUE : FALSE);
}

bool Win32Windows::setTimer(WindowHandle window, uintptr_t timerId, uint32_t milliseconds,
                            TimerProcedure procedure) {
    const auto native = toNative<HWND>(window);
    const std::pair key{native, static_cast<UINT_PTR>(timerId)};
    // Setting the same window and id again replaces the procedure. The entry goes in before the
    // timer starts, so a tick can find it, and is taken out again if the start fails.
    procedures().timers[key] = std::make_shared<const TimerProcedure>(std::move(procedure));
    if (SetTimer(native, timerId, milliseconds, timerTrampoline) == 0) {
        procedures().timers.erase(key);
        return false;
    }
    return true;
}

bool Win32Windows::killTimer(WindowHandle window, uintptr_t timerId) {
    const auto native = toNative<HWND>(window);
    procedures().timers.erase({native, static_cast<UINT_PTR>(timerId)});
    return KillTimer(native, timerId) != 0;
}

void Win32Windows::enumerateTopLevel(const std::function<bool(WindowHandle)>& visit) {
    // Passing the address of `visit` works because the enumeration finishes before this returns.
    // It stops early once the visitor returns false.
    EnumWindows(visitTopLevel, reinterpret_cast<LPARAM>(&visit));
}

size_t Win32Windows::windowText(WindowHandle window, std::span<char16_t> buffer) {
    if (buffer.empty()) {
        return 0;
    }
    // The room includes the null: a buffer of 10 takes at most 9 characters of a longer title, and
    // 9 is returned. The clamp keeps a huge buffer from overflowing the int.
    const int room = static_cast<int>(std::min<size_t>(buffer.size(), INT_MAX));
    const int copied =
        GetWindowTextW(toNative<HWND>(window), reinterpret_cast<wchar_t*>(buffer.data()), room);
    return static_cast<size_t>(std::max(copied, 0));
}

bool Win32Windows::setWindowText(WindowHandle window, std::u16string_view text) {
    const std::wstring native = wide(text);
    return SetWindowTextW(toNative<HWND>(window), native.c_str()) != 0;
}

int32_t Win32Windows::screenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}

void Win32Windows::endDialog(WindowHandle dialog, intptr_t result) {
    EndDialog(toNative<HWND>(dialog), result);
}

} // namespace kavri::win32
