#include "today_screen.h"

#include "device_environment.h"
#include "phone/wic_pictures.h"
#include "services/native.h"

#include <algorithm>
#include <vector>

namespace kavri::host {

namespace {

constexpr wchar_t hostClass[] = L"KavriTodayHost";
constexpr int largeDensity = 192;
constexpr DWORD programLimitMilliseconds = 10000;

// The Today screen's rules speak the platform's numbers.
static_assert(today_screen::downKey == VK_DOWN);
static_assert(today_screen::dwordType == REG_DWORD);
static_assert(today_screen::colour(0x12, 0x34, 0x56) == RGB(0x12, 0x34, 0x56));

// The scale has two steps: 96 dots per inch give 1, and 192 or more give 2.
int densityScale() {
    const HDC screen = GetDC(nullptr);
    const int density = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return density >= largeDensity ? 2 : 1;
}

// Text longer than 259 characters is cut, so a longer label never matches in clickOption.
std::wstring textOf(HWND window) {
    wchar_t text[260] = {};
    const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return std::wstring(text, static_cast<size_t>(std::max(length, 0)));
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

BOOL CALLBACK collectChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// The handles are gathered first and used afterwards, so a click that destroys windows does not
// disturb the enumeration. Children of children are included.
std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// Empties the thread's queue and returns at once; it does not wait for messages still to come.
void pumpPending() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The second load of the library, as the settings page's own process has it: a copy beside the
// library, so that it keeps state of its own and its module folder is the same.
std::wstring optionsCopyOf(const std::wstring& library) {
    // Takes off the last four characters, so "KavriToday.dll" becomes "KavriToday.options.dll".
    // The path must therefore end in a dot and three letters.
    return library.substr(0, library.size() - 4) + L".options.dll";
}

} // namespace

// Window and dialog procedures receive no object pointer, so they reach the screen through this
// one.
TodayScreen* TodayScreen::current_ = nullptr;

TodayScreen::TodayScreen(trace::Trace& trace) : trace_(trace) {
    current_ = this;
}

TodayScreen::~TodayScreen() {
    // The item goes first, while its parent window and current_ still exist and can answer what it
    // sends. current_ is cleared last for the same reason: destroying the host window still calls
    // hostProcedure.
    stop();
    if (host_ != nullptr) {
        DestroyWindow(host_);
    }
    current_ = nullptr;
}

int32_t TodayScreen::scale() const {
    return densityScale();
}

int TodayScreen::itemTop() const {
    return today_screen::taskBarHeight(scale());
}

bool TodayScreen::open(int width, int height) {
    width_ = width;
    height_ = height;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = hostProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = hostClass;
    RegisterClassW(&windowClass);
    // WS_CLIPCHILDREN keeps the host's own painting off the item's window.
    host_ = CreateWindowExW(0, hostClass, L"Desktop", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    pumpPending();
    return host_ != nullptr;
}

void TodayScreen::layOut(int width, int height) {
    width_ = width;
    height_ = height;
    // The environment and the window get the same size together, so what the item is told matches
    // what it sees. The item's window is not moved here; askHeight does that with the new width_.
    environment().screenWidth = width;
    environment().screenHeight = height;
    MoveWindow(host_, 0, 0, width, height, TRUE);
}

void TodayScreen::setLibraryPath(std::wstring path, std::u16string devicePath) {
    // The first path is what Windows loads, the second is what the item is told in its record. A
    // library that is already loaded is not exchanged.
    libraryPath_ = std::move(path);
    deviceLibraryPath_ = std::move(devicePath);
}

void TodayScreen::setColours(const TodayColours& colours) {
    colours_ = colours;
    if (item_ != nullptr) {
        // The item asks for colours through GetColor, so it is made to paint again to pick up the
        // new ones.
        InvalidateRect(item_, nullptr, TRUE);
    }
}

bool TodayScreen::start(bool enabled) {
    if (library_ == nullptr) {
        library_ = LoadLibraryW(libraryPath_.c_str());
        entryPoint_ = library_ == nullptr ? nullptr
                                          : win32::procedureAddress<EntryPoint>(
                                                library_, MAKEINTRESOURCEA(today::EntryOrdinal));
        if (entryPoint_ == nullptr || !patchLibrary(library_) || !patchShellStandIn()) {
            return false;
        }
    }
    if (item_ != nullptr) {
        DestroyWindow(item_);
        item_ = nullptr;
    }
    record_.fill(L"KavriToday", deviceLibraryPath_, library_, enabled);
    const ExportCall entry = callEntry(entryPoint_, record_.data(), host_);
    noteFault(entry.fault);
    item_ = reinterpret_cast<HWND>(entry.result);
    noteFault(record_.strayWrite());
    trace_.record("entry").byHost().flag("enabled", enabled).flag("window", item_ != nullptr);
    protocol_.itemCreated();
    return true;
}

void TodayScreen::stop() {
    if (library_ == nullptr) {
        return;
    }
    if (item_ != nullptr) {
        DestroyWindow(item_);
        item_ = nullptr;
    }
    FreeLibrary(library_);
    library_ = nullptr;
    entryPoint_ = nullptr;
    protocol_.itemDestroyed();
    settle();
}

intptr_t TodayScreen::tell(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return SendMessageW(item_, message, wParam, lParam);
}

// The host checks the record after every message that hands it over.
intptr_t TodayScreen::tellWithRecord(uint32_t message) {
    const LRESULT answer = tell(message, reinterpret_cast<WPARAM>(record_.data()), 0);
    noteFault(record_.strayWrite());
    return answer;
}

void TodayScreen::placeItem(const today_screen::Placement& place) {
    MoveWindow(item_, place.left, place.top, place.width, place.height, TRUE);
}

void TodayScreen::invalidateItem() {
    InvalidateRect(item_, nullptr, TRUE);
}

// A press is posted as the system posts stylus input; a hold keeps the stylus down past the
// desktop's tap-and-hold time before it lets go.
void TodayScreen::press(POINT point, bool hold) {
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(item_, WM_LBUTTONDOWN, MK_LBUTTON, where);
    // For a tap both messages are queued before anything is dispatched, so the item finds the
    // release waiting while it handles the press. For a hold the press is handled first with no
    // release in the queue.
    if (!hold) {
        PostMessageW(item_, WM_LBUTTONUP, 0, where);
    }
    settle();
    if (hold) {
        PostMessageW(item_, WM_LBUTTONUP, 0, where);
        settle();
    }
}

// The value as stored, whatever its type; the rules decide what it means.
std::optional<today_screen::StoredValue> TodayScreen::selectability() const {
    const std::wstring path(today::itemRegistryKey.begin() + 1, today::itemRegistryKey.end());
    const std::wstring name(today::selectabilityValue.begin(), today::selectabilityValue.end());
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    today_screen::StoredValue value;
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, value.bytes.data(), &size);
        value.bytes.resize(std::min<size_t>(size, value.bytes.size()));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.type = type;
    return value;
}

void TodayScreen::selectionRefused(std::string_view reason) {
    trace_.record("select-refused").byHost().text("reason", reason);
}

void TodayScreen::select() {
    protocol_.select();
}

void TodayScreen::deselect() {
    protocol_.deselect();
}

void TodayScreen::key(WPARAM virtualKey) {
    protocol_.key(virtualKey);
}

void TodayScreen::action(POINT point) {
    protocol_.action(MAKELPARAM(point.x, point.y));
}

void TodayScreen::refreshFromOtherProgram() {
    const std::wstring title(today::itemTitle.begin(), today::itemTitle.end());
    // The window is looked up by its title under the host, as another program would find it, and
    // not through item_.
    SendMessageW(FindWindowExW(host_, nullptr, nullptr, title.c_str()), today::RefreshMessage, 0,
                 0);
    settle();
}

void TodayScreen::clearCache() {
    protocol_.clearCache();
}

void TodayScreen::query() {
    protocol_.query();
}

bool TodayScreen::openOptions() {
    if (dialog_ != nullptr) {
        return true;
    }
    const std::wstring copy = optionsCopyOf(libraryPath_);
    // FALSE replaces a copy left from an earlier dialog.
    CopyFileW(libraryPath_.c_str(), copy.c_str(), FALSE);
    optionsLibrary_ = LoadLibraryW(copy.c_str());
    options_ = optionsLibrary_ == nullptr
                   ? nullptr
                   : win32::procedureAddress<DLGPROC>(optionsLibrary_,
                                                      MAKEINTRESOURCEA(today::OptionsOrdinal));
    if (options_ == nullptr || !patchLibrary(optionsLibrary_)) {
        return false;
    }
    // A result from an earlier dialog would close the new one straight away in
    // finishDialogIfEnded.
    environment().dialogResult.reset();
    trace_.record("dialog-open").byHost().number("resource", today::OptionsDialogResource);
    // The dialog is modeless, so the scenario can go on working it. Its template comes from the
    // copy, and the record goes to the procedure as the parameter of WM_INITDIALOG.
    dialog_ = CreateDialogParamW(optionsLibrary_, MAKEINTRESOURCEW(today::OptionsDialogResource),
                                 host_, optionsProcedure, reinterpret_cast<LPARAM>(record_.data()));
    // The settings page shows its dialog as a modal one is shown, whatever its template says.
    ShowWindow(dialog_, SW_SHOW);
    recordDialogPlace();
    // The procedure may end the dialog during WM_INITDIALOG, before dialog_ is set, so the result
    // is looked at once more here.
    finishDialogIfEnded();
    settle();
    return true;
}

// Where the page lies on the phone's screen once the item has laid it out: the Wine checks
// hold it to the whole screen, which only the host sees.
void TodayScreen::recordDialogPlace() {
    RECT place{};
    if (dialog_ == nullptr || GetWindowRect(dialog_, &place) == 0) {
        return;
    }
    MapWindowPoints(HWND_DESKTOP, host_, reinterpret_cast<POINT*>(&place), 2);
    trace_.record("dialog-place")
        .byHost()
        .number("left", place.left)
        .number("top", place.top)
        .number("right", place.right)
        .number("bottom", place.bottom);
}

// Returns the first match in enumeration order, ignoring case, or null when the dialog has no such
// control.
HWND TodayScreen::dialogChild(const wchar_t* className) const {
    for (const HWND child : childrenOf(dialog_)) {
        if (_wcsicmp(classOf(child).c_str(), className) == 0) {
            return child;
        }
    }
    return nullptr;
}

bool TodayScreen::clickOption(const std::wstring& label) {
    for (const HWND child : childrenOf(dialog_)) {
        // The label must match exactly. Edit fields are passed over because their content could
        // equal a label.
        if (textOf(child) == label && _wcsicmp(classOf(child).c_str(), L"Edit") != 0) {
            SendMessageW(child, BM_CLICK, 0, 0);
            // The click may have ended the dialog and destroyed the controls in the list, so the
            // loop is left right after it.
            finishDialogIfEnded();
            settle();
            return true;
        }
    }
    return false;
}

bool TodayScreen::typeOption(const std::wstring& text) {
    const HWND edit = dialogChild(L"Edit");
    if (edit == nullptr) {
        return false;
    }
    // Replaces the whole text in one step; no key messages are sent.
    SetWindowTextW(edit, text.c_str());
    settle();
    return true;
}

// A click on one half of the up-down control.
bool TodayScreen::optionsArrow(bool up) {
    const HWND upDown = dialogChild(L"msctls_updown32");
    if (upDown == nullptr) {
        return false;
    }
    RECT box{};
    GetClientRect(upDown, &box);
    // The points lie in the middle of each half: in a control 40 pixels high, up is clicked at y
    // 10 and down at y 30.
    const LPARAM where = MAKELPARAM(box.right / 2, up ? box.bottom / 4 : box.bottom * 3 / 4);
    SendMessageW(upDown, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(upDown, WM_LBUTTONUP, 0, where);
    settle();
    return true;
}

void TodayScreen::optionsOk() {
    if (dialog_ == nullptr) {
        return;
    }
    // Sent to the dialog itself, so it needs no OK button among the controls.
    SendMessageW(dialog_, WM_COMMAND, IDOK, 0);
    finishDialogIfEnded();
    settle();
}

void TodayScreen::finishDialogIfEnded() {
    // A modeless dialog is not closed by its result, so this is called after the steps that may
    // have ended it and does nothing until a result is there.
    if (dialog_ == nullptr || !environment().dialogResult) {
        return;
    }
    trace_.record("dialog-end").byHost().number("result", *environment().dialogResult);
    environment().dialogResult.reset();
    // The order matters: the window goes while options_ still leads to the library, so the
    // procedure sees its last messages. Then the copy is unloaded, and only then can its file be
    // deleted, as Windows keeps a loaded module's file in use.
    DestroyWindow(dialog_);
    dialog_ = nullptr;
    FreeLibrary(optionsLibrary_);
    optionsLibrary_ = nullptr;
    options_ = nullptr;
    DeleteFileW(optionsCopyOf(libraryPath_).c_str());
    InvalidateRect(host_, nullptr, TRUE);
    // The Today screen starts its items again when its settings page closes.
    if (started() && record_.enabled()) {
        // The library stays loaded and the item gets a new window, which can show the settings
        // just saved.
        start(true);
    }
}

// The wait for started programs empties the queue after each wake, the last one included, so
// what a program sent before it ended is handled by then.
void TodayScreen::settle() {
    pumpPending();
    awaitStartedPrograms(programLimitMilliseconds);
}

void TodayScreen::pump(DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        // The wait ends early when a message arrives, so the remaining time is worked out anew in
        // each round. The loop condition keeps now below deadline, so the difference cannot wrap
        // around.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                  QS_ALLINPUT);
        pumpPending();
    }
    settle();
}

// The dialog manager calls the library's procedure through this one, which measures each call.
INT_PTR CALLBACK TodayScreen::optionsProcedure(HWND dialog, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    // FALSE tells the dialog manager that the message was not handled, so it does its default
    // work.
    if (current_ == nullptr || current_->options_ == nullptr) {
        return FALSE;
    }
    const ExportCall call =
        callDialogProcedure(current_->options_, dialog, message, wParam, lParam);
    current_->noteFault(call.fault);
    return static_cast<INT_PTR>(call.result);
}

void TodayScreen::noteFault(const std::optional<std::string>& fault) {
    // The first fault is kept, since later ones may merely follow from it.
    if (fault && !fault->empty() && !contractFault_) {
        contractFault_ = fault;
    }
}

LRESULT CALLBACK TodayScreen::hostProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (current_ == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return current_->handle(window, message, wParam, lParam);
}

LRESULT TodayScreen::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintHost(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case today_screen::getColourMessage:
        return today_screen::answerColour(colours_, wParam);
    case today_screen::drawWatermarkMessage: {
        const auto* request = reinterpret_cast<const TodayDrawWatermarkInfo*>(lParam);
        if (request != nullptr) {
            POINT origin{0, 0};
            MapWindowPoints(win32::toNative<HWND>(request->hwnd), host_, &origin, 1);
            paintBackground(win32::toNative<HDC>(request->hdc), win32::toNative(request->rc),
                            origin);
        }
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The background picture at screen points; `origin` is where the context's point 0, 0 shows.
void TodayScreen::paintBackground(HDC context, const RECT& rect, POINT origin) const {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                today_screen::backgroundPixel(rect.left + x + origin.x, rect.top + y + origin.y,
                                              height_);
        }
    }
    const BITMAPINFO info = win32::topDownInfo(width, height);
    SetDIBitsToDevice(context, rect.left, rect.top, static_cast<DWORD>(width),
                      static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height), pixels.data(),
                      &info, DIB_RGB_COLORS);
}

void TodayScreen::paintHost(HWND window) {
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(window, &paint);
    const RECT bar{0, 0, width_, itemTop()};
    const HBRUSH barBrush = CreateSolidBrush(today_screen::taskBarColour);
    FillRect(context, &bar, barBrush);
    DeleteObject(barBrush);
    paintBackground(context, RECT{0, itemTop(), width_, height_}, POINT{0, 0});
    EndPaint(window, &paint);
}

} // namespace kavri::host
