/*
 * Builds paths below the module folder, as a string or in a fixed buffer, and gives ItemState its
 * construction and destruction.
 */
#include "item/item_state.h"

#include "display/icon_bar.h"
#include "phone/line_monitor.h"

namespace kavri {

// Defined here, where IconBar and LineMonitor are complete types, because the unique_ptr members
// need that to delete them.
ItemState::ItemState() = default;
ItemState::~ItemState() = default;

std::u16string dataPath(const ItemState& state, std::u16string_view tail) {
    if (state.libraryPathTooLong == 1) {
        return {};
    }
    return std::u16string(state.moduleFolder.view()) + std::u16string(tail);
}

DataPathText dataPathText(const ItemState& state, std::u16string_view tail) {
    DataPathText path;
    if (state.libraryPathTooLong != 1) {
        path.assign(state.moduleFolder.view());
        path.append(tail);
    }
    return path;
}

} // namespace kavri
