// The one aggregate through which the logic reaches the platform: one getter per service.
#pragma once

#include "platform/drawing_service.h"
#include "platform/file_service.h"
#include "platform/image_service.h"
#include "platform/locale_service.h"
#include "platform/messages.h"
#include "platform/process_service.h"
#include "platform/registry_service.h"
#include "platform/shell_service.h"
#include "platform/telephony_service.h"
#include "platform/window_service.h"

namespace kavri {

// Hands out nine service interfaces by reference, so a caller has no null to test for and is not
// given ownership of what it gets. A backend derives from this class and stays abstract itself
// until it overrides each of the getters.
class Platform {
  public:
    virtual ~Platform() = default;

    virtual WindowService& windows() = 0;
    virtual DrawingService& drawing() = 0;
    virtual ImageService& images() = 0;
    virtual FileService& files() = 0;
    virtual RegistryService& registry() = 0;
    virtual ProcessService& processes() = 0;
    virtual LocaleService& locale() = 0;
    virtual TelephonyService& telephony() = 0;
    virtual ShellService& shell() = 0;
};

} // namespace kavri
