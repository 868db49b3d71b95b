// How the Today screen talks to its item window: the selection it gives and takes back, the
// navigation and action keys it passes on while the item holds the selection, the clear-cache
// message and the height query, each in the platform's order. The host supplies its own windows,
// record and trace through ItemWindows.
#pragma once

#include "today_screen_rules.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavri::today_screen {

// What a host does for the protocol on its own windows.
class ItemWindows {
  public:
    virtual ~ItemWindows() = default;
    virtual bool hasItem() const = 0;
    // Sends a message to the item window and returns its answer.
    virtual intptr_t tell(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Sends a message with the item's record as wParam and returns its answer.
    virtual intptr_t tellWithRecord(uint32_t message) = 0;
    // The height the item wrote into its record.
    virtual uint32_t recordedHeight() const = 0;
    virtual int32_t screenWidth() const = 0;
    // 2 from 192 dots per inch, else 1.
    virtual int32_t scale() const = 0;
    virtual void placeItem(const Placement& place) = 0;
    // Invalidates the whole item window with background erase.
    virtual void invalidateItem() = 0;
    // Dispatches everything queued, paints included.
    virtual void settle() = 0;
    // The item's "Selectability" as the registry holds it; none without the value.
    virtual std::optional<StoredValue> selectability() const = 0;
    virtual void selectionRefused(std::string_view reason) = 0;
};

class ItemProtocol {
  public:
    explicit ItemProtocol(ItemWindows& windows) : windows_(windows) {}

    // The entry point gave a new item window, or none: it starts without the selection, and
    // the Today screen asks for its height at once.
    void itemCreated();
    void itemDestroyed() { selected_ = false; }
    bool selected() const { return selected_; }

    void select();
    void deselect();
    // Unselected, the down key selects the item; selected, an answer of 0 (up and down) moves the
    // selection on.
    void key(uintptr_t virtualKey);
    // The action key, while the item holds the selection; lParam holds the point.
    void action(intptr_t lParam);
    void clearCache();
    // Asks for the height and places the item when it changed.
    void query();

  private:
    void askHeight();

    ItemWindows& windows_;
    bool selected_ = false;
};

} // namespace kavri::today_screen
