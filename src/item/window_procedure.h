// The item window's procedure and the timer procedure of its two timers.
#pragma once

#include "item/item_state.h"
#include "platform/platform.h"

#include <cstdint>

namespace kavri {

namespace timers {
constexpr uintptr_t pick = 1;
constexpr uint32_t pickPeriod = 1500;
constexpr uintptr_t status = 2;
constexpr uint32_t statusPeriod = 25000;
} // namespace timers

intptr_t itemWindowProcedure(Platform& platform, ItemState& state, WindowHandle window,
                             uint32_t message, uintptr_t wParam, intptr_t lParam);
void itemTimerProcedure(Platform& platform, ItemState& state, WindowHandle window, uint32_t message,
                        uintptr_t timerId, uint32_t tickTime);

// The timer procedure bound to this item, for setting either timer.
TimerProcedure itemTimer(Platform& platform, ItemState& state);

// The cell under x in the icon row (from 1), or 0 when no drawn cell holds it.
int32_t modeCellAt(Platform& platform, ItemState& state, int32_t x);

} // namespace kavri
