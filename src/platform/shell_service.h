// Shell services of the phone: tap-and-hold, the UI metrics function, full-screen dialogs and
// the registration of common controls.
#pragma once

#include "platform/handles.h"
#include "platform/records.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kavri {

// The gesture query record: size 20, the window, the point, the flags.
struct GestureQuery {
    uint32_t size = 20;
    WindowHandle window = WindowHandle::None;
    Point point;
    uint32_t flags = 0;
};

namespace gesture {
constexpr uint32_t ReturnCommand = 0x01;
constexpr uint32_t NoAnimation = 0x10;
constexpr int32_t ContextMenu = 1000;
} // namespace gesture

class ShellService {
  public:
    virtual ~ShellService() = default;

    virtual int32_t recognizeGesture(const GestureQuery& query) = 0;
    // Calls the UI metrics function when the shell library exports it (looked up on every call);
    // nullopt when it does not. `buffer` may be empty and `requiredSize` null.
    virtual std::optional<int32_t> callUiMetrics(int32_t metric, std::span<uint8_t> buffer,
                                                 uint32_t* requiredSize) = 0;
    virtual bool initDialog(WindowHandle dialog, uint32_t mask, uint32_t flags) = 0;
    virtual bool fullScreen(WindowHandle window, uint32_t flags) = 0;
    virtual bool initCommonControls(uint32_t size, uint32_t classes) = 0;
};

} // namespace kavri
