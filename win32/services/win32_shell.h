// The phone's shell calls in their closest desktop form:
// - tap-and-hold: while the window handles a button-down message, the press counts as held when
//   no button-up reaches the window, and the pointer stays inside the drag rectangle, for the
//   hold time (a short modal wait on the window's queue, which leaves every message in place);
// - the UI metrics function: looked up by name in aygshell on every call, absent on the desktop;
// - the full-screen dialog: the page covers the work area below a task bar of the phone's
//   height, and is brought to the front;
// - the common controls: InitCommonControlsEx as on the phone.
#pragma once

#include "platform/shell_service.h"

namespace kavri::win32 {

class Win32Shell : public ShellService {
  public:
    static constexpr unsigned holdMilliseconds = 1000;

    int32_t recognizeGesture(const GestureQuery& query) override;
    std::optional<int32_t> callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                         uint32_t* requiredSize) override;
    bool initDialog(WindowHandle dialog, uint32_t mask, uint32_t flags) override;
    bool fullScreen(WindowHandle window, uint32_t flags) override;
    bool initCommonControls(uint32_t size, uint32_t classes) override;
};

} // namespace kavri::win32
