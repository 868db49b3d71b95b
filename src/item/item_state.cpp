#include "item/item_state.h"

#include "display/icon_bar.h"
#include "phone/line_monitor.h"

namespace kavri {

ItemState::ItemState() = default;
ItemState::~ItemState() = default;

} // namespace kavri
