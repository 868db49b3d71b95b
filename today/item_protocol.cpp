/*
 * Keeps one flag, whether the item holds the selection, in step with the messages sent to its
 * window. A call that sends a message ends in settle(), so the paints it caused are done on
 * return. Height answers pass through askHeight() to placeItem().
 */
#include "item_protocol.h"

namespace kavri::today_screen {

void ItemProtocol::itemCreated() {
    // Cleared before anything else, as a flag left over from an earlier window would make select()
    // return at once.
    selected_ = false;
    query();
}

void ItemProtocol::select() {
    if (!windows_.hasItem() || selected_) {
        return;
    }
    if (!selectable(windows_.selectability())) {
        windows_.selectionRefused(notSelectableReason);
        return;
    }
    windows_.tell(receivedSelectionMessage, 0, 0);
    selected_ = true;
    windows_.invalidateItem();
    windows_.settle();
}

void ItemProtocol::deselect() {
    if (!windows_.hasItem() || !selected_) {
        return;
    }
    windows_.tell(lostSelectionMessage, 0, 0);
    selected_ = false;
    windows_.invalidateItem();
    windows_.settle();
}

void ItemProtocol::key(uintptr_t virtualKey) {
    if (!windows_.hasItem()) {
        return;
    }
    if (!selected_) {
        if (virtualKey == downKey) {
            select();
        }
        return;
    }
    // deselect() sends its own message and repaints, so the flag is already down when settle()
    // runs here.
    if (windows_.tell(userNavigationMessage, virtualKey, 0) == 0) {
        deselect();
    }
    windows_.settle();
}

void ItemProtocol::action(intptr_t lParam) {
    if (!windows_.hasItem() || !selected_) {
        return;
    }
    windows_.tell(actionMessage, 0, lParam);
    windows_.settle();
}

void ItemProtocol::clearCache() {
    if (!windows_.hasItem()) {
        return;
    }
    windows_.tell(clearCacheMessage, 0, 0);
    askHeight();
    windows_.settle();
}

void ItemProtocol::query() {
    askHeight();
    windows_.settle();
}

void ItemProtocol::askHeight() {
    if (!windows_.hasItem()) {
        return;
    }
    // The recorded height is read only after an answer of 1; any other answer leaves the item
    // where it is.
    if (windows_.tellWithRecord(queryRefreshCacheMessage) == 1) {
        windows_.placeItem(
            itemPlacement(windows_.screenWidth(), windows_.scale(), windows_.recordedHeight()));
    }
}

} // namespace kavri::today_screen
