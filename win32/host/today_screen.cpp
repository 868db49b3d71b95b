#include "today_screen.h"

#include "services/native.h"

#include <algorithm>

namespace kavri::host {

namespace {

constexpr wchar_t hostClass[] = L"KavriTodayHost";
constexpr int taskBarHeight = 26;
constexpr int screenHeight = 320;
constexpr int largeDensity = 192;
constexpr COLORREF taskBarColour = RGB(0x10, 0x24, 0x5A);
constexpr COLORREF backgroundTop = RGB(0xB8, 0xCF, 0xEE);
constexpr COLORREF backgroundBottom = RGB(0xFF, 0xFF, 0xFF);

BYTE blend(BYTE from, BYTE to, int step, int steps) {
    return static_cast<BYTE>(from + (to - from) * step / std::max(steps, 1));
}

} // namespace

TodayScreen* TodayScreen::current_ = nullptr;

TodayScreen::TodayScreen(std::wstring libraryPath) : libraryPath_(std::move(libraryPath)) {
    current_ = this;
}

TodayScreen::~TodayScreen() {
    stop();
    if (hook_ != nullptr) {
        UnhookWindowsHookEx(hook_);
    }
    if (host_ != nullptr) {
        DestroyWindow(host_);
    }
    current_ = nullptr;
}

int TodayScreen::scale() const {
    const HDC screen = GetDC(nullptr);
    const int density = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return density >= largeDensity ? 2 : 1;
}

int TodayScreen::itemTop() const {
    return taskBarHeight * scale();
}

bool TodayScreen::open() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = hostClass;
    RegisterClassW(&windowClass);
    host_ = CreateWindowExW(0, hostClass, L"Today", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            GetSystemMetrics(SM_CXSCREEN), screenHeight * scale(), nullptr, nullptr,
                            windowClass.hInstance, nullptr);
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, watchRefresh, nullptr, GetCurrentThreadId());
    pumpPending();
    return host_ != nullptr;
}

bool TodayScreen::load() {
    if (library_ != nullptr) {
        return true;
    }
    library_ = LoadLibraryW(libraryPath_.c_str());
    if (library_ == nullptr) {
        return false;
    }
    entryPoint_ =
        win32::procedureAddress<EntryPoint>(library_, MAKEINTRESOURCEA(today::EntryOrdinal));
    optionsProcedure_ =
        win32::procedureAddress<DLGPROC>(library_, MAKEINTRESOURCEA(today::OptionsOrdinal));
    return entryPoint_ != nullptr && optionsProcedure_ != nullptr;
}

bool TodayScreen::start(bool enabled) {
    if (!load()) {
        return false;
    }
    const std::u16string path(libraryPath_.begin(), libraryPath_.end());
    record_ = customItemRecord(today::itemClass, path, 0, win32::toHandle<InstanceHandle>(library_),
                               enabled);
    item_ = entryPoint_(&record_, host_);
    pumpPending();
    return true;
}

void TodayScreen::stop() {
    if (item_ != nullptr) {
        DestroyWindow(item_);
        item_ = nullptr;
    }
    if (library_ != nullptr) {
        FreeLibrary(library_);
        library_ = nullptr;
        entryPoint_ = nullptr;
        optionsProcedure_ = nullptr;
    }
}

LRESULT TodayScreen::tell(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = SendMessageW(item_, message, wParam, lParam);
    pumpPending();
    return result;
}

LRESULT TodayScreen::query() {
    const LRESULT changed =
        SendMessageW(item_, today::QueryRefreshCache, reinterpret_cast<WPARAM>(&record_), 0);
    if (changed != 0) {
        RECT client{};
        GetClientRect(host_, &client);
        MoveWindow(item_, 0, itemTop(), client.right, static_cast<int>(record_.cyp), TRUE);
    }
    pumpPending();
    return changed;
}

// A press is posted as the system posts stylus input; a tap releases at once, a hold only after
// the item has handled the press.
void TodayScreen::press(POINT point, bool hold) {
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(item_, WM_LBUTTONDOWN, MK_LBUTTON, where);
    if (!hold) {
        PostMessageW(item_, WM_LBUTTONUP, 0, where);
    }
    pumpPending();
    if (hold) {
        PostMessageW(item_, WM_LBUTTONUP, 0, where);
        pumpPending();
    }
}

void TodayScreen::pumpPending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TodayScreen::pump(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_ALLINPUT);
        pumpPending();
    }
}

bool TodayScreen::awaitRefresh(DWORD milliseconds, DWORD& waited) {
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG deadline = start + milliseconds;
    pumpPending();
    for (ULONGLONG now = start; refreshesSeen_ <= refreshesTaken_ && now < deadline;
         now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_ALLINPUT);
        pumpPending();
    }
    waited = static_cast<DWORD>(GetTickCount64() - start);
    if (refreshesSeen_ <= refreshesTaken_) {
        return false;
    }
    ++refreshesTaken_;
    pumpPending();
    return true;
}

// As the Today screen does after the selection moves.
void TodayScreen::repaintItem() {
    InvalidateRect(item_, nullptr, TRUE);
    pumpPending();
}

std::wstring TodayScreen::libraryFolder() const {
    return libraryPath_.substr(0, libraryPath_.find_last_of(L'\\'));
}

std::wstring TodayScreen::selectability() {
    const std::wstring key(today::itemRegistryKey.begin() + 1, today::itemRegistryKey.end());
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Selectability",
                                        RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? L"selectability " + std::to_wstring(value)
                                   : L"selectability missing";
}

LRESULT CALLBACK TodayScreen::hostProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (current_ == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return current_->handle(window, message, wParam, lParam);
}

LRESULT CALLBACK TodayScreen::watchRefresh(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && current_ != nullptr && call->hwnd == current_->item_ &&
        call->message == today::RefreshMessage) {
        ++current_->refreshesSeen_;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT TodayScreen::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintHost(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case today::GetColor:
        switch (wParam) {
        case today::ColorHighlight:
            return highlightColour;
        case today::ColorHighlightedText:
            return highlightedTextColour;
        default:
            return textColour;
        }
    case today::DrawWatermark:
        drawWatermark(*reinterpret_cast<const TodayDrawWatermarkInfo*>(lParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void TodayScreen::paintBackground(HDC context, const RECT& rect, int offsetY) const {
    RECT client{};
    GetClientRect(host_, &client);
    const int span = client.bottom - itemTop();
    for (int y = rect.top; y < rect.bottom; ++y) {
        const int step = std::clamp(y + offsetY - itemTop(), 0, span);
        const COLORREF colour =
            RGB(blend(GetRValue(backgroundTop), GetRValue(backgroundBottom), step, span),
                blend(GetGValue(backgroundTop), GetGValue(backgroundBottom), step, span),
                blend(GetBValue(backgroundTop), GetBValue(backgroundBottom), step, span));
        const HBRUSH brush = CreateSolidBrush(colour);
        const RECT row{rect.left, y, rect.right, y + 1};
        FillRect(context, &row, brush);
        DeleteObject(brush);
    }
}

void TodayScreen::paintHost(HWND window) {
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const RECT bar{0, 0, client.right, itemTop()};
    const HBRUSH barBrush = CreateSolidBrush(taskBarColour);
    FillRect(context, &bar, barBrush);
    DeleteObject(barBrush);
    RECT title{6 * scale(), 0, client.right, itemTop()};
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, RGB(0xFF, 0xFF, 0xFF));
    DrawTextW(context, L"Today", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    paintBackground(context, RECT{0, itemTop(), client.right, client.bottom}, 0);
    EndPaint(window, &paint);
}

// The background behind the item, lined up with the host's own.
void TodayScreen::drawWatermark(const TodayDrawWatermarkInfo& request) const {
    POINT origin{0, 0};
    MapWindowPoints(win32::toNative<HWND>(request.hwnd), host_, &origin, 1);
    paintBackground(win32::toNative<HDC>(request.hdc), win32::toNative(request.rc), origin.y);
}

} // namespace kavri::host
