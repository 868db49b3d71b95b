// The system's controls of a dialog page: check boxes that toggle themselves, untitled group
// frames, static text, a bordered centred edit box, an up-down control and a push button.
#pragma once

#include "screen_drawing.h"
#include "trace/trace.h"
#include "window_manager.h"

#include <map>

namespace kavri::sim {

class DialogControls {
  public:
    DialogControls(WindowManager& windows, ScreenDrawing& drawing, trace::Trace& trace);

    // A click as the user makes it: a check box toggles itself, then its parent hears of it.
    void click(WindowHandle control);
    // One step of an up-down control's arrow.
    void arrow(WindowHandle upDown, bool up);
    bool checked(WindowHandle control) const;
    bool isCheckBox(WindowHandle control) const;

  private:
    struct UpDown {
        WindowHandle buddy = WindowHandle::None;
        int32_t base = 10;
        int32_t lower = 0;
        int32_t upper = 100;
        int32_t position = 0;
    };

    intptr_t button(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t staticText(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t edit(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t upDown(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void setChecked(WindowHandle window, bool checked);
    void writeBuddy(WindowHandle window);
    void alignToBuddy(WindowHandle window);
    // Colours the parent chooses for a control's paint; the background brush's colour.
    Colour askColours(WindowHandle window, DeviceContext context, uint32_t message);
    int32_t scaleOf(WindowHandle window) const;

    WindowManager& windows_;
    ScreenDrawing& drawing_;
    trace::Trace& trace_;
    std::map<uintptr_t, bool> checked_;
    std::map<uintptr_t, UpDown> upDowns_;
};

} // namespace kavri::sim
