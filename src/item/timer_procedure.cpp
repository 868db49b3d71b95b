#include "display/geometry.h"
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
        // Erased: the stored mode's name or checked cell replaces the picked one.
        refreshLayout(platform, state);
        platform.windows().invalidate(state.itemWindow, nullptr, true);
    }
    platform.windows().killTimer(state.itemWindow, timers::pick);
    state.pickedByNavigation = 0;
    state.pickConfirmed = 0;
}

int64_t timeLengthAt(Platform& platform, const LocalTime& time) {
    return static_cast<int64_t>(platform.locale().formatTime(time, true, {}));
}

int64_t shortDateLengthAt(Platform& platform, const LocalTime& time) {
    return static_cast<int64_t>(platform.locale().formatDate(time, DateForm::Short, {}));
}

// The signal row shows the operator's name as well as the level: either changing repaints it.
bool signalChanged(ItemState& state) {
    FixedText<150> name;
    const int32_t level = signalPercent(saturate(state.lineMonitor->readNameAndLevel(name)));
    return level != state.signalLevel || name.view() != state.operatorName.view();
}

StatusChanges statusChanges(Platform& platform, ItemState& state, const LocalTime& now) {
    StatusChanges changes;
    changes.dateChanged = now.year != state.clock.year || now.month != state.clock.month ||
                          now.day != state.clock.day;
    changes.signalChanged = state.showSignal == 1 && signalChanged(state);
    changes.shownTimeLength = timeLengthAt(platform, state.clock);
    changes.timeLength = timeLengthAt(platform, now);
    if (state.oneLine == 1 && oneLineDateMoves(state, changes)) {
        changes.shownDateLength = shortDateLengthAt(platform, state.clock);
        changes.dateLength = shortDateLengthAt(platform, now);
    }
    return changes;
}

void statusTick(Platform& platform, ItemState& state) {
    const Rect client = platform.windows().clientRect(state.itemWindow);
    const int32_t screenWidth = platform.windows().screenWidth();
    const LocalTime now = platform.locale().localTime();
    const auto changes = statusChanges(platform, state, now);
    if (state.oneLine == 1) {
        if (const auto rect = oneLineStatusRect(state, client, screenWidth, changes)) {
            platform.windows().invalidate(state.itemWindow, &*rect, true);
        }
    } else {
        // The icon row's height matters only with the icon row.
        const int32_t iconHeight =
            state.textMode == 1 ? 0 : state.iconBar->measure(IconSide::Height);
        const Rect rect = twoLineStatusRect(state, client, screenWidth, iconHeight, changes);
        platform.windows().invalidate(state.itemWindow, &rect, true);
    }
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
        statusTick(platform, state);
    }
}

} // namespace kavri
