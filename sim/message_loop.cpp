// The window manager's message loop: posted tasks first, then paints in window order, then what
// other processes sent; and timers falling due on the virtual clock.
#include "platform/messages.h"
#include "window_manager.h"

#include <algorithm>

namespace kavri::sim {

// Starting a timer whose window and id are already in use replaces it, procedure and period
// included. It also gets a new order number, so it then fires after older timers due at the same
// moment. Returns false, with no timer changed, when the window does not exist.
bool WindowManager::setTimer(WindowHandle window, uintptr_t timerId, uint32_t milliseconds,
                             TimerProcedure procedure) {
    const auto* target = find(window);
    if (target == nullptr) {
        return false;
    }
    std::erase_if(
        timers_, [&](const Timer& timer) { return timer.window == window && timer.id == timerId; });
    // A period of 0 is raised to 1. With 0 the due time would never move on, and advance would
    // find the same timer due without end.
    timers_.push_back(Timer{window, timerId, std::max<uint32_t>(milliseconds, 1),
                            clock_.now() + std::max<uint32_t>(milliseconds, 1), timerOrder_++,
                            std::move(procedure)});
    return true;
}

bool WindowManager::killTimer(WindowHandle window, uintptr_t timerId) {
    const auto removed = std::erase_if(
        timers_, [&](const Timer& timer) { return timer.window == window && timer.id == timerId; });
    return removed > 0;
}

bool WindowManager::timerRunning(WindowHandle window, uintptr_t timerId) const {
    return timerDue(window, timerId).has_value();
}

std::optional<int64_t> WindowManager::timerDue(WindowHandle window, uintptr_t timerId) const {
    const auto timer = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& candidate) {
        return candidate.window == window && candidate.id == timerId;
    });
    return timer != timers_.end() ? std::optional(timer->due) : std::nullopt;
}

void WindowManager::post(std::function<void()> task) {
    tasks_.push_back(std::move(task));
}

void WindowManager::postFromAnotherProcess(std::function<void()> task) {
    otherProcessTasks_.push_back(std::move(task));
}

// Depth first, with a window ahead of its children, so a parent is painted before what lies inside
// it. Siblings come in the order of windows_.
WindowHandle WindowManager::firstInvalid(WindowHandle window) const {
    if (const auto* found = find(window); found != nullptr && found->invalid) {
        return window;
    }
    for (const auto& [value, candidate] : windows_) {
        if (candidate.parent == window) {
            if (const WindowHandle below = firstInvalid(candidate.handle);
                below != WindowHandle::None) {
                return below;
            }
        }
    }
    return WindowHandle::None;
}

bool WindowManager::dispatchOnePaint() {
    for (const auto top : topLevel_) {
        // Searched afresh on every call, because a paint may invalidate, create or destroy
        // windows. For the same reason the function returns after one paint and does not go on
        // through topLevel_.
        const WindowHandle window = firstInvalid(top);
        if (window == WindowHandle::None) {
            continue;
        }
        sendMessage(window, msg::Paint, 0, 0);
        // A procedure that does not paint is validated, as the platform's default does.
        if (auto* after = find(window); after != nullptr) {
            // Looked up again, as the procedure may have destroyed its window. Clearing the mark
            // lets runUntilIdle move on; otherwise it would find this window again each time.
            after->invalid.reset();
            after->erase = false;
        }
        return true;
    }
    return false;
}

void WindowManager::runUntilIdle() {
    for (;;) {
        if (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
            continue;
        }
        if (dispatchOnePaint()) {
            continue;
        }
        if (!otherProcessTasks_.empty()) {
            auto task = std::move(otherProcessTasks_.front());
            otherProcessTasks_.pop_front();
            task();
            continue;
        }
        // A timer that fell due while the thread was busy comes last, once nothing else waits.
        Timer* overdue = nextDueTimer(clock_.now());
        if (overdue == nullptr) {
            return;
        }
        fireTimer(*overdue);
    }
}

WindowManager::Timer* WindowManager::nextDueTimer(int64_t limit) {
    Timer* next = nullptr;
    for (Timer& timer : timers_) {
        if (timer.due > limit) {
            continue;
        }
        if (next == nullptr || timer.due < next->due ||
            (timer.due == next->due && timer.order < next->order)) {
            next = &timer;
        }
    }
    return next;
}

void WindowManager::fireTimer(Timer& timer) {
    clock_.advanceTo(timer.due);
    // Ticks missed while the thread was busy come as one, as the platform's timer messages do,
    // and the next stays on the timer's own beat: a late tick moves no later one.
    const int64_t lateness = clock_.now() - timer.due;
    timer.due += (lateness / timer.period + 1) * int64_t{timer.period};
    const WindowHandle window = timer.window;
    const uintptr_t id = timer.id;
    const TimerProcedure procedure = timer.procedure;
    if (procedure) {
        procedure(window, msg::Timer, id, static_cast<uint32_t>(clock_.now()));
    } else {
        sendMessage(window, msg::Timer, id, 0);
    }
}

std::optional<int64_t> WindowManager::nextTimerDue() const {
    std::optional<int64_t> due;
    for (const auto& timer : timers_) {
        due = std::min(due.value_or(timer.due), timer.due);
    }
    return due;
}

void WindowManager::advance(int64_t milliseconds) {
    const int64_t target = clock_.now() + std::max<int64_t>(milliseconds, 0);
    runUntilIdle();
    while (Timer* next = nextDueTimer(target)) {
        fireTimer(*next);
        runUntilIdle();
    }
    clock_.advanceTo(target);
    runUntilIdle();
}

} // namespace kavri::sim
