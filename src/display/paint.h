// Painting of the whole item on each paint message.
#pragma once

#include "item/item_state.h"
#include "platform/platform.h"

#include <cstdint>

namespace kavri {

int32_t paintItem(Platform& platform, ItemState& state);

// The signal level as a percentage: the raw level divided by 655.
int32_t signalPercent(int32_t rawLevel);

} // namespace kavri
