// One load of the library: its attach and detach routine and its two exports, 240 (the item's
// entry point) and 241 (the options dialog procedure), around the one ItemState of the load.
#pragma once

#include "item/item_state.h"
#include "item/today_contract.h"
#include "options/options_dialog.h"
#include "platform/platform.h"

#include <cstdint>

namespace kavri {

class ItemLibrary {
  public:
    explicit ItemLibrary(Platform& platform) : platform_(platform) {}

    int32_t dllMain(InstanceHandle instance, uint32_t reason);
    WindowHandle initializeCustomItem(TodayListItem* item, WindowHandle parent);
    intptr_t optionsDialogProcedure(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam);

    ItemState& state() { return state_; }
    const OptionsDialog& optionsDialog() const { return options_; }

  private:
    void attach(InstanceHandle instance);
    void detach();
    void readLabels();
    void readPhoneSettings();

    void endPick();

    Platform& platform_;
    ItemState state_;
    // The instance handle that the attach received: the item's own, for a record without one.
    InstanceHandle attachedInstance_ = InstanceHandle::None;
    OptionsDialog options_{platform_, state_};
};

} // namespace kavri
