// The layout's reads: the screen's densities, the mode count, the current mode and the height from
// the documents, and the invalidation of one mode cell.
#pragma once

#include "item/item_state.h"
#include "platform/platform.h"

#include <cstdint>

namespace kavri {

void readScreenDpi(Platform& platform, ItemState& state);
int32_t refreshLayout(Platform& platform, ItemState& state);
int32_t invalidateModeCell(Platform& platform, ItemState& state, int32_t cell);

} // namespace kavri
