// The options dialog that the Today screen's settings page opens for the item.
#pragma once

#include "item/item_state.h"
#include "options/options_rules.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

// The handles of the controls the procedure needs again after making them.
struct OptionsControls {
    WindowHandle dateCheckBox = WindowHandle::None;
    WindowHandle signalCheckBox = WindowHandle::None;
    WindowHandle iconCheckBox = WindowHandle::None;
    WindowHandle textCheckBox = WindowHandle::None;
    WindowHandle dpadCheckBox = WindowHandle::None;
    WindowHandle oneLineCheckBox = WindowHandle::None;
    WindowHandle settingsIconCheckBox = WindowHandle::None;
    WindowHandle marginLabel = WindowHandle::None;
    WindowHandle marginEdit = WindowHandle::None;
    WindowHandle marginUpDown = WindowHandle::None;
    WindowHandle saveButton = WindowHandle::None;

    WindowHandle& box(OptionBox which);
};

namespace dialog {
constexpr Colour background = 0x00887B59;
constexpr Colour text = 0x00F9EFDF;
constexpr uint32_t initDialogFlagsMask = 1;
constexpr uint32_t fullScreenNoMenuBar = 0x10;
constexpr uint32_t hideTaskBarAndInputButton = 0x0A;
constexpr uint32_t upDownClass = 0x10;
constexpr uint32_t commonControlsRecordSize = 8;
constexpr uintptr_t okCommand = 1;
constexpr size_t marginCapacity = 50;
} // namespace dialog

class OptionsDialog {
  public:
    OptionsDialog(Platform& platform, ItemState& state) : platform_(platform), state_(state) {}

    intptr_t procedure(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
    const OptionsControls& controls() const { return controls_; }

  private:
    void initialise(WindowHandle dialog);
    void raiseToFullScreen(WindowHandle dialog);
    void createControls(WindowHandle dialog);
    void setInitialStates();
    intptr_t command(WindowHandle dialog, uintptr_t wParam, WindowHandle control);
    std::u16string marginText();
    void storeMargin(std::u16string_view margin);
    void clickBox(OptionBox box);
    void writeSelectability(uint32_t value);
    intptr_t colourControl(uintptr_t context);
    void setChecked(WindowHandle box, bool checked);

    Platform& platform_;
    ItemState& state_;
    OptionsControls controls_;
    BrushHandle brush_ = BrushHandle::None;
    // The edit box's text when the dialog opened: OK stores the margin only when it changed.
    std::u16string openedMargin_;
};

} // namespace kavri
