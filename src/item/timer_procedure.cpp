#include "display/icon_bar.h"
#include "display/layout.h"
#include "display/paint.h"
#include "item/launch.h"
#include "item/window_procedure.h"
#include "phone/line_monitor.h"

namespace kavri {

namespace {

void pickTick(Platform& platform, ItemState& state) {
    if (state.pickTimerTicked == 0) {
        state.pickTimerTicked = 1;
        return;
    }
    if (state.pickConfirmed == 1) {
        launchCurrentMode(platform, state);
    } else {
        refreshLayout(platform, state);
        platform.windows().invalidate(state.itemWindow, nullptr, false);
    }
    platform.windows().killTimer(state.itemWindow, timers::pick);
    state.pickedByNavigation = 0;
    state.pickConfirmed = 0;
}

struct StatusChanges {
    bool dateChanged = false;
    bool levelChanged = false;
    int32_t timeEdge = 0;
};

StatusChanges statusChanges(Platform& platform, ItemState& state) {
    const LocalTime now = platform.locale().localTime();
    StatusChanges changes;
    changes.dateChanged = now.year != state.clock.year || now.month != state.clock.month ||
                          now.day != state.clock.day;
    if (state.showSignal == 1) {
        const int32_t level = signalPercent(saturate(state.lineMonitor->readSignalLevel()));
        changes.levelChanged = level != state.signalLevel;
    }
    const auto timeLength = static_cast<int64_t>(platform.locale().formatTime(now, true, {}));
    changes.timeEdge = rightAlignedLeft(platform.windows().screenWidth(), timeLength,
                                        state.rightMargin, state.scale);
    return changes;
}

void statusTickOneLine(Platform& platform, ItemState& state, Rect rect,
                       const StatusChanges& changes) {
    if (state.showSignal == 1 && changes.levelChanged) {
        rect.left = textColumnEdge(state);
    } else if (state.showDate == 1) {
        rect.left = changes.dateChanged ? platform.windows().screenWidth() / 2 : changes.timeEdge;
    } else {
        return;
    }
    platform.windows().invalidate(state.itemWindow, &rect, true);
}

void statusTickTwoLines(Platform& platform, ItemState& state, Rect rect,
                        const StatusChanges& changes) {
    const int32_t s = state.scale;
    if (state.textMode == 1) {
        rect.bottom -= 20 * s;
    } else {
        rect.bottom = rect.bottom - state.iconBar->measure(state.moduleHandle, 1) + 1;
    }
    const int32_t rowStep = (state.textMode == 1 ? 16 : 19) * s;
    if (state.showSignal == 1 && !changes.levelChanged) {
        rect.bottom -= rowStep;
    }
    if (state.showDate == 1) {
        const bool wholeRow =
            changes.dateChanged || (state.showSignal == 1 && changes.levelChanged);
        rect.left = wholeRow ? textColumnEdge(state) : changes.timeEdge;
    }
    platform.windows().invalidate(state.itemWindow, &rect, true);
}

} // namespace

TimerProcedure itemTimer(Platform& platform, ItemState& state) {
    return [&platform, &state](WindowHandle window, uint32_t message, uintptr_t timerId,
                               uint32_t tickTime) {
        itemTimerProcedure(platform, state, window, message, timerId, tickTime);
    };
}

void itemTimerProcedure(Platform& platform, ItemState& state, WindowHandle, uint32_t message,
                        uintptr_t timerId, uint32_t) {
    if (message != msg::Timer) {
        return;
    }
    if (timerId == timers::pick) {
        pickTick(platform, state);
    } else if (timerId == timers::status) {
        const Rect client = platform.windows().clientRect(state.itemWindow);
        const auto changes = statusChanges(platform, state);
        if (state.oneLine == 1) {
            statusTickOneLine(platform, state, client, changes);
        } else {
            statusTickTwoLines(platform, state, client, changes);
        }
    }
}

} // namespace kavri
