#include "item/window_procedure.h"

#include "display/geometry.h"
#include "display/icon_bar.h"
#include "display/layout.h"
#include "display/paint.h"
#include "item/launch.h"
#include "item/today_contract.h"

namespace kavri {

namespace {

// The first tick only sets pickTimerTicked and the second acts, so clearing the flag gives each
// new step the full wait again. Further steps within that time thus end in one command, for the
// last mode.
void startPickTimer(Platform& platform, ItemState& state) {
    platform.windows().setTimer(state.itemWindow, timers::pick, timers::pickPeriod,
                                itemTimer(platform, state));
    state.pickTimerTicked = 0;
}

// A step always lands on a mode from 1 to the mode count, whatever mode a document stored; the
// arithmetic is wide so that no stored value overflows it.
void stepForward(ItemState& state) {
    // With five modes, 5 gives 6 and wraps to 1; a stored 8 gives 9 and also becomes 1.
    const int64_t next = int64_t{state.currentMode} + 1;
    state.currentMode = next > state.modeCount || next < 1 ? 1 : static_cast<int32_t>(next);
}

void stepBack(ItemState& state) {
    // With five modes, 1 gives 0 and wraps to 5; a stored 8 gives 7, still too high, and becomes
    // 5.
    const int64_t previous = int64_t{state.currentMode} - 1;
    state.currentMode = previous < 1 || previous > state.modeCount ? state.modeCount
                                                                   : static_cast<int32_t>(previous);
}

// Without mode documents there is nothing to pick.
bool hasModes(const ItemState& state) {
    return state.modeCount >= 1;
}

bool heldDown(Platform& platform, WindowHandle window, Point point) {
    const GestureQuery query{20, window, point, gesture::ReturnCommand | gesture::NoAnimation};
    return platform.shell().recognizeGesture(query) == gesture::ContextMenu;
}

void invalidateRect(Platform& platform, const ItemState& state, const Rect& rect) {
    platform.windows().invalidate(state.itemWindow, &rect, true);
}

Rect itemClient(Platform& platform, const ItemState& state) {
    return platform.windows().clientRect(state.itemWindow);
}

void invalidateModeNameArea(Platform& platform, const ItemState& state) {
    invalidateRect(
        platform, state,
        modeNameArea(state, itemClient(platform, state), platform.windows().screenWidth()));
}

// A tap in the icon row sends its mode at once and ends any pick in progress, so that no later
// navigation step is sent without the action key.
void tapIconRow(Platform& platform, ItemState& state, int32_t x) {
    if (const int32_t cell = modeCellAt(platform, state, x); cell != 0) {
        state.currentMode = cell;
    }
    platform.windows().killTimer(state.itemWindow, timers::pick);
    state.pickedByNavigation = 0;
    state.pickConfirmed = 0;
    invalidateRect(platform, state, modeArea(state, itemClient(platform, state)));
    launchCurrentMode(platform, state);
}

void tapModeArea(Platform& platform, ItemState& state, int32_t x) {
    if (!hasModes(state)) {
        return;
    }
    if (state.textMode != 1) {
        tapIconRow(platform, state, x);
        return;
    }
    state.pickConfirmed = 1;
    startPickTimer(platform, state);
    stepForward(state);
    invalidateRect(platform, state, modeArea(state, itemClient(platform, state)));
}

void handleTap(Platform& platform, ItemState& state, WindowHandle window, Point point) {
    const int32_t screenWidth = platform.windows().screenWidth();
    if (heldDown(platform, window, point)) {
        launchCompanion(platform, state, programs::lockCommand);
        return;
    }
    if (onSettingsColumn(state, point.x)) {
        launchCompanion(platform, state, programs::toolsCommand);
        return;
    }
    if (state.oneLine == 1) {
        if (point.x >= halfScreen(screenWidth)) {
            launchControlPanel(platform);
            return;
        }
        if (!hasModes(state)) {
            return;
        }
        state.pickConfirmed = 1;
        startPickTimer(platform, state);
        stepForward(state);
        invalidateModeNameArea(platform, state);
        return;
    }
    if (onDateRow(state, point.y)) {
        launchControlPanel(platform);
        return;
    }
    tapModeArea(platform, state, point.x);
}

// Runs after the step, so the cell left behind is worked out from the new mode. Cells count from 0
// here and modes from 1. With five modes, Left from 1 lands on 5 and repaints cells 0 and 4; Right
// from 5 lands on 1 and repaints cells 4 and 0.
void invalidateIconCells(Platform& platform, ItemState& state, uintptr_t key) {
    const int32_t n = state.modeCount;
    if (key == keys::Left) {
        invalidateModeCell(platform, state, state.currentMode == n ? 0 : state.currentMode);
        invalidateModeCell(platform, state,
                           state.currentMode - 1 < 0 ? n - 1 : state.currentMode - 1);
    } else if (key == keys::Right) {
        invalidateModeCell(platform, state,
                           state.currentMode - 2 < 0 ? n - 1 : state.currentMode - 2);
        invalidateModeCell(platform, state, state.currentMode - 1);
    }
}

intptr_t handleNavigation(Platform& platform, ItemState& state, uintptr_t key) {
    if (key == keys::Up || key == keys::Down) {
        return 0;
    }
    if (!hasModes(state)) {
        return 1;
    }
    if (key == keys::Right || key == keys::Left) {
        state.pickedByNavigation = 1;
        startPickTimer(platform, state);
        key == keys::Right ? stepForward(state) : stepBack(state);
    }
    if (state.oneLine == 1) {
        invalidateModeNameArea(platform, state);
    } else if (state.textMode == 1) {
        invalidateRect(platform, state, modeTextArea(state, itemClient(platform, state)));
    } else {
        invalidateIconCells(platform, state, key);
    }
    return 1;
}

void handleAction(Platform& platform, ItemState& state, WindowHandle window, intptr_t lParam) {
    if (heldDown(platform, window, pointFromLParam(lParam))) {
        launchCompanion(platform, state, programs::lockCommand);
    } else if (state.pickedByNavigation == 1) {
        // Nothing is sent here; the pick timer that is already running sees the flag on its second
        // tick and sends the mode.
        state.pickConfirmed = 1;
    } else {
        launchCompanion(platform, state, programs::toolsCommand);
    }
}

// The first erase after the selection leaves the watermark out only where the highlight that the
// paint then fills covers the whole item; elsewhere the watermark must clear the old texts.
void eraseBackground(Platform& platform, ItemState& state, WindowHandle window, uintptr_t context) {
    const Rect client = platform.windows().clientRect(window);
    const bool skip = state.skipNextWatermark == 1 &&
                      highlightCoversItem(state, platform.windows().screenWidth(), client);
    if (!skip) {
        // The parent draws the watermark into this device context. The record can live on the
        // stack because sendMessage returns after the message has been handled.
        TodayDrawWatermarkInfo info{static_cast<DeviceContext>(context), client, window};
        platform.windows().sendMessage(platform.windows().parent(window), today::DrawWatermark, 0,
                                       reinterpret_cast<intptr_t>(&info));
    }
    // Cleared whether or not the watermark was left out, so one selection affects a single erase.
    state.skipNextWatermark = 0;
}

// Answers 1 once after the entry call or a ClearCache, handing over the height, and 0 until
// firstRefresh is set again. A null record loses only the height; the repaint and the answer stay
// the same.
intptr_t answerRefreshQuery(Platform& platform, ItemState& state, uintptr_t wParam) {
    if (state.firstRefresh != 1) {
        return 0;
    }
    platform.windows().invalidate(state.itemWindow, nullptr, false);
    state.firstRefresh = 0;
    if (auto* item = reinterpret_cast<TodayListItem*>(wParam)) {
        item->cyp = static_cast<uint32_t>(state.itemHeight);
    }
    return 1;
}

} // namespace

int32_t modeCellAt(Platform& platform, ItemState& state, int32_t x) {
    const int32_t iconWidth = state.iconBar->measure(IconSide::Width);
    const auto cells = iconRowCells(state, platform.windows().screenWidth(), iconWidth);
    return cells ? cells->cellAt(x) : 0;
}

intptr_t itemWindowProcedure(Platform& platform, ItemState& state, WindowHandle window,
                             uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case msg::Paint:
        paintItem(platform, state);
        return 0;
    case msg::EraseBackground:
        eraseBackground(platform, state, window, wParam);
        return 0;
    case msg::SettingChange:
        return 0;
    case msg::LeftButtonDown:
        handleTap(platform, state, window, pointFromLParam(lParam));
        return 0;
    case today::ClearCache:
        // Makes the next refresh query report the height again.
        state.firstRefresh = 1;
        return 0;
    case today::QueryRefreshCache:
        return answerRefreshQuery(platform, state, wParam);
    case today::ReceivedSelection:
        // Applies to the next erase, where the highlight may cover the whole item and make the
        // watermark needless.
        state.skipNextWatermark = 1;
        state.selected = 1;
        return 1;
    case today::LostSelection:
        state.selected = 0;
        return 1;
    case today::UserNavigation:
        return handleNavigation(platform, state, wParam);
    case today::Action:
        handleAction(platform, state, window, lParam);
        return 0;
    case today::RefreshMessage:
        // The layout is refreshed before the repaint is requested, so that the paint works from
        // the new values.
        refreshLayout(platform, state);
        platform.windows().invalidate(state.itemWindow, nullptr, true);
        return 0;
    default:
        return platform.windows().defaultProcedure(window, message, wParam, lParam);
    }
}

} // namespace kavri
