// The phone shell's calls through aygshell, as the phone exports them: tap-and-hold, the UI
// metrics function (looked up by name on every call, absent on older phones), the full-screen
// dialog; and commctrl's InitCommonControlsEx.
#pragma once

#include "platform/shell_service.h"

namespace kavri::win32 {

class Win32Shell : public ShellService {
  public:
    int32_t recognizeGesture(const GestureQuery& query) override;
    std::optional<int32_t> callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                         uint32_t* requiredSize) override;
    bool initDialog(WindowHandle dialog, uint32_t mask, uint32_t flags) override;
    bool fullScreen(WindowHandle window, uint32_t flags) override;
    bool initCommonControls(uint32_t size, uint32_t classes) override;
};

} // namespace kavri::win32
