#include "display/geometry.h"
#include "display/icon_bar.h"
#include "display/layout.h"
#include "display/paint.h"
#include "item/launch.h"
#include "item/window_procedure.h"
#include "phone/line_monitor.h"

#include <algorithm>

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

struct StatusChanges {
    bool dateChanged = false;
    bool signalChanged = false;
    // Time lengths (characters plus one) of the shown time and of the new one.
    int64_t shownTimeLength = 0;
    int64_t timeLength = 0;
    bool timeLengthChanged() const { return shownTimeLength != timeLength; }
};

int64_t timeLengthAt(Platform& platform, const LocalTime& time) {
    return static_cast<int64_t>(platform.locale().formatTime(time, true, {}));
}

int64_t shortDateLengthAt(Platform& platform, const LocalTime& time) {
    return static_cast<int64_t>(platform.locale().formatDate(time, DateForm::Short, {}));
}

// The signal row shows the operator's name as well as the level: either changing repaints it.
bool signalChanged(ItemState& state) {
    const int32_t level = signalPercent(saturate(state.lineMonitor->readSignalLevel()));
    FixedText<150> name;
    state.lineMonitor->readOperatorName(name);
    return level != state.signalLevel || name.view() != state.operatorName.view();
}

StatusChanges statusChanges(Platform& platform, ItemState& state, const LocalTime& now) {
    StatusChanges changes;
    changes.dateChanged = now.year != state.clock.year || now.month != state.clock.month ||
                          now.day != state.clock.day;
    changes.signalChanged = state.showSignal == 1 && signalChanged(state);
    changes.shownTimeLength = timeLengthAt(platform, state.clock);
    changes.timeLength = timeLengthAt(platform, now);
    return changes;
}

int32_t timeEdge(Platform& platform, const ItemState& state, int64_t timeLength) {
    return rightAlignedLeft(platform.windows().screenWidth(), timeLength, state.rightMargin,
                            state.scale);
}

// One line: a new day or a time of another length moves the short date, whose left edge (less
// the blank column before it, where the signal's clip ends) starts the repaint; the old and the
// new date are both covered.
int32_t oneLineDateRepaintLeft(Platform& platform, const ItemState& state, const LocalTime& now,
                               const StatusChanges& changes) {
    const int32_t screenWidth = platform.windows().screenWidth();
    const auto shown = oneLineLefts(state, screenWidth, changes.shownTimeLength,
                                    shortDateLengthAt(platform, state.clock));
    const auto next =
        oneLineLefts(state, screenWidth, changes.timeLength, shortDateLengthAt(platform, now));
    return saturate(std::min({int64_t{screenWidth / 2}, int64_t{shown.date} - textGap(state.scale),
                              int64_t{next.date} - textGap(state.scale)}));
}

// A moved date also moves the end of the signal's room, and a signal text too wide for its room
// stands further left (into the mode name's room): with the signal shown such a change repaints the
// whole line.
void statusTickOneLine(Platform& platform, ItemState& state, Rect rect, const LocalTime& now,
                       const StatusChanges& changes) {
    if (changes.signalChanged) {
        rect.left = firstTextLeft(state);
    } else if (state.showDate == 1) {
        if (!changes.dateChanged && !changes.timeLengthChanged()) {
            rect.left = timeEdge(platform, state, changes.timeLength);
        } else if (state.showSignal == 1) {
            rect.left = firstTextLeft(state);
        } else {
            rect.left = oneLineDateRepaintLeft(platform, state, now, changes);
        }
    } else {
        return;
    }
    platform.windows().invalidate(state.itemWindow, &rect, true);
}

// Two lines: a time of another length moves the time and with it the clip, and perhaps the
// form, of the date before it, so the whole date row is repainted.
void statusTickTwoLines(Platform& platform, ItemState& state, Rect rect,
                        const StatusChanges& changes) {
    if (state.textMode == 1) {
        // The mode line's top: the text rows' descenders reach below 20 x s above the bottom.
        rect.bottom = modeTextTop(state);
    } else {
        rect.bottom = rect.bottom - state.iconBar->measure(state.moduleHandle, 1) + 1;
    }
    if (state.showSignal == 1 && !changes.signalChanged) {
        rect.bottom -= rowStep(state);
    }
    if (state.showDate == 1) {
        const bool wholeRow =
            changes.dateChanged || changes.signalChanged || changes.timeLengthChanged();
        // A whole row starts where a line's first text may start, without the settings icon left
        // of the text column (right-aligned texts at large margins, with long labels, on narrow
        // screens at 192 dpi).
        rect.left = wholeRow ? firstTextLeft(state) : timeEdge(platform, state, changes.timeLength);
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
        const LocalTime now = platform.locale().localTime();
        const auto changes = statusChanges(platform, state, now);
        if (state.oneLine == 1) {
            statusTickOneLine(platform, state, client, now, changes);
        } else {
            statusTickTwoLines(platform, state, client, changes);
        }
    }
}

} // namespace kavri
