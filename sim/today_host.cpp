#include "today_host.h"

#include "common/text.h"
#include "companion/companion_rules.h"
#include "item/today_contract.h"
#include "platform/messages.h"
#include "text_codec.h"

#include <algorithm>

namespace kavri::sim {

namespace {

using today_screen::taskBarColour;
// The host window's one timer: the Start bar clock's minute.
constexpr uintptr_t clockTimer = 1;
constexpr uint32_t minuteMilliseconds = 60000;
constexpr uint32_t dialogStyle = 0x80C80048;
constexpr int32_t dialogWidth = 159; // 106 x 90 dialog units of the 8-point dialog font
constexpr int32_t dialogHeight = 146;

Framebuffer makeBackground(int32_t width, int32_t height) {
    Framebuffer picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            picture.setPixel(x, y, today_screen::backgroundPixel(x, y, height));
        }
    }
    return picture;
}

std::string_view charsOf(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

// The host window has to exist before start(), which passes it to the library as the item's
// parent.
TodayHost::TodayHost(SimPhone& phone) : phone_(phone), modulePath_(today::defaultModulePath) {
    layOutScreen();
}

// A library that is still loaded gets its detach call here, before its object is freed with the
// other members.
TodayHost::~TodayHost() {
    if (optionsLibrary_) {
        optionsLibrary_->dllMain(optionsInstance_, today::ReasonDetach);
    }
    if (library_) {
        library_->dllMain(instance_, today::ReasonDetach);
    }
}

// Runs from the constructor and again after a change of screen size. The first run creates the
// host window; later runs only resize it, so the handle the item was given as its parent stays
// valid.
void TodayHost::layOutScreen() {
    WindowManager& windows = phone_.windowManager;
    const auto& screen = phone_.screenConfig();
    background_ = makeBackground(screen.width, screen.height);
    if (host_ == WindowHandle::None) {
        host_ = windows.createSystemWindow(
            WindowCreation{0, u"DesktopExplorerWindow", u"Desktop", 0x10000000, 0, 0, screen.width,
                           screen.height},
            [this](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
                return hostProcedure(w, m, wp, lp);
            });
    } else {
        windows.moveWindow(host_, 0, 0, screen.width, screen.height, true);
    }
}

void TodayHost::setColours(const TodayColours& colours) {
    colours_ = colours;
    // The item gets its colours as answers to GetColor, so an existing window has to be painted
    // again before new ones can show.
    if (itemWindow_ != WindowHandle::None) {
        phone_.windowManager.markInvalid(itemWindow_, nullptr, true);
    }
}

intptr_t TodayHost::hostProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
    switch (message) {
    case msg::Paint:
        paintHost(window);
        return 0;
    case today_screen::getColourMessage:
        return today_screen::answerColour(colours_, wParam);
    case today_screen::drawWatermarkMessage: {
        const auto* info = reinterpret_cast<const TodayDrawWatermarkInfo*>(lParam);
        if (info != nullptr) {
            phone_.screenDrawing.drawBackground(info->hdc, info->rc, background_);
        }
        return 0;
    }
    default:
        return 0;
    }
}

void TodayHost::paintHost(WindowHandle window) {
    ScreenDrawing& drawing = phone_.screenDrawing;
    const DeviceContext dc = drawing.beginPaint(window);
    const Rect client = phone_.windowManager.clientRect(window);
    const int32_t bar = phone_.deviceShell.taskBarHeight;
    // Only the area below the bar gets the picture; the bar's own strip is filled separately when
    // it is shown.
    drawing.drawBackground(dc, Rect{0, bar, client.right, client.bottom}, background_);
    if (!phone_.deviceShell.taskBarHidden) {
        const int32_t s = phone_.scale();
        drawing.fillColour(dc, Rect{0, 0, client.right, bar}, taskBarColour);
        drawing.setTransparentBackground(dc);
        drawing.setTextColour(dc, rgb(0xFF, 0xFF, 0xFF));
        const FontHandle bold =
            drawing.createFont(FontDescription{-12 * s, draw::WeightBold, u"Tahoma"});
        const FontHandle previous = drawing.selectFont(dc, bold);
        drawing.drawText(dc, u"Start", Rect{6 * s, 0, client.right, bar},
                         draw::TextVCenter | draw::TextSingleLine);
        std::array<char16_t, 64> time{};
        const size_t length = phone_.deviceLocale.formatTime(phone_.clock.localTime(), true, time);
        // The returned length counts the terminator, so "9:41" comes back as 5 and 4 characters
        // are drawn. A length of 0 draws an empty text.
        drawing.drawText(dc, std::u16string_view(time.data(), length > 0 ? length - 1 : 0),
                         Rect{0, 0, client.right - 6 * s, bar},
                         2 /* right */ | draw::TextVCenter | draw::TextSingleLine);
        // The earlier font goes back first, because a font must not be deleted while a device
        // context still has it selected.
        drawing.selectFont(dc, previous);
        drawing.deleteFont(bold);
        // Painting the clock sets the timer for its next repaint, which keeps the clock going.
        // While the bar is hidden no new timer is set, and the next paint with a visible bar
        // starts it again.
        awaitNextMinute();
    }
    drawing.endPaint(window, dc);
}

Rect TodayHost::taskBarRect() const {
    return Rect{0, 0, phone_.windowManager.clientRect(host_).right,
                phone_.deviceShell.taskBarHeight};
}

void TodayHost::awaitNextMinute() {
    const LocalTime now = phone_.clock.localTime();
    // At 42.5 seconds into the minute this is 42500, so the timer waits 17500 ms. Exactly on the
    // minute it waits the full 60000.
    const uint32_t intoMinute = now.second * 1000u + now.milliseconds;
    phone_.windowManager.setTimer(host_, clockTimer, minuteMilliseconds - intoMinute,
                                  [this](WindowHandle, uint32_t, uintptr_t, uint32_t) {
                                      // The wait was right for this one minute only, so the timer
                                      // is removed and the repaint sets a new one with a fresh
                                      // wait.
                                      phone_.windowManager.killTimer(host_, clockTimer);
                                      clockSet();
                                  });
}

void TodayHost::clockSet() {
    const Rect bar = taskBarRect();
    // No erase is requested, since painting fills the whole bar before it writes on it.
    phone_.windowManager.markInvalid(host_, &bar, false);
}

intptr_t TodayHost::tell(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return phone_.windowManager.sendMessage(itemWindow_, message, wParam, lParam);
}

intptr_t TodayHost::tellWithRecord(uint32_t message) {
    return tell(message, reinterpret_cast<uintptr_t>(&record_), 0);
}

int32_t TodayHost::screenWidth() const {
    return phone_.windowManager.screenWidth();
}

void TodayHost::placeItem(const today_screen::Placement& place) {
    phone_.windowManager.moveWindow(itemWindow_, place.left, place.top, place.width, place.height,
                                    true);
}

void TodayHost::invalidateItem() {
    phone_.windowManager.markInvalid(itemWindow_, nullptr, true);
}

void TodayHost::settle() {
    phone_.windowManager.runUntilIdle();
}

std::optional<today_screen::StoredValue> TodayHost::selectability() const {
    const auto* value = phone_.registryTree.value(
        RegistryRoot::LocalMachine, today::itemRegistryKey, today::selectabilityValue);
    return value != nullptr ? std::optional(today_screen::StoredValue{value->type, value->data})
                            : std::nullopt;
}

void TodayHost::selectionRefused(std::string_view reason) {
    phone_.trace.record("select-refused").byHost().text("reason", reason);
}

bool TodayHost::start(bool enabled) {
    WindowManager& windows = phone_.windowManager;
    if (!library_) {
        phone_.installLibrary(modulePath_);
        instance_ = phone_.deviceProcesses.loadModule(modulePath_);
        library_ = std::make_unique<ItemLibrary>(phone_);
        library_->dllMain(instance_, today::ReasonAttach);
    }
    if (itemWindow_ != WindowHandle::None) {
        windows.destroyWindow(itemWindow_);
        itemWindow_ = WindowHandle::None;
    }
    record_ = customItemRecord(today::itemClass, modulePath_, 0, instance_, enabled);
    itemWindow_ = library_->initializeCustomItem(&record_, host_);
    phone_.trace.record("entry")
        .byHost()
        .flag("enabled", enabled)
        .flag("window", itemWindow_ != WindowHandle::None);
    protocol_.itemCreated();
    return itemWindow_ != WindowHandle::None;
}

void TodayHost::stop() {
    if (!library_) {
        return;
    }
    library_->dllMain(instance_, today::ReasonDetach);
    phone_.windowManager.destroyWindow(itemWindow_);
    itemWindow_ = WindowHandle::None;
    protocol_.itemDestroyed();
    phone_.deviceProcesses.unloadModule(instance_);
    library_.reset();
    phone_.windowManager.runUntilIdle();
}

Rect TodayHost::itemScreenRect() const {
    return phone_.windowManager.screenRectOf(itemWindow_);
}

// The point is relative to the item window, since it goes straight into the mouse messages.
void TodayHost::tap(Point point, bool hold) {
    if (itemWindow_ == WindowHandle::None) {
        return;
    }
    WindowManager& windows = phone_.windowManager;
    // The flag is up only while the button-down message is handled. sendMessage returns after the
    // item has dealt with it, so the item can read the flag in that time.
    phone_.deviceShell.stylusHeld = hold;
    windows.sendMessage(itemWindow_, msg::LeftButtonDown, 1, lParamFromPoint(point));
    phone_.deviceShell.stylusHeld = false;
    windows.sendMessage(itemWindow_, msg::LeftButtonUp, 0, lParamFromPoint(point));
    windows.runUntilIdle();
}

void TodayHost::select() {
    protocol_.select();
}

void TodayHost::deselect() {
    protocol_.deselect();
}

void TodayHost::key(uintptr_t virtualKey) {
    protocol_.key(virtualKey);
}

void TodayHost::action(std::optional<Point> point) {
    protocol_.action(lParamFromPoint(point.value_or(Point{})));
}

void TodayHost::refreshFromOtherProgram() {
    // Looks the window up by its title instead of using itemWindow_, as a separate program would
    // have to.
    const WindowHandle item = phone_.windowManager.findByTitle(today::itemTitle);
    phone_.windowManager.sendMessage(item, today::RefreshMessage, 0, 0);
    phone_.windowManager.runUntilIdle();
}

void TodayHost::clearCache() {
    protocol_.clearCache();
}

void TodayHost::query() {
    protocol_.query();
}

intptr_t TodayHost::dialogProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
    // The library's procedure sees each message first. A result of 0 leaves the message to the
    // dialog manager, which here has work of its own only for erasing the background.
    const intptr_t result =
        optionsLibrary_->optionsDialogProcedure(window, message, wParam, lParam);
    if (result == 0 && message == msg::EraseBackground) {
        // The dialog manager paints the page in the colour its procedure chooses.
        const auto brush = static_cast<BrushHandle>(optionsLibrary_->optionsDialogProcedure(
            window, msg::CtlColorDialog, wParam, static_cast<intptr_t>(handleValue(window))));
        const auto context = static_cast<DeviceContext>(wParam);
        phone_.screenDrawing.fillColour(
            context, phone_.windowManager.clientRect(window),
            phone_.screenDrawing.brushColour(brush).value_or(0x00C0C0C0));
        return 1;
    }
    return result;
}

void TodayHost::openOptions() {
    if (optionsOpen()) {
        return;
    }
    WindowManager& windows = phone_.windowManager;
    phone_.installLibrary(modulePath_);
    optionsInstance_ = phone_.deviceProcesses.loadModule(modulePath_);
    // This has to be in place before the window is created, because dialogProcedure calls it for
    // each message.
    optionsLibrary_ = std::make_unique<ItemLibrary>(phone_);
    optionsLibrary_->dllMain(optionsInstance_, today::ReasonAttach);
    dialog_ = windows.createSystemWindow(
        WindowCreation{0, u"Dialog", u"KavriSettings", dialogStyle, 0,
                       phone_.deviceShell.taskBarHeight, dialogWidth, dialogHeight},
        [this](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
            return dialogProcedure(w, m, wp, lp);
        });
    windows.find(dialog_)->isDialog = true;
    phone_.trace.record("dialog-open").byHost().number("resource", today::OptionsDialogResource);
    // The page gets the same record as the item, so it must have an address that lasts; record_ is
    // a member for as long as the host lives.
    windows.sendMessage(dialog_, msg::InitDialog, 0, reinterpret_cast<intptr_t>(&record_));
    // The procedure may already have ended the dialog while it was being set up.
    finishDialogIfEnded();
    windows.runUntilIdle();
}

// The label's text in the language document beside the library, or the key itself.
std::u16string TodayHost::shownLabel(std::u16string_view labelKey) const {
    const auto bytes = phone_.deviceFiles.readFile(std::u16string(folderOf(modulePath_)) +
                                                   u"\\KavriLang\\KavriLang.txt");
    // The document holds code page bytes, so the key is converted to match them and the value
    // found is converted back to UTF-16.
    const std::vector<uint8_t> key = toCodePage(labelKey);
    const auto value =
        bytes ? companion::settingValue(companion::documentText(charsOf(*bytes)), charsOf(key))
              : std::nullopt;
    return value ? fromCodePage(
                       std::span(reinterpret_cast<const uint8_t*>(value->data()), value->size()))
                 : std::u16string(labelKey);
}

WindowHandle TodayHost::optionControl(std::u16string_view labelKey) {
    const std::u16string shown = shownLabel(labelKey);
    for (const auto child : phone_.windowManager.children(dialog_)) {
        const auto* window = phone_.windowManager.find(child);
        // An edit field's title is its typed text, which could happen to equal a label, so edit
        // fields are passed over. The class name is folded because its letter case may vary.
        if (window->title == shown && foldCase(window->className) != u"edit") {
            return child;
        }
    }
    return WindowHandle::None;
}

bool TodayHost::clickOption(std::u16string_view labelKey) {
    const WindowHandle control = optionsOpen() ? optionControl(labelKey) : WindowHandle::None;
    if (control == WindowHandle::None) {
        return false;
    }
    phone_.dialogControls.click(control);
    // A click may end the dialog, so the control's handle must not be used after this.
    finishDialogIfEnded();
    phone_.windowManager.runUntilIdle();
    return true;
}

WindowHandle TodayHost::dialogChildOfClass(std::u16string_view className) const {
    if (!optionsOpen()) {
        return WindowHandle::None;
    }
    for (const auto child : phone_.windowManager.children(dialog_)) {
        // Only the window's class name is folded, so callers have to pass theirs in lower case.
        if (foldCase(phone_.windowManager.find(child)->className) == className) {
            return child;
        }
    }
    return WindowHandle::None;
}

bool TodayHost::typeOption(std::u16string_view text) {
    const WindowHandle edit = dialogChildOfClass(u"edit");
    if (edit == WindowHandle::None) {
        return false;
    }
    phone_.windowManager.setWindowText(edit, text);
    phone_.windowManager.runUntilIdle();
    return true;
}

bool TodayHost::optionsArrow(bool up) {
    const WindowHandle upDown = dialogChildOfClass(u"msctls_updown32");
    if (upDown == WindowHandle::None) {
        return false;
    }
    phone_.dialogControls.arrow(upDown, up);
    phone_.windowManager.runUntilIdle();
    return true;
}

void TodayHost::optionsOk() {
    if (!optionsOpen()) {
        return;
    }
    phone_.windowManager.sendMessage(dialog_, msg::Command, 1, 0);
    finishDialogIfEnded();
    phone_.windowManager.runUntilIdle();
}

// Completes a dialog whose procedure has set a result; with no dialog or no result it does
// nothing. It is called after a message returns, so the window and library are not taken away
// while their own procedure is running.
void TodayHost::finishDialogIfEnded() {
    const auto* dialog = phone_.windowManager.find(dialog_);
    if (dialog == nullptr || !dialog->dialogResult) {
        return;
    }
    phone_.trace.record("dialog-end").byHost().number("result", *dialog->dialogResult);
    phone_.windowManager.destroyWindow(dialog_);
    // Cleared before the item restarts, so optionsOpen() is already false by then. The library
    // object goes only after the window, whose messages still need it.
    dialog_ = WindowHandle::None;
    optionsLibrary_->dllMain(optionsInstance_, today::ReasonDetach);
    phone_.deviceProcesses.unloadModule(optionsInstance_);
    optionsLibrary_.reset();
    phone_.deviceShell.taskBarHidden = false;
    phone_.windowManager.markInvalid(host_, nullptr, true);
    // The Today screen starts its items again when its settings page closes.
    if (started() && record_.fEnabled == 1) {
        start(true);
    }
}

Picture TodayHost::crop(const Rect& rect) const {
    const Framebuffer& screen = const_cast<SimPhone&>(phone_).screenDrawing.screen();
    // Parts outside the screen are cut off: rows 300 to 340 of a 320-row screen give a picture 20
    // rows high. A rectangle wholly outside gives an empty picture.
    const Rect area = intersection(rect, Rect{0, 0, screen.width(), screen.height()});
    Picture picture{std::max(0, area.right - area.left), std::max(0, area.bottom - area.top), {}};
    picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            picture.pixels.push_back(0xFF000000u | screen.pixel(x, y));
        }
    }
    return picture;
}

Picture TodayHost::screenshot() const {
    const auto& screen = phone_.screenConfig();
    return crop(Rect{0, 0, screen.width, screen.height});
}

Picture TodayHost::itemScreenshot() const {
    // Cut from the whole screen's pixels, so what is drawn over the item shows as well.
    return crop(itemScreenRect());
}

} // namespace kavri::sim
