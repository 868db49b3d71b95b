#include "item/item_library.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/geometry.h"
#include "display/icon_bar.h"
#include "display/layout.h"
#include "item/launch.h"
#include "item/window_procedure.h"
#include "phone/line_monitor.h"

namespace kavri {

namespace {

constexpr int32_t defaultRightMargin = 12;

// Empty text takes the fallback, so an empty right margin becomes 12 and an empty settings-icon
// value becomes 1.
int32_t numberOr(std::u16string_view value, int32_t fallback) {
    return value.empty() ? fallback : parseDecimal(value);
}

} // namespace

int32_t ItemLibrary::dllMain(InstanceHandle instance, uint32_t reason) {
    if (reason == today::ReasonAttach) {
        attach(instance);
    } else if (reason == today::ReasonDetach) {
        detach();
    }
    // Windows reads this result on attach, where zero would make the load fail.
    return 1;
}

void ItemLibrary::attach(InstanceHandle instance) {
    state_.moduleHandle = instance;
    // Kept apart from moduleHandle, which the entry call may overwrite with the record's own
    // handle.
    attachedInstance_ = instance;
    // An empty path is the platform's answer for one that does not fit.
    const std::u16string path = platform_.processes().moduleFileName(instance);
    const FixedText<260> libraryPath(path);
    // The fixed buffer cuts a long path, so a size smaller than the source's reveals the cut. A
    // cut path would give a wrong folder, hence the empty one.
    const bool fits = !path.empty() && libraryPath.size() == path.size();
    state_.libraryPathTooLong = fits ? 0 : 1;
    state_.moduleFolder.assign(fits ? folderOf(libraryPath.view()) : std::u16string_view{});
}

void ItemLibrary::detach() {
    // The timers go first: their callback holds a reference to the state, and a status tick may
    // use the icon bar and the line monitor released below.
    platform_.windows().killTimer(state_.itemWindow, timers::pick);
    platform_.windows().killTimer(state_.itemWindow, timers::status);
    state_.iconBar.reset();
    state_.lineMonitor.reset();
}

// A pick of an earlier entry's window is neither committed nor carried into the new window.
void ItemLibrary::endPick() {
    // Either flag means that a pick timer may be running. The entry call gets here before it
    // replaces itemWindow, so the timer is stopped on the window that owns it.
    if (state_.pickConfirmed == 1 || state_.pickedByNavigation == 1) {
        platform_.windows().killTimer(state_.itemWindow, timers::pick);
    }
    state_.pickTimerTicked = 0;
    state_.pickedByNavigation = 0;
    state_.pickConfirmed = 0;
}

void ItemLibrary::readLabels() {
    ConfigDocument language(platform_.files());
    language.load(dataPath(state_, paths::languageDocument));
    language.getValue(u"Use smaller icons or less modes", state_.tooManyModesText, 1);
    language.getValue(u"Mode", state_.modeLabel, 1);
}

void ItemLibrary::readPhoneSettings() {
    ConfigDocument phone(platform_.files());
    phone.load(dataPath(state_, paths::phoneDocument));
    FixedText<260> value;
    // Each switch compares with one exact text, which decides its default: icons, date and signal
    // stay on unless the value is "0", while the single line needs "1".
    phone.getValue(u"KavriTodayIcon", value, 0);
    state_.textMode = value == u"0" ? 1 : 0;
    phone.getValue(u"KavriTodayDate", value, 0);
    state_.showDate = value == u"0" ? 0 : 1;
    phone.getValue(u"KavriTodaySignal", value, 0);
    state_.showSignal = value == u"0" ? 0 : 1;
    phone.getValue(u"KavriOneLine", value, 0);
    state_.oneLine = value == u"1" ? 1 : 0;
    // The status tick repaints the date, time and signal, so with both switched off no timer is
    // started. The window must exist by now, since the timer belongs to it.
    if (state_.showSignal == 1 || state_.showDate == 1) {
        platform_.windows().setTimer(state_.itemWindow, timers::status, timers::statusPeriod,
                                     itemTimer(platform_, state_));
    }
    phone.getValue(u"KavriTodayMarginRight", value, 0);
    state_.rightMargin = numberOr(value.view(), defaultRightMargin);
    phone.getValue(u"KavriTodaySettingsIcon", value, 0);
    state_.showSettingsIcon = numberOr(value.view(), 1);
    // A value other than 1 hides the icon. The width of 2 then fails the "more than 2" test in
    // handleTap, so taps at the left edge no longer open the tools. The icon bar must already
    // exist here.
    if (state_.showSettingsIcon == 1) {
        state_.settingsColumnWidth = 28;
    } else {
        state_.iconBar->cellsLeft = 0;
        state_.settingsColumnWidth = 2;
    }
}

WindowHandle ItemLibrary::initializeCustomItem(TodayListItem* item, WindowHandle parent) {
    // These starting values are set even for a null or disabled record, which then returns without
    // a window; the layout refresh below works on from them.
    state_.firstRefresh = 1;
    state_.currentMode = 3;
    state_.itemHeight = 32;
    state_.modeCount = 3;
    endPick();
    if (item == nullptr || item->fEnabled == 0) {
        return WindowHandle::None;
    }
    state_.moduleHandle =
        item->hinstDLL != InstanceHandle::None ? item->hinstDLL : attachedInstance_;

    WindowService& windows = platform_.windows();
    // A class left by an earlier entry call is removed first, as Windows refuses to register a
    // name the module already has. The new procedure captures this object, which must therefore
    // outlive the window.
    windows.unregisterClass(today::itemClass, state_.moduleHandle);
    windows.registerClass(WindowClass{
        today::itemClass, style::ClassRedrawOnResize,
        [this](WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
            return itemWindowProcedure(platform_, state_, window, message, wParam, lParam);
        },
        state_.moduleHandle, style::SystemColourWindow});
    state_.itemWindow = windows.createWindow(
        WindowCreation{0, today::itemClass, today::itemTitle, style::ChildVisible, 0, 0, 0,
                       state_.itemHeight, parent, 0, state_.moduleHandle});

    readLabels();
    // A repeated entry call replaces, and so releases, the objects of the previous call.
    state_.iconBar = std::make_unique<IconBar>(platform_, state_);
    // The density has to be read before the scale is derived from it, and the scale must be set
    // before the layout is refreshed.
    readScreenDpi(platform_, state_);
    state_.scale = scaleForDensity(state_.dpiX);
    readPhoneSettings();

    state_.lineMonitor = std::make_unique<LineMonitor>(platform_.telephony());
    state_.lineMonitor->open();
    state_.lineMonitor->readOperatorName(state_.operatorName);
    state_.signalLevel = saturate(state_.lineMonitor->readSignalLevel());

    refreshLayout(platform_, state_);
    windows.invalidate(state_.itemWindow, nullptr, true);
    // The order of the tests matters: the setup needs a known folder, and it runs whether or not
    // the tray window exists. The mode is sent only if the setup returns 1 and no such window is
    // found.
    if (state_.libraryPathTooLong == 0 &&
        firstRunSetup(state_.moduleFolder.view(), platform_.files(), platform_.registry()) == 1 &&
        findWindowByTitle(platform_, state_, today::trayTitle) == WindowHandle::None) {
        launchCurrentMode(platform_, state_);
    }
    return state_.itemWindow;
}

intptr_t ItemLibrary::optionsDialogProcedure(WindowHandle dialog, uint32_t message,
                                             uintptr_t wParam, intptr_t lParam) {
    return options_.procedure(dialog, message, wParam, lParam);
}

} // namespace kavri
